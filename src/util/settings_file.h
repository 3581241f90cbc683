// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "util/outcome.h"

// Reads the whole settings file at `path`. Only a regular file is read:
// anything else there (a FIFO, a device, a folder) is refused like a file
// that cannot be opened ("not a regular file"), and is never waited on.
// Reports why the file could not be opened or read whole; the text holds what
// was read before a read error, and is empty when the file was not read.
FileText readSettingsFile(const std::string& path);
