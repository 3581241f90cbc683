// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>

#include "util/shell.h"

// The machine a stage reads and writes: the folder that stands for its root
// and the runner of its commands. The start and --check work on this
// machine; a unit test hands in a tree of its own and a runner that records
// the commands and answers them, so that code that touches /proc, /sys and
// /etc runs without root.

// Where a command's standard error goes: with its output (a step's, shown
// when it fails) or nowhere (a query's, whose output is read).
enum class ErrorsTo { output, nowhere };

// Runs a command for `seconds` at most and says how it ended and what it
// printed, as runShellBounded does.
using CommandRunner =
    std::function<ShellRun(const std::string& command, ErrorsTo errors, int seconds)>;

// The shell's run of `command` on this machine (runShellBounded).
ShellRun runOnMachine(const std::string& command, ErrorsTo errors, int seconds);

struct Machine {
  // The machine's root folder: "/" for this one, a tree of a test's own
  // otherwise. Every file read or written is below it.
  std::string root = "/";
  CommandRunner run = runOnMachine;
};

// This machine: its root "/", its commands run by the shell.
const Machine& thisMachine();

// `path` (absolute, as on the machine) below the machine's root: `path`
// itself on this machine. For "" the root folder as a prefix ("" on this
// machine), for code that joins paths to it.
std::string onMachine(const Machine& machine, const std::string& path);
