// SPDX-License-Identifier: MIT
#include "network/eth0_facts.h"

#include <fnmatch.h>
#include <pwd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "network/manager_texts.h"
#include "util/process_names.h"
#include "util/read_text.h"
#include "util/status_users.h"
#include "util/text.h"

namespace fs = std::filesystem;

namespace {

// Calls `take(section, key, value)` for every key=value line of an ini-style
// text (NetworkManager's and systemd's), comments and blank lines skipped.
template <typename Take>
void forEachIniKey(const std::string& text, Take take) {
  std::istringstream in(text);
  std::string line, section;
  while (std::getline(in, line)) {
    line = trimmed(line);
    if (line.empty() || line[0] == '#' || line[0] == ';')
      continue;
    // Keys take the section of the last header above them, or an empty one before the first
    // header.
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    // Only the first "=" splits the line, so a value may hold more of them; a line without one is
    // skipped.
    const size_t equals = line.find('=');
    if (equals != std::string::npos)
      take(section, trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)));
  }
}

// Shell wildcards against the whole name: "eth*" takes "eth0", "eth" does not.
bool patternTakes(const std::string& pattern, const std::string& name) {
  return ::fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
}

// The regular files (or links to them) directly in `folder` whose names end
// in `suffix`, sorted by name; none when it cannot be listed.
std::vector<fs::path> filesIn(const fs::path& folder, const std::string& suffix) {
  std::vector<fs::path> files;
  std::error_code error;
  // A folder that is missing or unreadable sets the error and ends the loop instead of throwing.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // The size test comes first because the subtraction below would wrap for a name shorter than
    // the suffix.
    if (name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        fs::is_regular_file(it->path(), error))
      files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> wiredCards(const fs::path& net) {
  std::vector<std::string> cards;
  std::error_code error;
  for (fs::directory_iterator it(net, error), end; !error && it != end; it.increment(error)) {
    // Kept apart from the loop's own error, so that a failed probe of one card does not end the
    // listing.
    std::error_code ignored;
    // Interfaces without a device behind them, such as lo, are left out, and so are the wireless
    // ones.
    if (fs::exists(it->path() / "device", ignored) &&
        !fs::exists(it->path() / "wireless", ignored) &&
        !fs::exists(it->path() / "phy80211", ignored))
      cards.push_back(it->path().filename().string());
  }
  std::sort(cards.begin(), cards.end());
  return cards;
}

// True when the process at `process` (a /proc/N folder) runs as root, or as
// the account called `name`: its real user, from its status file (which any
// account may read, unlike its program's link).
bool runsAsManager(const std::string& process, const std::string& name) {
  const std::optional<TaskUsers> users =
      parseStatusUsers(readText(process + "/status").value_or(""));
  if (!users)
    return false;
  if (users->real == 0)
    return true;
  const passwd* account = ::getpwnam(name.c_str());
  return account != nullptr && users->real == account->pw_uid;
}

// systemd reads .network files from these folders, and a file in an earlier
// one hides every file of the same name in the later ones.
const char* const kNetworkdFolders[] = {"/etc/systemd/network", "/run/systemd/network",
                                        "/usr/local/lib/systemd/network",
                                        "/usr/lib/systemd/network", "/lib/systemd/network"};

}  // namespace

std::vector<std::string> networkdFilesForEth0(const Machine& machine) {
  const std::string root = onMachine(machine, "");
  std::map<std::string, fs::path> inEffect;
  for (const char* folder : kNetworkdFolders) {
    std::error_code error;
    for (fs::directory_iterator it(root + folder, error), end; !error && it != end;
         it.increment(error)) {
      const std::string name = it->path().filename().string();
      if (name.size() > 8 && name.compare(name.size() - 8, 8, ".network") == 0)
        inEffect.emplace(name, std::string(folder) + "/" + name);  // the first folder's stays
    }
  }
  std::vector<std::string> matching;
  for (const auto& [name, path] : inEffect) {
    // A link to /dev/null or an empty file masks the name.
    const std::string there = root + path.string();
    const std::optional<std::string> text = readText(there);
    std::error_code ignored;
    if (text && !text->empty() && fs::is_regular_file(there, ignored) &&
        networkFileMatchesEth0(*text))
      matching.push_back(path.string());
  }
  return matching;
}

bool nmConfUnmanagesEth0(const std::string& text) {
  bool unmanaged = false;
  forEachIniKey(text, [&unmanaged](const std::string& section, const std::string& key,
                                   const std::string& value) {
    if (section != "keyfile" || key != "unmanaged-devices")
      return;
    unmanaged = false;  // the last entry holds
    std::string item;
    std::istringstream items(value);
    // One item at a time: "interface-name:wlan0;interface-name:eth*" says yes through its second
    // item. Items of another form, such as a MAC address, are passed over.
    while (std::getline(items, item, ';')) {
      item = trimmed(item);
      const std::string byName = "interface-name:";
      if (item == "*" ||
          (item.rfind(byName, 0) == 0 && patternTakes(item.substr(byName.size()), "eth0")))
        unmanaged = true;
    }
  });
  return unmanaged;
}

// A field stays empty when the text does not set it, which readEth0Facts takes as "not said" and
// keeps the earlier file's value. Within one text the last entry wins.
NmIfupdown nmConfIfupdown(const std::string& text) {
  NmIfupdown said;
  forEachIniKey(text, [&said](const std::string& section, const std::string& key,
                              const std::string& value) {
    if (section == "main" && key == "plugins")
      said.plugins = value;
    if (section == "ifupdown" && key == "managed")
      said.managed = value;
  });
  return said;
}

// Gathers everything the Match section says first and decides after the last line, since a later
// line can still reset the names or rule the card out.
bool networkFileMatchesEth0(const std::string& text) {
  bool hasMatch = false, byName = false, inverted = false, notWired = false;
  std::vector<std::string> names;
  forEachIniKey(text, [&](const std::string& section, const std::string& key,
                          const std::string& value) {
    if (section != "Match")
      return;
    // Set by a key, not by the header: a Match section without keys counts as no section at all.
    hasMatch = true;
    if (key == "Name") {
      byName = true;
      if (value.empty()) {
        names.clear();  // an empty assignment resets the list
        inverted = false;
        return;
      }
      std::string list = value;
      // Only a "!" at the start of the list inverts, and it does so for all names: "!eth0 eth1"
      // means neither of them. The value is not empty here, so its first character exists.
      if (names.empty() && list[0] == '!') {
        inverted = true;
        list.erase(0, 1);
      }
      for (const std::string& word : wordsOf(list))
        names.push_back(word);
    } else {
      // Virtual links, wireless ones and other types: never a wired card.
      const bool virtualOrWireless =
          key == "Kind" || key == "WLANInterfaceType" || key == "SSID" || key == "BSSID";
      // Type may list several kinds, so one that mentions "ether" among others still fits a wired
      // card.
      const bool otherType = key == "Type" && value.find("ether") == std::string::npos;
      if (virtualOrWireless || otherType)
        notWired = true;
    }
  });
  // Matching every interface, as systemd does with a file that says nothing.
  if (!hasMatch)
    return true;
  // Tested before the names, so a file for another kind of link is refused even when its Name
  // would take eth0.
  if (notWired)
    return false;
  // With no names left to compare, other keys such as MACAddress are not weighed and the file
  // counts as matching.
  if (!byName || names.empty())
    return true;
  const bool listed = std::any_of(names.begin(), names.end(), [](const std::string& pattern) {
    return patternTakes(pattern, "eth0");
  });
  // "!eth1" does not list eth0 but is inverted, so it matches; "!eth0" lists it and is inverted,
  // so it does not.
  return listed != inverted;
}

std::string ifupdownEth0Method(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> words = wordsOf(line);
    // Whole words are compared, so "iface eth0 inet6 auto" and a commented-out line are passed
    // over, while "iface eth0 inet dhcp" gives "dhcp".
    if (words.size() >= 4 && words[0] == "iface" && words[1] == "eth0" && words[2] == "inet")
      return words[3];
  }
  return {};
}

bool isRunning(const Eth0Facts& facts, const std::string& name) {
  return std::find(facts.running.begin(), facts.running.end(), name) != facts.running.end();
}

Eth0Facts readEth0Facts(const Machine& machine) {
  const std::string root = onMachine(machine, "");
  Eth0Facts facts;
  std::error_code ignored;
  facts.eth0 = fs::exists(root + "/sys/class/net/eth0", ignored);
  facts.cards = wiredCards(root + "/sys/class/net");
  // The processes that run as root or as their own account.
  facts.running = runningProcessNames(root + "/proc", runsAsManager);

  // NetworkManager reads its main file, then conf.d's files in name order,
  // each later one overriding what the earlier said.
  std::vector<fs::path> nmFiles = {root + "/etc/NetworkManager/NetworkManager.conf"};
  for (const char* folder : {"/usr/lib/NetworkManager/conf.d", "/run/NetworkManager/conf.d",
                             "/etc/NetworkManager/conf.d"}) {
    const std::vector<fs::path> found = filesIn(root + folder, ".conf");
    nmFiles.insert(nmFiles.end(), found.begin(), found.end());
  }
  NmIfupdown ifupdown;
  for (const fs::path& file : nmFiles) {
    const std::string text = readText(file.string()).value_or("");
    if (nmConfUnmanagesEth0(text))
      facts.nmUnmanagesEth0 = true;
    const NmIfupdown said = nmConfIfupdown(text);
    if (!said.plugins.empty())
      ifupdown.plugins = said.plugins;
    if (!said.managed.empty())
      ifupdown.managed = said.managed;
  }
  std::string plugins = ifupdown.plugins;
  std::replace(plugins.begin(), plugins.end(), ',', ' ');
  const std::vector<std::string> loaded = wordsOf(plugins);
  facts.nmLeavesIfupdownAlone =
      std::find(loaded.begin(), loaded.end(), "ifupdown") != loaded.end() &&
      ifupdown.managed != "true";

  facts.networkdFileForEth0 = !networkdFilesForEth0(machine).empty();

  std::vector<fs::path> interfaces = {root + "/etc/network/interfaces"};
  const std::vector<fs::path> parts = filesIn(root + "/etc/network/interfaces.d", "");
  interfaces.insert(interfaces.end(), parts.begin(), parts.end());
  for (const fs::path& file : interfaces) {
    facts.ifupdownMethod = ifupdownEth0Method(readText(file.string()).value_or(""));
    if (!facts.ifupdownMethod.empty())
      break;
  }
  facts.ifupdownOwnStanza =
      fs::is_regular_file(fs::symlink_status(root + kInterfacesOriginal, ignored));
  return facts;
}
