#include "common/settings_line.h"

std::string settingLine(const std::string& key, const std::string& value) {
  return key + "=" + value;
}

std::string settingValue(const std::string& line) {
  const size_t equals = line.find('=');
  return equals == std::string::npos ? line : line.substr(equals + 1);
}

bool applySettingLine(const std::string& line, const std::vector<SettingField>& fields) {
  // The whole line is searched, not only the part before "=", and the order of
  // the fields breaks ties; files edited by hand rely on this leniency.
  for (const SettingField& setting : fields) {
    if (line.find(setting.key) != std::string::npos) {
      *setting.field = settingValue(line);
      return true;
    }
  }
  return false;
}

void applySettingLines(std::istream& in, const std::vector<SettingField>& fields) {
  std::string line;
  while (std::getline(in, line))
    applySettingLine(line, fields);
}
