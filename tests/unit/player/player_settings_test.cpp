#include "player/player_settings.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Settings = std::vector<std::string>;

// The eight player settings in file order.
Settings settingsOf(const Config& c) {
  return {c.output,     c.playerName, c.modelName, c.server,
          c.alsaParams, c.buffer,     c.priority,  c.additionalOptions};
}

// A record whose every setting shows whether a line touched it.
Config untouched() {
  Config config;
  for (std::string* field :
       {&config.output, &config.playerName, &config.modelName, &config.server, &config.alsaParams,
        &config.buffer, &config.priority, &config.additionalOptions})
    *field = "-";
  return config;
}

}  // namespace

TEST(PlayerSettingsTest, ReadsLinesLenientlyAsTheFileFormatAllows) {
  const struct {
    const char* name;
    const char* text;
    Settings expected;
  } cases[] = {
      {"file of a first start with every answer empty",
       "Output=\nPlayerName=Tonewell\nModelName=Tonewell\nServer=\n"
       "AlsaParams=40:4::0\nBuffer=4096:3072\nPriority=45\n",
       {"", "Tonewell", "Tonewell", "", "40:4::0", "4096:3072", "45", "-"}},
      {"every key",
       "Output=hw:0\nAdditionalOptions=-C 5\n",
       {"hw:0", "-", "-", "-", "-", "-", "-", "-C 5"}},
      {"a key name in the value is only text",
       "AdditionalOptions=-V Output",
       {"-", "-", "-", "-", "-", "-", "-", "-V Output"}},
      {"a server host named like a key",
       "Server=OutputHost:3483",
       {"-", "-", "-", "OutputHost:3483", "-", "-", "-", "-"}},
      {"earlier key name before the equals sign decides",
       "PlayerNameOutput=x",
       {"x", "-", "-", "-", "-", "-", "-", "-"}},
      {"key name with text after it", "OutputDevice=x", {"x", "-", "-", "-", "-", "-", "-", "-"}},
      {"key name with text before it", "#Output=x", {"x", "-", "-", "-", "-", "-", "-", "-"}},
      {"equals sign in the value", "Output=a=b", {"a=b", "-", "-", "-", "-", "-", "-", "-"}},
      {"no equals sign", "Buffer", {"-", "-", "-", "-", "-", "Buffer", "-", "-"}},
      {"key names are case-sensitive", "output=x", {"-", "-", "-", "-", "-", "-", "-", "-"}},
      {"empty value replaces", "Priority=45\nPriority=", {"-", "-", "-", "-", "-", "-", "", "-"}},
      {"blank after the equals sign stays",
       "Server= 10.0.0.2:3483",
       {"-", "-", "-", " 10.0.0.2:3483", "-", "-", "-", "-"}},
      {"carriage return stays",
       "AlsaParams=40:4::0\r\n",
       {"-", "-", "-", "-", "40:4::0\r", "-", "-", "-"}},
      {"later line for a key wins",
       "Priority=45\nPriority=60\n",
       {"-", "-", "-", "-", "-", "-", "60", "-"}},
      {"last line without line feed",
       "Buffer=1:2\nModelName=M",
       {"-", "-", "M", "-", "-", "1:2", "-", "-"}},
      {"blank and unrelated lines",
       "\n   \nname=Kitchen\n# comment\n",
       {"-", "-", "-", "-", "-", "-", "-", "-"}},
      {"empty file", "", {"-", "-", "-", "-", "-", "-", "-", "-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Config config = untouched();
    std::istringstream in(c.text);
    parsePlayerSettings(in, config);
    EXPECT_EQ(settingsOf(config), c.expected);
    EXPECT_EQ(config.configFile, kPlayerSettingsPath);
  }
}
