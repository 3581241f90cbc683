// SPDX-License-Identifier: MIT
#include "util/settings_line.h"

std::string settingLine(const std::string& key, const std::string& value) {
  return key + "=" + value;
}

std::string settingsText(const std::vector<SettingValue>& fields) {
  std::string text;
  for (const SettingValue& setting : fields)
    text += settingLine(setting.key, *setting.field) + '\n';
  return text;
}

std::string settingValue(const std::string& line) {
  const size_t equals = line.find('=');
  return equals == std::string::npos ? line : line.substr(equals + 1);
}

namespace {

// The field whose key the line names, as applySettingLine looks for it, or
// nothing.
const SettingField* namedField(const std::string& line, const std::vector<SettingField>& fields) {
  // Only the key's side of the line is searched, so a value that holds
  // another key's name stays in its own setting. Within it the search is
  // lenient, first key in field order wins: files edited by hand rely on it.
  const std::string keyText = line.substr(0, line.find('='));
  for (const SettingField& setting : fields) {
    if (keyText.find(setting.key) != std::string::npos)
      return &setting;
  }
  return nullptr;
}

bool holdsNulByte(const std::string& line) {
  return line.find('\0') != std::string::npos;
}

}  // namespace

bool applySettingLine(const std::string& line, const std::vector<SettingField>& fields) {
  const SettingField* setting = namedField(line, fields);
  if (setting == nullptr || holdsNulByte(line))
    return false;
  *setting->field = settingValue(line);
  return true;
}

std::vector<std::string> applySettingLines(std::istream& in,
                                           const std::vector<SettingField>& fields) {
  std::vector<std::string> unusable;
  std::string line;
  while (std::getline(in, line)) {
    const SettingField* setting = namedField(line, fields);
    if (setting != nullptr && holdsNulByte(line))
      unusable.emplace_back(setting->key);
    else
      applySettingLine(line, fields);
  }
  return unusable;
}

std::string lineNotUsedText(const std::string& file, const std::string& key) {
  return "Line not used in " + file + ": " + key + kNulByteReason + ".";
}
