// SPDX-License-Identifier: MIT
#include "player/player_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "player/player_command.h"
#include "temp_dir.h"

namespace {

using Settings = std::vector<std::string>;

// The eight player settings in file order.
Settings settingsOf(const PlayerConfig& c) {
  // The expected rows are positional: a value in the fourth place is the server, one in the sixth
  // the buffer. Reordering this list would shift the meaning of each row below.
  return {c.output,     c.playerName, c.modelName, c.server,
          c.alsaParams, c.buffer,     c.priority,  c.additionalOptions};
}

// A record whose every setting shows whether a line touched it.
PlayerConfig untouched() {
  // The mark "-" differs from the empty string, so a row can tell a key that was absent from one
  // given with nothing after the equals sign: "Priority=" yields "", no Priority line leaves "-".
  // The field configFile is not marked and keeps its default.
  PlayerConfig config;
  for (std::string* field :
       {&config.output, &config.playerName, &config.modelName, &config.server, &config.alsaParams,
        &config.buffer, &config.priority, &config.additionalOptions})
    *field = "-";
  return config;
}

}  // namespace

// A line is split at its first equals sign, and a key name is looked for anywhere before it, so
// "#Output=x" still sets the output. If two names stand there, the order of the keys decides, not
// that of the text: "PlayerNameOutput=x" sets Output. The value is the rest unchanged, blanks and
// carriage return included. Without an equals sign the whole line is the value, so "Buffer" stores
// "Buffer".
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
    PlayerConfig config = untouched();
    std::istringstream in(c.text);
    parsePlayerSettings(in, config);
    EXPECT_EQ(settingsOf(config), c.expected);
    // Settings text has no key for the path, so after parsing it must still be the standard one.
    EXPECT_EQ(config.configFile, kPlayerSettingsPath);
  }
}

using PlayerSettingsFileTest = TempDirTest;

// A NUL byte in a value would end the player's command where it stands: the
// line is not used, said so on the console and in the debug log, and every
// other setting reaches the command whole.
TEST_F(PlayerSettingsFileTest, ALineHoldingANulByteIsNamedAndTheCommandStaysWhole) {
  using namespace std::string_literals;
  // Starts from a default record rather than untouched(), so a setting that was not read shows as
  // the empty string.
  PlayerConfig config;
  config.configFile = (dir_ / "tone.conf").string();
  // The s suffix makes this a std::string with its full length; a plain literal would be written
  // only up to the NUL. The stream is a temporary, so the file is flushed and closed at the end of
  // the statement, before loadPlayerSettings opens it.
  std::ofstream(config.configFile)
      << "Output=hw:0\nPlayerName=Kit\0chen\nModelName=Tonewell\nServer=10.0.0.2:3483\n"
         "AlsaParams=40:4::0\nBuffer=4096:3072\nPriority=45\n"s;
  const DebugLog log{(dir_ / "d.log").string(), true};
  // Capturing has to start before the load, since the console message is printed during it.
  testing::internal::CaptureStdout();
  loadPlayerSettings(config, log);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Line not used in " + config.configFile + ": PlayerName holds a NUL byte.\n");
  // The log line has its own prefix and no full stop, unlike the console message.
  EXPECT_EQ(readFile(log.path), "#readConfig# line not used in " + config.configFile +
                                    ": PlayerName holds a NUL byte\n");
  // The name is empty, not "Kit": the line is dropped as a whole instead of being cut at the NUL.
  // The lines after it are still read.
  EXPECT_EQ(settingsOf(config),
            (Settings{"hw:0", "", "Tonewell", "10.0.0.2:3483", "40:4::0", "4096:3072", "45", ""}));
  const std::string command = buildCommand(config, DebugLog{});
  // Searching the std::string covers its whole length, whereas a C string function would stop at
  // the very byte looked for.
  EXPECT_EQ(command.find('\0'), std::string::npos);
  // The dropped name leaves -n with nothing after it, hence the two blanks before -M.
  EXPECT_EQ(command,
            "squeezelite -z -D -n  -M Tonewell -a 40:4::0 -b 4096:3072 -p 45 -o hw:0 -s "
            "10.0.0.2:3483");
}
