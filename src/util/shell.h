// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "util/outcome.h"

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

// Runs `command` through the system shell as runShellWithOutput does, but
// for at most `seconds`: the shell runs in a process group of its own with
// standard input from /dev/null, and when it has not ended by then the whole
// group is killed and the reason is timedOutReason(seconds). Once the shell
// has ended, what it printed so far is taken and the call returns, even where
// a process it left behind still holds the output pipe open.
ShellRun runShellBounded(const std::string& command, int seconds);

// The reason runShellBounded gives for a command it ended at its limit:
// "no end after N s, ended".
std::string timedOutReason(int seconds);

// How a run of runPreparedShell ended, as its caller sees it.
template <typename Report>
struct PreparedRun {
  // Not done when the report pipe or the child could not be made: the reason
  // names the call that failed and its errno ("fork: ..."). No child ran.
  Outcome made;
  // What the child's preparation reported; nothing when the child ended
  // before it reported.
  std::optional<Report> report;
  // How the shell ended, as wait(2) gives it (shellStatusOutcome words it);
  // only when `made` is done.
  int shellStatus = 0;
};

// The untyped core of runPreparedShell: the child runs `prepare`, then writes
// the `size` bytes at `report` (its own copy, which `prepare` filled) to the
// parent, which reads them into the same place; `reported` says whether they
// all arrived; `shellStatus` is how the shell ended, as wait(2) gives it.
Outcome runReportingShell(const std::string& command, const std::function<bool()>& prepare,
                          void* report, size_t size, bool& reported, int& shellStatus);

// Runs `command` through the system shell in a child process, as runShell
// does, but gives the child a clean start first: every descriptor above 2 is
// closed and then `prepare` runs in the child. `prepare` fills in a Report
// (a plain record) and says whether the shell may run; the Report reaches the
// caller through a pipe. When the shell may not run, the child ends with
// status 127. Waits for the shell to end.
template <typename Report>
PreparedRun<Report> runPreparedShell(const std::string& command,
                                     const std::function<bool(Report&)>& prepare) {
  static_assert(std::is_trivially_copyable_v<Report>, "the report crosses a pipe as bytes");
  Report report{};
  bool reported = false;
  PreparedRun<Report> run;
  run.made = runReportingShell(
      command, [&prepare, &report] { return prepare(report); }, &report, sizeof report, reported,
      run.shellStatus);
  if (reported)
    run.report = report;
  return run;
}
