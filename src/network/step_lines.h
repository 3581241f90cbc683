// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The debug lines of the static stage that both its roads write, the
// script's and the managers', and the one-line form of what a failing step
// printed.

// Before the finding and kNetworkLeftText in the debug log, when eth0 is
// missing or managed by a program the script cannot hand the address to.
inline constexpr const char* kStaticIpFindingLine = "#setStaticIP --> ";
// After the failed line when one of the script's steps failed: the step's
// command, a colon and what it wrote to standard error.
inline constexpr const char* kStaticStepFailedLine = "#setStaticIP --> failed step: ";
// In place of a failing step's message when it wrote none.
inline constexpr const char* kNoStepMessage = "no message";

// What a failing step wrote to standard error, as one line: its lines joined
// by "; ", control characters dropped; kNoStepMessage when there is none.
std::string stepMessage(const std::string& errors);
