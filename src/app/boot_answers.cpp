// SPDX-License-Identifier: MIT
#include "app/boot_answers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

#include "appliance/config.h"
#include "network/network_dialogue.h"
#include "network/network_setting_rows.h"
#include "network/network_settings.h"
#include "network/static_address.h"
#include "player/device_listing.h"
#include "player/player_setting_rows.h"
#include "player/player_settings.h"
#include "util/outcome.h"
#include "util/settings_line.h"
#include "util/text.h"
#include "util/whole_file.h"

namespace {

// The device `value` names among the listed ones: the name as listed, or a
// card name, which takes the card's direct hardware device when it is listed.
std::optional<std::string> outputDevice(const std::string& value,
                                        const std::vector<std::string>& deviceLines) {
  // Holds the best card match so far, while the loop goes on in case a later line equals the value
  // in full, which wins at once.
  std::optional<std::string> ofCard;
  for (const std::string& line : deviceLines) {
    const std::string name = deviceName(line);
    if (name == value)
      return name;
    const std::string card = "CARD=" + value;
    const size_t at = name.find(card);
    const size_t end = at + card.size();
    // The characters on both sides must bound the card name. For Dac in "hw:CARD=Dac,DEV=0", at is
    // 3 and end is 11, where the comma stands; "hw:CARD=Dac2,DEV=0" has "2" there and does not
    // match. The npos test must come first, as at and end mean nothing without a find.
    const bool namesCard = at != std::string::npos && (at == 0 || name[at - 1] == ':') &&
                           (end == name.size() || name[end] == ',');
    // The first device of the card is kept until its direct hardware device turns up, which
    // replaces it wherever it stands in the listing.
    if (namesCard && (!ofCard || name == "hw:" + card + ",DEV=0"))
      ofCard = name;
  }
  return ofCard;
}

// The card names the listing holds, for the owner who named another.
std::string listedCards(const std::vector<std::string>& deviceLines) {
  std::vector<std::string> cards;
  for (const std::string& line : deviceLines) {
    const std::string name = deviceName(line);
    const size_t at = name.find("CARD=");
    if (at == std::string::npos)
      continue;
    const std::string card = name.substr(at + 5, name.find(',', at) - at - 5);
    if (std::find(cards.begin(), cards.end(), card) == cards.end())
      cards.push_back(card);
  }
  if (cards.empty())
    return "squeezelite -l lists no card";
  std::string text = "cards listed:";
  for (const std::string& card : cards)
    text += " " + printableText(card);
  return text;
}

std::string fault(size_t line, const std::string& why) {
  return "line " + std::to_string(line) + ": " + why;
}

void appendUtf8(std::string& text, char32_t point) {
  if (point < 0x80) {
    text += static_cast<char>(point);
  } else if (point < 0x800) {
    text += static_cast<char>(0xc0 | (point >> 6));
    text += static_cast<char>(0x80 | (point & 0x3f));
  } else if (point < 0x10000) {
    text += static_cast<char>(0xe0 | (point >> 12));
    text += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
    text += static_cast<char>(0x80 | (point & 0x3f));
  } else {
    text += static_cast<char>(0xf0 | (point >> 18));
    text += static_cast<char>(0x80 | ((point >> 12) & 0x3f));
    text += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
    text += static_cast<char>(0x80 | (point & 0x3f));
  }
}

// Windows' Notepad saves "Unicode" as UTF-16 with a byte order mark: such a
// text is turned into UTF-8, a lone surrogate into U+FFFD; any other text, a
// UTF-8 byte order mark dropped, is taken as it is.
std::string asUtf8(const std::string& text) {
  const bool little = text.starts_with("\xff\xfe");
  if (!little && !text.starts_with("\xfe\xff"))
    return text.starts_with("\xef\xbb\xbf") ? text.substr(3) : text;
  const auto unit = [&](size_t at) -> char32_t {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    return little ? byte(at) | (byte(at + 1) << 8) : (byte(at) << 8) | byte(at + 1);
  };
  std::string utf8;
  for (size_t at = 2; at + 1 < text.size(); at += 2) {
    char32_t point = unit(at);
    if (point >= 0xd800 && point < 0xdc00 && at + 3 < text.size() && unit(at + 2) >= 0xdc00 &&
        unit(at + 2) < 0xe000) {
      point = 0x10000 + ((point - 0xd800) << 10) + (unit(at + 2) - 0xdc00);
      at += 2;
    } else if (point >= 0xd800 && point < 0xe000) {
      point = 0xfffd;
    }
    appendUtf8(utf8, point);
  }
  return utf8;
}

// The text of the open file `fd`, when it is a regular file of the caller's
// own that no other account may write, no longer than kMaxBootAnswersBytes;
// otherwise why it is not read.
FileText readOwnText(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    return {failedBecause("not a regular file"), ""};
  if (st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return {failedBecause("another account may write it"), ""};
  if (st.st_size > static_cast<off_t>(kMaxBootAnswersBytes))
    return {failedBecause("longer than " + std::to_string(kMaxBootAnswersBytes) + " bytes"), ""};
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kMaxBootAnswersBytes)
    text.append(buffer, static_cast<size_t>(got));
  if (got < 0)
    return {failedBecause(std::string("cannot be read: ") + std::strerror(errno)), ""};
  return {{}, text};
}

}  // namespace

BootAnswers parseBootAnswers(const std::string& text, const std::vector<std::string>& deviceLines) {
  BootAnswers answers;
  std::map<std::string, size_t> lineOf;
  bool ipRefused = false;
  std::istringstream in(asUtf8(text));
  std::string raw;
  for (size_t number = 1; std::getline(in, raw); ++number) {
    const std::string line = trimmed(raw);
    if (line.empty() || line.front() == '#')
      continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
      answers.faults.push_back(fault(number, "no Key=value"));
      continue;
    }
    const std::string key = trimmed(line.substr(0, equals));
    const std::string value = trimmed(line.substr(equals + 1));
    // Each answer is judged by its row's rule, the console's for the same answer.
    const NetworkSettingRow* network = rowOfKey(networkSettingRows(), key);
    const PlayerSettingRow* row = rowOfKey(playerSettingRows(), key);
    if (!network && !row) {
      answers.faults.push_back(fault(number, printableText(key) + " is not a first-start answer"));
      continue;
    }
    if (lineOf.contains(key)) {
      answers.faults.push_back(fault(number, key + " given twice"));
      continue;
    }
    lineOf[key] = number;
    const std::string wants =
        key + " wants " + (network ? network->wanted : withDefault(row->wanted, *row));
    if (!network && row->asked == Asked::fromMenu) {
      const std::optional<std::string> device =
          value.empty() ? std::optional<std::string>("") : outputDevice(value, deviceLines);
      if (device)
        answers.given[key] = *device;
      else
        answers.faults.push_back(fault(number, wants + " (" + listedCards(deviceLines) + ")"));
    } else if (value.empty()) {
      // The player's questions take an empty answer as their default; an
      // empty network answer is no answer.
      if (!network)
        answers.given[key] = value;
    } else if ((network ? network->accepts : row->accepts)(value)) {
      answers.given[key] = value;
    } else {
      answers.faults.push_back(fault(number, wants));
      ipRefused = ipRefused || key == kIpKey;
    }
  }
  // Nobody may be at the console: the file answers every question. Without
  // an address the appliance takes DHCP, the recommended answer; a static
  // address needs its three companions, which have no default.
  GivenAnswers& given = answers.given;
  const bool dhcp = !given.contains(kIpKey) || given[kIpKey] == kDhcpWord;
  std::string missing;
  // An IP line that was refused says all there is to say: its companions are
  // no fault of their own.
  for (const char* key : {kNetmaskKey, kBroadcastKey, kDefaultRouteKey}) {
    if (ipRefused)
      break;
    if (dhcp && given.contains(key))
      answers.faults.push_back(fault(lineOf[key], std::string(key) + " without a static IP"));
    if (!dhcp && !given.contains(key))
      missing += std::string(missing.empty() ? "" : ", ") + key;
  }
  if (!missing.empty())
    answers.faults.push_back(fault(lineOf[kIpKey], "a static IP wants " + missing + " too"));
  // A whole static address is judged as the dialogue judges its answers, each
  // against those before it: a netmask with gaps, a broadcast address not the
  // network's, a gateway outside it cannot work.
  if (!dhcp && missing.empty() && answers.faults.empty()) {
    NetworkConfig soFar;
    for (const SettingField& setting : networkSettingFields(soFar)) {
      const std::string& value = given[setting.key];
      if (const Outcome works = networkAnswerCanWork(soFar, setting.key, value); !works.done) {
        answers.faults.push_back(fault(lineOf[setting.key], printableText(works.reason)));
        break;
      }
      *setting.field = value;
    }
  }
  if (!answers.faults.empty()) {
    given.clear();
    return answers;
  }
  if (dhcp)
    given[kIpKey] = kDhcpWord;
  // A player key left out is an empty answer: its default.
  for (const PlayerSettingRow& row : playerSettingRows())
    given.try_emplace(row.key, "");
  return answers;
}

std::optional<BootFile> readBootAnswers(std::vector<std::string> (*listDevices)(),
                                        const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    // Without following a link, and never waiting on a FIFO.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      if (errno == ENOENT || errno == ENOTDIR)
        continue;
      return BootFile{path, {{}, {std::string("cannot be read: ") + std::strerror(errno)}}};
    }
    const FileText own = readOwnText(fd);
    close(fd);
    if (!own.outcome.done)
      return BootFile{path, {{}, {own.outcome.reason}}};
    return BootFile{path, parseBootAnswers(own.text, listDevices())};
  }
  return std::nullopt;
}

std::string bootAnswersNoteText(const BootFile& file) {
  std::string text = "Tonewell could not use " + file.path + ", so nothing in it was used:\r\n";
  for (const std::string& why : file.answers.faults)
    text += "  " + why + "\r\n";
  text +=
      "The player started with the defaults and nothing was stored. Mend the file\r\n"
      "(every key and its default: /usr/share/doc/tonewell/examples/tonewell.txt),\r\n"
      "test it with sudo tonewell --check-answers FILE, then reboot. This note is\r\n"
      "removed once a file is used.\r\n";
  return text;
}

void reportBootAnswers(const BootFile& file, const DebugLog& log) {
  const auto say = [&log](const std::string& line) {
    std::cout << line << std::endl;
    debugLog(log, kDebugBootAnswers + line);
  };
  if (file.answers.faults.empty()) {
    say(kBootAnswersUsed + file.path);
    return;
  }
  for (const std::string& why : file.answers.faults)
    say(kBootAnswersFault + file.path + ": " + why);
  const std::string note = file.path + kBootAnswersErrorSuffix;
  const Outcome written = writeWholeFile(note, bootAnswersNoteText(file));
  say(kBootAnswersDefaults +
      (written.done ? note : kBootAnswersNoNote + note + ": " + written.reason));
}

void retireBootAnswers(const std::string& path, const DebugLog& log) {
  const std::string done = path + kBootAnswersDoneSuffix;
  const std::string line = std::rename(path.c_str(), done.c_str()) == 0
                               ? kBootAnswersRenamed + done
                               : kBootAnswersNotRenamed + path + ": " + std::strerror(errno);
  std::cout << line << std::endl;
  debugLog(log, kDebugBootAnswers + line);
  // An earlier file's reasons no longer hold; a note that cannot be removed
  // only says what is past.
  (void)std::remove((path + kBootAnswersErrorSuffix).c_str());
}
