// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>

#include "common/outcome.h"

// Runs `command` through the system shell (/bin/sh -c) and waits for it to
// end. Done when the shell exits with status 0; otherwise the reason is
// "exit status N", "ended by signal N" or why the shell could not be started.
Outcome runShell(const std::string& command);

// The reason of a failed shell, from the status that wait(2) gives for it;
// nothing to report (done) for exit status 0.
Outcome shellStatusOutcome(int status);

// Runs `command` through the system shell with its standard output on a pipe
// and returns everything it printed, once it has ended. The output never
// touches a file, so nobody else can read, replace or feed it. Returns the
// empty text when the shell cannot be started; the exit status is not
// reported.
std::string shellOutput(const std::string& command);

// What runShellWithOutput reports: how the shell ended (as runShell says
// it) and everything it printed on its standard output.
struct ShellRun {
  Outcome outcome;
  std::string output;
};

// Runs `command` through the system shell with its standard output on a pipe,
// as shellOutput does, and reports how it ended as well as what it printed.
ShellRun runShellWithOutput(const std::string& command);

// Runs `command` through the system shell in a child process, as runShell
// does, but gives the child a clean start first: every descriptor above 2 is
// closed and then `prepare` runs in the child. What `prepare` returns is
// handed back to the caller through a pipe; when it is negative the shell is
// not run and the child ends with status 127. Waits for the shell to end and
// returns that value, or -1 when the child could not be made or ended before
// reporting.
int runPreparedShell(const std::string& command, const std::function<int()>& prepare);
