// SPDX-License-Identifier: MIT
#include "network/eth0_state.h"

#include <sstream>
#include <vector>

#include "network/manager_texts.h"
#include "util/text.h"

namespace {

// True when a line of `text` holds `first` directly followed by `second`
// (and, when given, `third` and `fourth` after them, anywhere later).
bool anyLine(const std::string& text, const std::string& first, const std::string& second,
             const std::string& after = "", const std::string& value = "") {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> words = wordsOf(line);
    // Both flags start afresh on each line, so halves of two different routes never add up to a
    // match.
    bool pair = false, later = after.empty();
    // Written as i + 1 so that an empty line, with size 0, runs no pass instead of wrapping
    // around.
    for (size_t i = 0; i + 1 < words.size(); ++i) {
      if (words[i] == first && words[i + 1] == second)
        pair = true;
      if (!after.empty() && words[i] == after && words[i + 1] == value)
        later = true;
    }
    if (pair && later)
      return true;
  }
  return false;
}

}  // namespace

std::string eth0AddressQuery() {
  return "ip -4 -o addr show dev eth0";
}

std::string defaultRouteQuery() {
  return "ip -4 route show default";
}

bool eth0Holds(const NetworkConfig& network, const std::string& addresses,
               const std::string& routes, const std::optional<std::string>& resolvConf) {
  const std::optional<std::string> address = addressWithPrefix(network);
  if (!address || !anyLine(addresses, "inet", *address))
    return false;
  // A default route through the same gateway on another interface does not count.
  if (!anyLine(routes, "via", network.defaultRoute, "dev", "eth0"))
    return false;
  // The gateway may stand on any nameserver line, but an empty text gives false.
  return !resolvConf || anyLine(*resolvConf, "nameserver", network.defaultRoute);
}
