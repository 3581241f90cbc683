// SPDX-License-Identifier: MIT
#pragma once

#include <span>
#include <string>

#include "appliance/config.h"

// The network settings, one row each: what the settings file, the first
// start's dialogue and the boot partition's answers know of a setting.
struct NetworkSettingRow {
  const char* key;  // in the settings file and the boot file (network_settings.h)
  std::string NetworkConfig::*field;
  // The answer's shape; networkAnswerCanWork (static_address.h) judges whether
  // one of that shape can work beside the answers before it.
  bool (*accepts)(const std::string& word);
  const char* prompt;
  // What a refused answer is asked for: the console's "Please type WANTED."
  // and the boot file's "KEY wants WANTED".
  const char* wanted;
};

// The rows in the order of the settings file's lines, which is the order of
// the dialogue and of the judging of one answer against those before it.
std::span<const NetworkSettingRow> networkSettingRows();
