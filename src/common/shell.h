#pragma once

#include <string>

// Runs `command` through the system shell (/bin/sh -c) and waits for it to
// end. The exit status is deliberately not reported: no caller acts on it.
void runShell(const std::string& command);

// Runs `command` through the system shell with its standard output on a pipe
// and returns everything it printed, once it has ended. The output never
// touches a file, so nobody else can read, replace or feed it. Returns the
// empty text when the shell cannot be started; the exit status is not
// reported.
std::string shellOutput(const std::string& command);
