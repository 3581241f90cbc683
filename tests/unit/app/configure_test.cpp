// SPDX-License-Identifier: MIT
#include "app/configure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "temp_dir.h"
#include "text.h"

namespace fs = std::filesystem;

namespace {

// Runs whole console dialogues from strings and checks what they say and which settings files they
// leave. The fixture's configure() points both records at files in the test's temporary folder,
// feeds the typed answers through a string stream and returns the output, with success in
// `stored`. The fixture's tests plant or remove network.conf and tone.conf first, run the
// dialogue, then compare the files' text. The network questions come before the player's, and each
// part is stored as soon as its own answers are complete. The refusal test needs no files: it
// checks only the lines that answer each lock state.
class ConfigureTest : public TempDirTest {
 protected:
  // Runs both dialogues over `input` with the settings files in the test's
  // folder; returns what was said.
  std::string configure(const std::string& input, bool& stored,
                        ConfigurePart part = ConfigurePart::both) {
    // Both records are new on each call, so a value offered as in use can only have come from the
    // files, never from an earlier call.
    NetworkConfig network;
    network.configFile = (dir_ / "network.conf").string();
    PlayerConfig player;
    player.configFile = (dir_ / "tone.conf").string();
    std::istringstream in(input);
    std::ostringstream out;
    // With one device listed, answer 1 stores hw:CARD=Dac,DEV=0, without the leading blanks and
    // the description; answer 0 stores an empty Output.
    stored = configureSettings(network, player, {"  hw:CARD=Dac,DEV=0 - USB DAC"}, in, out, part);
    return out.str();
  }
};

}  // namespace

// DHCP is the only network answer needed, where a static address takes four. The player takes six:
// in the first case 1 picks the device, three Enters take defaults, 60 is the priority and a last
// Enter ends it.
TEST_F(ConfigureTest, StoresBothFilesOnlyWhenEveryQuestionIsAnsweredAndSaysWhatItDid) {
  const std::string network = (dir_ / "network.conf").string();
  const std::string player = (dir_ / "tone.conf").string();
  const struct {
    const char* name;
    std::string input;
    // False does not mean that nothing was written: input ending in the player questions leaves
    // network.conf stored.
    bool stored;
    std::string networkFile;  // "" when none may be there
    std::string playerFile;
    std::string lastLine;
  } cases[] = {
      {"every answer", "DHCP\n1\n\n\n\n60\n\n", true, "IP=DHCP\n",
       "Output=hw:CARD=Dac,DEV=0\nPlayerName=Tonewell\nModelName=Tonewell\nServer=\n"
       "AlsaParams=40:4::0\nBuffer=4096:3072\nPriority=60\n",
       kConfigureRestart},
      {"ended in the network questions", "10.0.0.2\n255.0.0.0\n", false, "", "",
       kConfigureEnded + network},
      {"ended in the player questions", "DHCP\n1\n\n", false, "IP=DHCP\n", "",
       kConfigureEnded + player},
      {"nothing typed", "", false, "", "", kConfigureEnded + network},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder, so a file left by the case before would pass for one written by
    // this case.
    fs::remove(network);
    fs::remove(player);
    bool stored = false;
    const std::string out = configure(c.input, stored);
    EXPECT_EQ(stored, c.stored);
    // Stops here on output that is too short: the unsigned subtraction below would wrap and
    // substr() would throw.
    ASSERT_GE(out.size(), c.lastLine.size() + 1);
    EXPECT_EQ(out.substr(out.size() - c.lastLine.size() - 1), c.lastLine + "\n") << out;
    EXPECT_EQ(fs::exists(network) ? readFile(network) : std::string(), c.networkFile);
    EXPECT_EQ(fs::exists(player) ? readFile(player) : std::string(), c.playerFile);
    EXPECT_EQ(occurrences(out, kConfigureStored + network + "\n"), c.networkFile.empty() ? 0u : 1u);
  }
}

// An owner configuring again replaces the files whole; answers that end
// early leave the earlier ones as they were.
TEST_F(ConfigureTest, EarlierFilesAreReplacedWholeOrLeftAsTheyWere) {
  std::ofstream(dir_ / "network.conf") << "IP=DHCP\n";
  std::ofstream(dir_ / "tone.conf") << "Output=old\n";
  // Starts as true, so that the check below proves the call itself cleared it.
  bool stored = true;
  // Blanks separate answers as line ends do: these are two of the four network answers, then the
  // input ends.
  configure("10.0.0.2 255.0.0.0\n", stored);
  EXPECT_FALSE(stored);
  EXPECT_EQ(readFile(dir_ / "network.conf"), "IP=DHCP\n");
  EXPECT_EQ(readFile(dir_ / "tone.conf"), "Output=old\n");

  configure("10.0.0.2 255.0.0.0 10.255.255.255 10.0.0.1\n0\n\n\n\n\n\n", stored);
  EXPECT_TRUE(stored);
  EXPECT_EQ(readFile(dir_ / "network.conf"),
            "IP=10.0.0.2\nNetmask=255.0.0.0\nBroadcast=10.255.255.255\nDefaultRoute=10.0.0.1\n");
  // "Output=\n" is eight characters; a leftover "Output=old" would give "Output=o" here.
  EXPECT_EQ(readFile(dir_ / "tone.conf").substr(0, 8), "Output=\n");
}

// A taken lock gives no lines, which is the sign to go on; a busy one gives two, the holder's and
// the advice; an unavailable one gives a single line ending in the reason.
TEST(ConfigureRefusalTest, ABusyOrMissingLockSaysWhatToDoAndAsksNothing) {
  EXPECT_TRUE(configureRefusal({LockState::taken, 0, {}}).empty());
  EXPECT_EQ(configureRefusal({LockState::busy, 42, {}}),
            (std::vector<std::string>{startRunningLine(42), kConfigureBesideAStart}));
  EXPECT_EQ(configureRefusal({LockState::unavailable, 0, failedBecause("Permission denied")}),
            (std::vector<std::string>{std::string(kConfigureNoLock) + "Permission denied"}));
  EXPECT_NE(std::string(kConfigureBesideAStart).find("sudo systemctl stop tonewell"),
            std::string::npos);
}

// One part alone asks only its questions and leaves the other file as it
// is; a new static address is told to end an SSH session at the restart.
TEST_F(ConfigureTest, OnePartAloneLeavesTheOtherFileAndAStaticAddressWarnsOfSsh) {
  const struct {
    const char* name;
    ConfigurePart part;
    std::string input;
    std::string networkFile, playerFile;
    bool warned;
  } cases[] = {
      {"the player alone", ConfigurePart::player, "1\n\n\n\n60\n\n", "IP=DHCP\n",
       "Output=hw:CARD=Dac,DEV=0\nPlayerName=Tonewell\nModelName=Tonewell\nServer=\n"
       "AlsaParams=40:4::0\nBuffer=4096:3072\nPriority=60\n",
       false},
      {"the network alone, static", ConfigurePart::network,
       "10.0.0.2 255.0.0.0 10.255.255.255 10.0.0.1\n",
       "IP=10.0.0.2\nNetmask=255.0.0.0\nBroadcast=10.255.255.255\nDefaultRoute=10.0.0.1\n",
       "Output=old\n", true},
      {"the network alone, DHCP", ConfigurePart::network, "DHCP\n", "IP=DHCP\n", "Output=old\n",
       false},
      {"both, static", ConfigurePart::both,
       "10.0.0.2 255.0.0.0 10.255.255.255 10.0.0.1\n0\n\n\n\n\n\n",
       "IP=10.0.0.2\nNetmask=255.0.0.0\nBroadcast=10.255.255.255\nDefaultRoute=10.0.0.1\n",
       "Output=\nPlayerName=Tonewell\nModelName=Tonewell\nServer=\nAlsaParams=40:4::0\n"
       "Buffer=4096:3072\nPriority=45\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Planted anew for each case, so the part that is not asked must show exactly this text
    // afterwards.
    std::ofstream(dir_ / "network.conf") << "IP=DHCP\n";
    std::ofstream(dir_ / "tone.conf") << "Output=old\n";
    bool stored = false;
    const std::string out = configure(c.input, stored, c.part);
    EXPECT_TRUE(stored) << out;
    EXPECT_EQ(readFile(dir_ / "network.conf"), c.networkFile);
    EXPECT_EQ(readFile(dir_ / "tone.conf"), c.playerFile);
    if (c.part != ConfigurePart::both) {
      // Looks for a question of the part left out; with both parts there is none to look for.
      EXPECT_EQ(out.find(c.part == ConfigurePart::player ? "Enter the IP" : "Select one output"),
                std::string::npos)
          << out;
    }
    EXPECT_NE(out.find(kConfigureRestart), std::string::npos) << out;
    EXPECT_EQ(out.find(kConfigureSshWarning) != std::string::npos, c.warned) << out;
  }
}

// The values in use are offered: Enter alone keeps each, an answer replaces
// it; a value in use that its question would refuse is not offered.
TEST_F(ConfigureTest, TheValuesInUseAreOfferedAndEnterKeepsThem) {
  const std::string staticFile =
      "IP=10.0.0.2\nNetmask=255.0.0.0\nBroadcast=10.255.255.255\nDefaultRoute=10.0.0.1\n";
  // This holds eight keys while the player part takes six answers, so the file must come back
  // whole, including what is not asked for.
  const std::string inUse =
      "Output=hw:CARD=Dac,DEV=0\nPlayerName=Kitchen\nModelName=Tonewell\nServer=lms:9000\n"
      "AlsaParams=80:4::1\nBuffer=2048:1024\nPriority=70\nAdditionalOptions=-C 5\n";
  std::ofstream(dir_ / "network.conf") << staticFile;
  std::ofstream(dir_ / "tone.conf") << inUse;
  bool stored = false;
  // Ten Enters: four for the static network values and six for the player's.
  std::string out = configure("\n\n\n\n\n\n\n\n\n\n", stored);
  EXPECT_TRUE(stored) << out;
  EXPECT_EQ(readFile(dir_ / "network.conf"), staticFile);
  EXPECT_EQ(readFile(dir_ / "tone.conf"), inUse);
  // Each text runs from the offer into its question, so an offer printed before the wrong question
  // is not found.
  for (const char* line : {"In use: 10.0.0.2. Enter keeps it.\nEnter the IP address:",
                           "In use: hw:CARD=Dac,DEV=0. Enter keeps it.\nSelect one output device",
                           "In use: 70. Enter keeps it.\nWrite squeezelite process priority"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

  // An answer replaces the value; a priority edited past the rule is not
  // offered, and Enter takes the default.
  std::ofstream(dir_ / "tone.conf") << "Output=hw:CARD=Dac,DEV=0\nPriority=200\n";
  // network.conf still holds the static address, and DHCP replaces all four of its lines with one.
  // For the player, Enter keeps the device, srv is the server and the other Enters take defaults,
  // as the new tone.conf holds no values for them.
  out = configure("DHCP\n\nsrv\n\n\n\n\n", stored, ConfigurePart::both);
  EXPECT_TRUE(stored) << out;
  EXPECT_EQ(readFile(dir_ / "network.conf"), "IP=DHCP\n");
  EXPECT_EQ(readFile(dir_ / "tone.conf"),
            "Output=hw:CARD=Dac,DEV=0\nPlayerName=Tonewell\nModelName=Tonewell\nServer=srv\n"
            "AlsaParams=40:4::0\nBuffer=4096:3072\nPriority=45\n");
  EXPECT_EQ(out.find("In use: 200"), std::string::npos) << out;
}
