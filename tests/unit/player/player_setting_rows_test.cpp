// SPDX-License-Identifier: MIT
#include "player/player_setting_rows.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "player/player_command.h"
#include "player/player_settings.h"
#include "util/settings_line.h"

TEST(PlayerSettingRowsTest, EveryMarkInATextIsTheRowsDefault) {
  const PlayerSettingRow row = {
      "Key", &PlayerConfig::buffer, "4096:3072", nullptr, Asked::question, "", "",
      "",    Passed::always,        "-b"};
  const PlayerSettingRow noDefault = {
      "Key", &PlayerConfig::server, "", nullptr, Asked::question, "", "", "", Passed::always, "-s"};
  const struct {
    const char* text;
    const PlayerSettingRow& row;
    const char* expected;
  } cases[] = {
      {"no mark", row, "no mark"},
      {"such as {default}, or empty for {default}.", row,
       "such as 4096:3072, or empty for 4096:3072."},
      {"{default}{default}", row, "4096:30724096:3072"},
      {"[{default}]", noDefault, "[]"},
      {"{defaul} {default", row, "{defaul} {default"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(withDefault(c.text, c.row), c.expected);
  }
}

// A default its own rule refused would be stored by an empty answer, yet refused
// when typed or given in the boot file.
TEST(PlayerSettingRowsTest, EachRowIsWholeAndItsDefaultAnAnswerItsRuleTakes) {
  for (const PlayerSettingRow& row : playerSettingRows()) {
    SCOPED_TRACE(row.key);
    if (row.accepts && *row.fallback) {
      EXPECT_TRUE(row.accepts(row.fallback));
    }
    // Every value that reaches the command line as a word of its own needs a
    // flag before it; the further options are their own flags.
    EXPECT_EQ(*row.flag == '-', row.passed != Passed::asOptions);
    // The boot file judges every value but the device's by its row's rule.
    EXPECT_EQ(row.accepts == nullptr, row.asked == Asked::fromMenu);
    if (row.asked == Asked::question) {
      EXPECT_TRUE(*row.prompt && *row.whyAgain);
    }
  }
}

// A line is searched for key names in the order of the rows: a key holding an
// earlier one's name would be read into the earlier setting, and a stored value
// never come back.
TEST(PlayerSettingRowsTest, EachSettingsLineReadsBackIntoItsOwnSetting) {
  std::set<std::string> keys;
  for (const PlayerSettingRow& row : playerSettingRows()) {
    SCOPED_TRACE(row.key);
    EXPECT_TRUE(keys.insert(row.key).second);
    PlayerConfig config;
    std::istringstream file(settingLine(row.key, "x:1") + "\n");
    EXPECT_TRUE(parsePlayerSettings(file, config).empty());
    EXPECT_EQ(config.*row.field, "x:1");
  }
}

// Every setting is stored, and reaches the player as the flag of its row:
// a value of the right shape, given in each field, shows in both.
TEST(PlayerSettingRowsTest, EverySettingIsStoredAndPassedToThePlayer) {
  PlayerConfig config;
  for (const PlayerSettingRow& row : playerSettingRows())
    config.*row.field = std::string(row.key) + "Value";
  const std::string file = playerSettingsText(config);
  const std::string command = buildCommand(config, DebugLog());
  for (const PlayerSettingRow& row : playerSettingRows()) {
    SCOPED_TRACE(row.key);
    const std::string value = config.*row.field;
    EXPECT_NE(file.find(settingLine(row.key, value) + "\n"), std::string::npos) << file;
    const std::string passed =
        row.passed == Passed::asOptions ? " " + value : " " + std::string(row.flag) + " " + value;
    EXPECT_NE(command.find(passed), std::string::npos) << command;
  }
}
