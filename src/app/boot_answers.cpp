// SPDX-License-Identifier: MIT
#include "app/boot_answers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

#include "common/config.h"
#include "common/dotted_address.h"
#include "common/text.h"
#include "network/network_settings.h"
#include "player/answer_rules.h"
#include "player/device_listing.h"
#include "player/player_settings.h"

namespace {

bool isAddressOrDhcp(const std::string& value) {
  return value == kDhcpWord || isDottedAddress(value);
}

// One key the file may give: the rule its value must pass (the console's for
// the same answer) and what the rule wants, for the fault line. The output
// device has a rule of its own (outputDevice).
struct BootKey {
  const char* key;
  bool network;
  bool (*accepts)(const std::string& value);
  const char* wanted;
};

const BootKey kBootKeys[] = {
    {kIpKey, true, isAddressOrDhcp, "DHCP or an address such as 192.168.1.20"},
    {kNetmaskKey, true, isDottedAddress, "a netmask such as 255.255.255.0"},
    {kBroadcastKey, true, isDottedAddress, "an address such as 192.168.1.255"},
    {kDefaultRouteKey, true, isDottedAddress, "an address such as 192.168.1.1"},
    {kOutputKey, false, nullptr, "a device as squeezelite -l lists it, or its card name"},
    {kServerKey, false, isServerAddress,
     "an address or host name, optionally with :port, or nothing to autodiscover"},
    {kAlsaParamsKey, false, isAlsaParams, "up to four parts such as 40:4::0"},
    {kBufferKey, false, isBufferSizes, "two sizes in kB such as 4096:3072"},
    {kPriorityKey, false, isPriority, "a whole number from 1 to 99"},
    {kAdditionalOptionsKey, false, isAdditionalOptions,
     "at most 1000 characters without control characters"},
};

const BootKey* findKey(const std::string& key) {
  for (const BootKey& entry : kBootKeys) {
    if (key == entry.key)
      return &entry;
  }
  return nullptr;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos)
    return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The device `value` names among the listed ones: the name as listed, or a
// card name, which takes the card's direct hardware device when it is listed.
std::optional<std::string> outputDevice(const std::string& value,
                                        const std::vector<std::string>& deviceLines) {
  std::optional<std::string> ofCard;
  for (const std::string& line : deviceLines) {
    const std::string name = deviceName(line);
    if (name == value)
      return name;
    const std::string card = "CARD=" + value;
    const size_t at = name.find(card);
    const size_t end = at + card.size();
    const bool namesCard = at != std::string::npos && (at == 0 || name[at - 1] == ':') &&
                           (end == name.size() || name[end] == ',');
    if (namesCard && (!ofCard || name == "hw:" + card + ",DEV=0"))
      ofCard = name;
  }
  return ofCard;
}

std::string fault(size_t line, const std::string& why) {
  return "line " + std::to_string(line) + ": " + why;
}

}  // namespace

BootAnswers parseBootAnswers(const std::string& text, const std::vector<std::string>& deviceLines) {
  BootAnswers answers;
  std::map<std::string, size_t> lineOf;
  std::istringstream in(text.starts_with("\xef\xbb\xbf") ? text.substr(3) : text);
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
    const BootKey* entry = findKey(key);
    if (!entry) {
      answers.faults.push_back(fault(number, printableText(key) + " is not a first-start answer"));
      continue;
    }
    if (lineOf.contains(key)) {
      answers.faults.push_back(fault(number, key + " given twice"));
      continue;
    }
    lineOf[key] = number;
    if (entry->accepts == nullptr) {
      const std::optional<std::string> device =
          value.empty() ? std::optional<std::string>("") : outputDevice(value, deviceLines);
      if (device)
        answers.given[key] = *device;
      else
        answers.faults.push_back(fault(number, key + " wants " + entry->wanted));
    } else if (value.empty()) {
      // The player's questions take an empty answer as their default; the
      // network's questions are then asked on the console.
      if (!entry->network)
        answers.given[key] = value;
    } else if (entry->accepts(value)) {
      answers.given[key] = value;
    } else {
      answers.faults.push_back(fault(number, key + " wants " + entry->wanted));
    }
  }
  // After DHCP the console asks no further network question.
  if (answers.given.contains(kIpKey) && answers.given[kIpKey] == kDhcpWord) {
    for (const char* key : {kNetmaskKey, kBroadcastKey, kDefaultRouteKey}) {
      if (answers.given.contains(key))
        answers.faults.push_back(fault(lineOf[key], std::string(key) + " with IP=DHCP"));
    }
  }
  if (!answers.faults.empty())
    answers.given.clear();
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
    struct stat st {};
    std::string text;
    std::string refused;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
      refused = "not a regular file";
    else if (st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
      refused = "another account may write it";
    else if (st.st_size > static_cast<off_t>(kMaxBootAnswersBytes))
      refused = "longer than " + std::to_string(kMaxBootAnswersBytes) + " bytes";
    else {
      char buffer[4096];
      ssize_t got;
      while ((got = read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kMaxBootAnswersBytes)
        text.append(buffer, static_cast<size_t>(got));
      if (got < 0)
        refused = std::string("cannot be read: ") + std::strerror(errno);
    }
    close(fd);
    if (!refused.empty())
      return BootFile{path, {{}, {refused}}};
    return BootFile{path, parseBootAnswers(text, listDevices())};
  }
  return std::nullopt;
}

void reportBootAnswers(const BootFile& file, const DebugLog& log) {
  if (file.answers.faults.empty()) {
    std::cout << kBootAnswersUsed << file.path << std::endl;
    debugLog(log, kDebugBootAnswers + (kBootAnswersUsed + file.path));
    return;
  }
  for (const std::string& why : file.answers.faults) {
    const std::string line = kBootAnswersFault + file.path + ": " + why;
    std::cout << line << std::endl;
    debugLog(log, kDebugBootAnswers + line);
  }
}

void retireBootAnswers(const std::string& path, const DebugLog& log) {
  const std::string done = path + kBootAnswersDoneSuffix;
  const std::string line = std::rename(path.c_str(), done.c_str()) == 0
                               ? kBootAnswersRenamed + done
                               : kBootAnswersNotRenamed + path + ": " + std::strerror(errno);
  std::cout << line << std::endl;
  debugLog(log, kDebugBootAnswers + line);
}
