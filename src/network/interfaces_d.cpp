// SPDX-License-Identifier: MIT
#include "network/interfaces_d.h"

#include <sstream>
#include <vector>

#include "network/manager_texts.h"
#include "util/text.h"

namespace {

// interfaces.d named as the owner's file may name it: absolute, or relative
// to /etc/network, the folder of the file that sources it.
bool namesTheFolder(std::string folder) {
  // Trailing slashes go first, so "/etc/network/interfaces.d/" compares equal to the constant. The
  // size check leaves a lone "/" as it is.
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  return folder == kInterfacesFolder || folder == "interfaces.d";
}

}  // namespace

bool sourcesInterfacesD(const std::string& interfaces) {
  std::istringstream in(interfaces);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> words = wordsOf(line);
    if (words.size() != 2)
      continue;
    const std::string& what = words[1];
    if (words[0] == "source" && what.size() > 2 && what.compare(what.size() - 2, 2, "/*") == 0 &&
        namesTheFolder(what.substr(0, what.size() - 2)))
      return true;
    if ((words[0] == "source-directory" || words[0] == "source-dir") && namesTheFolder(what))
      return true;
  }
  return false;
}

std::string ownInterfacesFileText(const NetworkConfig& network) {
  return "# Written by Tonewell: eth0's static address. A start with IP=DHCP removes this file\n"
         "# and puts the dhcp stanza of /etc/network/interfaces back.\n" +
         staticStanzaText(network);
}

std::optional<std::string> withDhcpStanzaSetAside(const std::string& interfaces) {
  // The line feed is added here because kSetAsideLine has none.
  return withEth0Stanza(interfaces, "dhcp", std::string(kSetAsideLine) + "\n");
}

std::optional<std::string> withDhcpStanzaPutBack(const std::string& interfaces,
                                                 const std::string& stanza) {
  // Walks byte offsets instead of split lines, so all text around the marker stays byte for byte,
  // a missing last line feed included.
  for (size_t start = 0; start < interfaces.size();) {
    const size_t newline = interfaces.find('\n', start);
    const size_t end = newline == std::string::npos ? interfaces.size() : newline + 1;
    std::string line = interfaces.substr(start, end - start);
    // A carriage return is dropped too, so the marker is still found after an editor saved Windows
    // line ends.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.pop_back();
    // The cut runs to `end`, past the marker's own line feed, so `stanza` must bring its own.
    if (line == kSetAsideLine)
      return interfaces.substr(0, start) + stanza + interfaces.substr(end);
    start = end;
  }
  return std::nullopt;
}
