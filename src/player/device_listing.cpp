// SPDX-License-Identifier: MIT
#include "player/device_listing.h"

#include "util/text.h"

namespace {

bool startsWith(const std::string& line, const std::string& prefix) {
  return line.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool isAlsaDeviceName(const std::string& name) {
  return !name.empty() && name.find_first_not_of(
                              "abcdefghijklmnopqrstuvwxyz"
                              "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                              "0123456789_:=,.-") == std::string::npos;
}

bool isDeviceLine(const std::string& line) {
  // The chosen name is stored and later spliced into root's shell command, so
  // a line whose name holds anything else is not offered at all.
  return !startsWith(line, "Output") && !startsWith(line, "  null") && line.size() > 2 &&
         isAlsaDeviceName(deviceName(line));
}

std::string deviceName(const std::string& line) {
  return withoutBlanks(line.substr(0, line.find('-')));
}

std::vector<std::string> readDeviceLines(std::istream& listing) {
  std::vector<std::string> devices;
  std::string line;
  while (std::getline(listing, line)) {
    if (isDeviceLine(line))
      devices.push_back(line);
  }
  return devices;
}
