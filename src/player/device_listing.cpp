#include "player/device_listing.h"

#include "common/text.h"

namespace {

bool startsWith(const std::string& line, const std::string& prefix) {
  return line.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool isDeviceLine(const std::string& line) {
  return !startsWith(line, "Output") && !startsWith(line, "  null") && line.size() > 2;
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
