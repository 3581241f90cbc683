// SPDX-License-Identifier: MIT
#pragma once

#include <istream>
#include <string>
#include <vector>

// The player's listing of output devices (`squeezelite -l`): a heading line
// beginning "Output", a line for the null device, then one line per device:
// leading blanks, the device name, blanks, a hyphen and a description.

// True for a line that offers a device: not the heading, not the null device,
// longer than two bytes, and naming a device (deviceName) that
// isAlsaDeviceName accepts.
bool isDeviceLine(const std::string& line);

// True when `name` is not empty and made only of the characters of ALSA
// device names: letters, digits and "_:=,.-".
bool isAlsaDeviceName(const std::string& name);

// The output device a device line names: the text before its first hyphen (the
// whole line without one) with every blank removed.
std::string deviceName(const std::string& line);

// The device lines of a listing, in order and unchanged.
std::vector<std::string> readDeviceLines(std::istream& listing);
