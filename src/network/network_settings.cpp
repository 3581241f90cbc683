// SPDX-License-Identifier: MIT
#include "network/network_settings.h"

#include "network/network_setting_rows.h"

namespace {

template <typename Field, typename Record>
std::vector<Field> fieldsOf(Record& network) {
  std::vector<Field> fields;
  for (const NetworkSettingRow& row : networkSettingRows())
    fields.push_back({row.key, &(network.*row.field)});
  return fields;
}

}  // namespace

std::vector<SettingField> networkSettingFields(NetworkConfig& network) {
  return fieldsOf<SettingField>(network);
}

std::vector<SettingValue> networkSettingFields(const NetworkConfig& network) {
  return fieldsOf<SettingValue>(network);
}

std::string networkSettingsText(const NetworkConfig& network) {
  std::vector<SettingValue> fields = networkSettingFields(network);
  if (network.ip == kDhcpWord)
    fields.resize(1);
  return settingsText(fields);
}
