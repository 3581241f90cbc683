#pragma once

#include <string>

// Runs `command` through the system shell (/bin/sh -c) and waits for it to
// end. The exit status is deliberately not reported: no caller acts on it.
void runShell(const std::string& command);
