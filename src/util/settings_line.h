// SPDX-License-Identifier: MIT
#pragma once

#include <istream>
#include <span>
#include <string>
#include <vector>

// One setting of a settings file: its key name and the record field that holds
// its value. A loader fills the field (SettingField); a writer only reads it
// (SettingValue).
template <typename Text>
struct BasicSettingField {
  const char* key;
  Text* field;
};
using SettingField = BasicSettingField<std::string>;
using SettingValue = BasicSettingField<const std::string>;

// The row of `rows` (any table whose rows name their setting's `key`) for
// the settings key `key`; nothing for any other key.
template <typename Row>
const Row* rowOfKey(std::span<const Row> rows, const std::string& key) {
  for (const Row& row : rows) {
    if (key == row.key)
      return &row;
  }
  return nullptr;
}

// The content of a settings file: each line of `fields` as settingLine gives
// it, in order, each ended by a line feed.
std::string settingsText(const std::vector<SettingValue>& fields);

// The line that stores `value` under `key` in a settings file: the key, "="
// and the value, with no line feed and nothing trimmed or quoted.
std::string settingLine(const std::string& key, const std::string& value);

// Returns the value part of a settings line: everything after the first "=",
// or the whole line when it holds none. Nothing is trimmed.
std::string settingValue(const std::string& line);

// Reads one settings line leniently: the first of `fields`, in their order,
// whose key name occurs anywhere in the text before the line's first "=" (the
// whole line without one; case-sensitive) receives the line's value. A line
// naming no key changes nothing, and neither does one that holds a NUL byte:
// its value would end at that byte wherever it is passed on as a C string
// (the player's command, the address script), and silently take the rest of
// the command line with it. Returns whether a field was set.
bool applySettingLine(const std::string& line, const std::vector<SettingField>& fields);

// Applies every line of `in`, up to the first read that yields no line; a last
// line without a line feed still counts, and a later line for a key wins.
// Returns the keys of the lines that named a key but were not used because
// they hold a NUL byte, in the order of the lines.
std::vector<std::string> applySettingLines(std::istream& in,
                                           const std::vector<SettingField>& fields);

// Why a line that names a key is not used, after the key's name.
inline constexpr const char* kNulByteReason = " holds a NUL byte";

// The console line telling that the line of `key` in the settings file `file`
// was not used: "Line not used in FILE: KEY holds a NUL byte."
std::string lineNotUsedText(const std::string& file, const std::string& key);
