// SPDX-License-Identifier: MIT
#include "network/network_setting_rows.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "network/network_settings.h"
#include "util/settings_line.h"

// A line is searched for key names in the order of the rows: a key holding an
// earlier one's name would be read into the earlier setting, and a stored value
// never come back.
TEST(NetworkSettingRowsTest, EachSettingsLineReadsBackIntoItsOwnSetting) {
  std::set<std::string> keys;
  for (const NetworkSettingRow& row : networkSettingRows()) {
    SCOPED_TRACE(row.key);
    EXPECT_TRUE(keys.insert(row.key).second);
    EXPECT_EQ(rowOfKey(networkSettingRows(), row.key), &row);
    NetworkConfig network;
    std::istringstream file(settingLine(row.key, "192.168.1.7") + "\n");
    EXPECT_TRUE(applySettingLines(file, networkSettingFields(network)).empty());
    EXPECT_EQ(network.*row.field, "192.168.1.7");
  }
  EXPECT_EQ(rowOfKey(networkSettingRows(), "Output"), nullptr);
}
