// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>

#include "app/boot_answers.h"
#include "player_cpu.h"
#include "sandbox.h"
#include "text.h"

// A first start prepared on the boot partition: the answers of
// /boot/firmware/tonewell.txt (or /boot/tonewell.txt) are not asked, the rest
// is, and the file is renamed once its answers are stored.

namespace {

// Each case runs the program in a fresh sandbox whose boot folder holds an answer file, then
// compares console output, stored settings, the player's recorded arguments and the debug log with
// what the row expects. The prompts below are searched for in the output to tell which questions
// were asked. The second test starts from settings already stored and checks that the boot file
// has no influence.
const char kIpPrompt[] = "Enter the IP address:";
const char kDevicePrompt[] = "Select one output device";
const char kServerPrompt[] = "Write the server ip address";

}  // namespace

TEST(BootAnswersTest, AFirstStartTakesTheBootPartitionsAnswersAndAsksTheRest) {
  const struct {
    const char* situation;
    std::string where;  // under the sandbox's /boot
    std::string file;
    std::string input;  // the console
    std::vector<std::string> asked, notAsked;
    std::string networkFile;  // "" when none may be stored
    // Fields a row leaves out keep the defaults of PlayerSettings. The first row's empty Buffer=
    // thus counts as an answer: nothing is asked and the default is expected in the stored file.
    PlayerSettings player;
    bool playerStored;
    // True only in rows where both settings files end up stored; a network file alone is not
    // enough.
    bool renamed;
  } cases[] = {
      {"complete, nobody at the console",
       "firmware/tonewell.txt",
       "# kitchen\nIP=DHCP\nOutput=plughw:CARD=Dummy,DEV=0\nServer=lms:9000\nAlsaParams=\n"
       "Buffer=\nPriority=50\nAdditionalOptions=-C 5\n",
       "",
       {},
       {kIpPrompt, kDevicePrompt, kServerPrompt},
       "IP=DHCP\n",
       {.output = "plughw:CARD=Dummy,DEV=0",
        .server = "lms:9000",
        .priority = "50",
        .additionalOptions = "-C 5"},
       true,
       true},
      {"partial: the player asked on the console",
       "tonewell.txt",
       "IP=10.0.0.2\r\nNetmask=255.0.0.0\r\nBroadcast=10.255.255.255\r\nDefaultRoute=10.0.0.1\r\n",
       "1\n\n\n\n\n\n",
       {kDevicePrompt, kServerPrompt},
       {kIpPrompt},
       "IP=10.0.0.2\nNetmask=255.0.0.0\nBroadcast=10.255.255.255\nDefaultRoute=10.0.0.1\n",
       {.output = "hw:CARD=Dummy,DEV=0"},
       true,
       true},
      {"the device by its card name",
       "firmware/tonewell.txt",
       "IP=DHCP\nOutput=Dummy\n",
       "\n\n\n\n\n",
       {kServerPrompt},
       {kIpPrompt, kDevicePrompt},
       "IP=DHCP\n",
       {.output = "hw:CARD=Dummy,DEV=0"},
       true,
       true},
      {"a bad line: nothing taken, everything asked, nothing stored",
       "firmware/tonewell.txt",
       "IP=DHCP\nPriority=high\n",
       "",
       {kIpPrompt},
       {},
       "",
       {},
       false,
       false},
      {"partial, the console closed: left for the next start",
       "firmware/tonewell.txt",
       "IP=DHCP\n",
       "",
       {kDevicePrompt},
       {kIpPrompt},
       "IP=DHCP\n",
       {},
       false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    Sandbox box;
    // The listing supplies the menu, where answer 1 gives hw:CARD=Dummy,DEV=0, the same device
    // that Output=Dummy must resolve to.
    box.setListing(readFixture("player-listing-dummy-card.txt"));
    box.write("boot/" + c.where, c.file);
    RunOptions options{.args = {"-d", "/tmp/d.log"},
                       .input = c.input,
                       .writableBinds = {{(box.dir() / "boot").string(), "/boot"}},
                       .timeoutSeconds = 15};
    withoutPlayerCpu(options);
    const RunResult result = box.run(options);
    // Ends the whole test, so later rows do not run after a hang.
    ASSERT_FALSE(result.timedOut);

    for (const std::string& prompt : c.asked)
      EXPECT_NE(result.out.find(prompt), std::string::npos) << prompt << "\n" << result.out;
    for (const std::string& prompt : c.notAsked)
      EXPECT_EQ(result.out.find(prompt), std::string::npos) << prompt << "\n" << result.out;
    // Checked apart from the player file: in the last row IP=DHCP is stored although the player's
    // answers are not.
    if (c.networkFile.empty())
      EXPECT_FALSE(box.exists("config/network.conf"));
    else
      EXPECT_EQ(box.read("config/network.conf"), c.networkFile);
    if (c.playerStored)
      EXPECT_EQ(box.read("config/tone.conf"), playerFile(c.player));
    else
      EXPECT_FALSE(box.exists("config/tone.conf"));
    // Checked in every row, since the player starts even when nothing could be stored, then with
    // the default settings.
    EXPECT_EQ(box.read("stub/squeezelite.args"), playerArgs(c.player));

    const std::string path = "/boot/" + c.where;
    EXPECT_EQ(box.exists("boot/" + c.where), !c.renamed);
    EXPECT_EQ(box.exists("boot/" + c.where + ".done"), c.renamed);
    if (c.renamed) {
      // Compared with the original text, so the second row's carriage returns must survive the
      // rename, while its stored network file has plain line feeds.
      EXPECT_EQ(box.read("boot/" + c.where + ".done"), c.file);
      EXPECT_NE(result.out.find(kBootAnswersRenamed + path + ".done\n"), std::string::npos);
    } else {
      EXPECT_EQ(box.read("boot/" + c.where), c.file);
    }
    const std::string log = box.read("tmp/d.log");
    // Only the bad file leaves the network unstored with DHCP in it.
    const bool faulty = c.networkFile.empty() && !c.renamed;
    // The row with the closed console also keeps its file, but its answers were used, so it
    // belongs in this branch.
    if (!faulty) {
      EXPECT_NE(result.out.find(kBootAnswersUsed + path + "\n"), std::string::npos) << result.out;
      EXPECT_NE(log.find(kDebugBootAnswers + (kBootAnswersUsed + path)), std::string::npos);
    } else {
      const std::string fault =
          kBootAnswersFault + path + ": line 2: Priority wants a whole number from 1 to 99";
      EXPECT_EQ(occurrences(result.out, fault + "\n"), 1u) << result.out;
      EXPECT_EQ(occurrences(log, kDebugBootAnswers + fault + "\n"), 1u) << log;
    }
  }
}

// A later start never looks at the boot partition.
TEST(BootAnswersTest, ALaterStartLeavesTheFileAlone) {
  Sandbox box;
  box.prepareLaterStart();
  // Differs from the stored IP=DHCP on purpose, so that taking this answer would show in
  // network.conf below.
  box.write("boot/firmware/tonewell.txt", "IP=10.0.0.2\n");
  RunOptions options{.writableBinds = {{(box.dir() / "boot").string(), "/boot"}}};
  withoutPlayerCpu(options);
  const RunResult result = box.run(options);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.out.find("tonewell.txt"), std::string::npos) << result.out;
  EXPECT_EQ(box.read("boot/firmware/tonewell.txt"), "IP=10.0.0.2\n");
  EXPECT_EQ(box.read("config/network.conf"), "IP=DHCP\n");
}
