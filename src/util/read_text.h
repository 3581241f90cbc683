// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

// Small readers for the kernel's one-line files and the account files, and
// whether a file is there. Only read; nothing is waited for beyond what the
// file system does.

// The first line of the file at `path` without its line feed; empty when the
// file cannot be read or is empty.
std::string firstLineOf(const std::string& path);

// The whole file at `path`, or nothing when it cannot be opened.
std::optional<std::string> readText(const std::string& path);

// True when something exists at `path`; any failure to tell counts as absent.
bool fileExists(const std::string& path);
