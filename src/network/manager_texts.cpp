// SPDX-License-Identifier: MIT
#include "network/manager_texts.h"

#include <algorithm>
#include <sstream>
#include <utility>
#include <vector>

#include "util/dotted_address.h"

namespace {

// The line feeds are dropped, and one at the very end adds no empty line: "a\nb\n" and "a\nb" both
// give two lines. A caller that must keep that difference has to look at the original text.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    lines.push_back(line);
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}

// Skips leading blanks, so indented option lines give their keyword; a blank line gives an empty
// word.
std::string firstWordOf(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  return word;
}

}  // namespace

std::optional<std::string> addressWithPrefix(const NetworkConfig& network) {
  const std::optional<int> prefix = prefixLength(network.netmask);
  if (!prefix)
    return std::nullopt;
  return network.ip + "/" + std::to_string(*prefix);
}

std::optional<std::string> networkdFileText(const NetworkConfig& network) {
  const std::optional<std::string> address = addressWithPrefix(network);
  if (!address)
    return std::nullopt;
  return "[Match]\nName=eth0\n\n[Network]\nGateway=" + network.defaultRoute +
         "\nDNS=" + network.defaultRoute + "\n\n[Address]\nAddress=" + *address +
         "\nBroadcast=" + network.broadcast + "\n";
}

std::optional<std::string> dhcpcdBlockText(const NetworkConfig& network) {
  const std::optional<std::string> address = addressWithPrefix(network);
  if (!address)
    return std::nullopt;
  // Both markers stand alone on their lines, because withoutOwnBlock finds them by comparing whole
  // lines.
  return std::string(kOwnBlockBegin) + "\ninterface eth0\nstatic ip_address=" + *address +
         "\nstatic routers=" + network.defaultRoute +
         "\nstatic domain_name_servers=" + network.defaultRoute + "\n" + kOwnBlockEnd + "\n";
}

namespace {

// `line` without the carriage return an editor saving Windows line ends
// leaves.
std::string withoutCr(const std::string& line) {
  return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

// The lines of Tonewell's block between its begin and end lines.
bool isBlockBody(const std::string& line) {
  const std::string bare = withoutCr(line);
  return bare == "interface eth0" || bare.rfind("static ip_address=", 0) == 0 ||
         bare.rfind("static routers=", 0) == 0 || bare.rfind("static domain_name_servers=", 0) == 0;
}

// A last line cut short by an interrupted write: the beginning of one of the
// block's lines.
bool isCutBlockLine(const std::string& line) {
  const std::string bare = withoutCr(line);
  for (const char* whole : {kOwnBlockBegin, kOwnBlockEnd, "interface eth0", "static ip_address=",
                            "static routers=", "static domain_name_servers="}) {
    if (!bare.empty() && std::string(whole).rfind(bare, 0) == 0)
      return true;
  }
  return isBlockBody(line);
}

}  // namespace

std::string withoutOwnBlock(const std::string& conf) {
  const std::vector<std::string> lines = linesOf(conf);
  const bool cutAtEnd = !conf.empty() && conf.back() != '\n';
  std::vector<bool> own(lines.size(), false);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (withoutCr(lines[i]) == kOwnBlockBegin) {
      // The block whole, or the part an interrupted write left at the end.
      size_t end = i + 1;
      while (end < lines.size() && isBlockBody(lines[end]))
        ++end;
      const bool whole = end < lines.size() && withoutCr(lines[end]) == kOwnBlockEnd;
      const bool cut = end == lines.size() ||
                       (end + 1 == lines.size() && cutAtEnd && isCutBlockLine(lines[end]));
      if (whole || cut) {
        for (size_t j = i; j <= std::min(end, lines.size() - 1); ++j)
          own[j] = true;
        i = end;
      }
    } else if (withoutCr(lines[i]) == kOwnBlockEnd && !own[i]) {
      // An end line whose begin line a write cut off: the block's lines
      // before it go with it, back to its interface line.
      size_t first = i;
      while (first > 0 && isBlockBody(lines[first - 1]) && !own[first - 1])
        --first;
      if (first < i && withoutCr(lines[first]) == "interface eth0") {
        for (size_t j = first; j <= i; ++j)
          own[j] = true;
      }
    }
  }
  // The first bytes of a block whose write was cut off.
  if (cutAtEnd && !own.back() && withoutCr(lines.back()).size() >= 3 &&
      std::string(kOwnBlockBegin).rfind(lines.back(), 0) == 0)
    own.back() = true;
  std::vector<std::string> kept;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!own[i])
      kept.push_back(lines[i]);
  }
  // A text without a block stays byte for byte, a last line without its line
  // feed included.
  return kept.size() == lines.size() ? conf : joined(kept);
}

// Taking the earlier block out first means that repeated calls leave one block, not a growing
// pile.
std::string withOwnBlock(const std::string& conf, const std::string& block) {
  std::string text = withoutOwnBlock(conf);
  // Without this line feed the begin marker would be glued to the last line of `conf`, and a later
  // withoutOwnBlock would not recognise it.
  if (!text.empty() && text.back() != '\n')
    text += '\n';
  return text + block;
}

namespace {

// The words that begin a new stanza; every other line belongs to the one
// before it.
bool startsStanza(const std::string& word) {
  return word == "iface" || word == "auto" || word == "mapping" || word == "source" ||
         word == "source-directory" || word.rfind("allow-", 0) == 0;
}

// Where the first "iface eth0 inet METHOD" stanza of `lines` begins and
// ends (one past its last option line); nothing when there is none.
std::optional<std::pair<size_t, size_t>> eth0Stanza(const std::vector<std::string>& lines,
                                                    const std::string& wanted) {
  for (size_t i = 0; i < lines.size(); ++i) {
    std::istringstream words(lines[i]);
    std::string iface, name, family, method;
    words >> iface >> name >> family >> method;
    if (iface != "iface" || name != "eth0" || family != "inet" || method != wanted)
      continue;
    size_t end = i + 1;
    // The stanza's own options (hostname, metric...) go with it.
    while (end < lines.size() && !startsStanza(firstWordOf(lines[end])) && !lines[end].empty())
      ++end;
    return std::make_pair(i, end);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> eth0StanzaText(const std::string& interfaces,
                                          const std::string& method) {
  const std::vector<std::string> lines = linesOf(interfaces);
  const auto stanza = eth0Stanza(lines, method);
  if (!stanza)
    return std::nullopt;
  return joined({lines.begin() + static_cast<long>(stanza->first),
                 lines.begin() + static_cast<long>(stanza->second)});
}

std::optional<std::string> withEth0Stanza(const std::string& interfaces, const std::string& method,
                                          const std::string& stanza) {
  std::vector<std::string> lines = linesOf(interfaces);
  const auto found = eth0Stanza(lines, method);
  if (!found)
    return std::nullopt;
  const std::vector<std::string> replacement = linesOf(stanza);
  lines.erase(lines.begin() + static_cast<long>(found->first),
              lines.begin() + static_cast<long>(found->second));
  lines.insert(lines.begin() + static_cast<long>(found->first), replacement.begin(),
               replacement.end());
  return joined(lines);
}

std::string staticStanzaText(const NetworkConfig& network) {
  return joined({"iface eth0 inet static", "    address " + network.ip,
                 "    netmask " + network.netmask, "    broadcast " + network.broadcast,
                 "    gateway " + network.defaultRoute,
                 // Taken by resolvconf or systemd-resolved where they keep
                 // resolv.conf; ignored otherwise.
                 "    dns-nameservers " + network.defaultRoute});
}

std::optional<std::string> ifupdownStaticText(const std::string& interfaces,
                                              const NetworkConfig& network) {
  return withEth0Stanza(interfaces, "dhcp", staticStanzaText(network));
}

std::optional<std::string> staticStanzaResolvText(const std::string& interfaces) {
  bool inStanza = false;
  for (const std::string& line : linesOf(interfaces)) {
    std::istringstream words(line);
    std::string first, second, third, fourth;
    words >> first >> second >> third >> fourth;
    if (first == "iface") {
      inStanza = second == "eth0" && third == "inet" && fourth == "static";
    } else if (inStanza && first == "dns-nameservers" && !second.empty()) {
      return "nameserver " + second + "\n";
    }
  }
  return std::nullopt;
}
