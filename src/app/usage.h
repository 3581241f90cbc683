#pragma once

#include <string>

// What --help prints: the command line, what a start does to the machine and
// the options.
std::string usageText();

// What --version prints: the program's name and version, one line.
std::string versionText();
