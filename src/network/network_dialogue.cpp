#include "network/network_dialogue.h"

#include <iostream>
#include <string>

#include "common/append.h"
#include "common/settings_line.h"
#include "network/network_settings.h"

namespace {

// One prompt per setting, in the order of networkSettingFields.
const char* const kPrompts[] = {
    "Enter the IP address: (type DHCP if you want it automatically assigned, recommended)",
    "Enter the Netmask address:",
    "Enter the Broadcast address:",
    "Enter the default route:",
};

}  // namespace

void askNetworkSettings(NetworkConfig& network, std::istream& in, std::ostream& out) {
  const std::vector<SettingField> fields = networkSettingFields(network);
  for (size_t i = 0; i < fields.size(); ++i) {
    out << kPrompts[i] << '\n' << std::flush;
    std::string word;
    // Without a console there is no end to wait for: stop, write nothing
    // more, and let the start-up go on with what the record holds.
    if (!(in >> word))
      return;
    *fields[i].field = word;
    appendToFile(network.configFile, settingLine(fields[i].key, word));
    if (i == 0 && word == kDhcpWord)
      return;
  }
}

void networkSetup(NetworkConfig& network) {
  askNetworkSettings(network, std::cin, std::cout);
}
