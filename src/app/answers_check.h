// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "app/boot_answers.h"

// `tonewell --check-answers FILE`: an answer file tried over SSH before a
// reboot, read as a first start reads the boot partition's (the same checks,
// against the player's real device listing). Nothing is written, renamed or
// asked.

// What a first start would do with `file`: the two settings files it would
// store, line by line, or each line it could not use and that it would play
// with the defaults.
std::string answersReport(const BootFile& file);

// Reads `path` (readBootAnswers, with the player's listing) and prints
// answersReport. Returns the exit status: 0 when a first start would use the
// file, 1 when not or when there is no file.
int checkAnswersFile(const std::string& path);
