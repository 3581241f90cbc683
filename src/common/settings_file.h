#pragma once

#include <optional>
#include <string>

// Reads the whole settings file at `path`. Only a regular file is read:
// anything else there (a FIFO, a device, a folder) reads like a file that
// cannot be opened, and is never waited on. Returns nothing when the file
// cannot be opened or read, or is not a regular file.
std::optional<std::string> readSettingsFile(const std::string& path);
