// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>

#include "app/boot_answers.h"
#include "player_cpu.h"
#include "sandbox.h"
#include "text.h"

// A first start prepared on the boot partition: /boot/firmware/tonewell.txt
// (or /boot/tonewell.txt) answers every question, and the file is renamed once
// its answers are stored.

namespace {

// Each test fills a sandbox folder with a device listing and an answers file, runs the program in
// it once or twice, then judges the run from its output and the files it left. The answers file
// goes under the sandbox's boot folder, which is bound writable at /boot, so a rename or a note
// made by the program can be read back through the same Sandbox object. Listing and answers must
// be written before run is called. Expected settings are held as PlayerSettings, which playerFile
// and playerArgs turn into the stored file and the player's command line.
const char kIpPrompt[] = "Enter the IP address:";
const char kDevicePrompt[] = "Select one output device";
const char kServerPrompt[] = "Write the server ip address";

// `ascii` as Windows' Notepad saves "Unicode": UTF-16 little-endian with its
// byte order mark.
std::string notepadUnicode(const std::string& ascii) {
  std::string text = "\xff\xfe";
  // The braces build a two-character string, so the zero byte is kept: 'I' (0x49) becomes 49 00.
  // This holds for ASCII only, where the character's byte is also the low byte of its UTF-16 unit.
  for (const char c : ascii)
    text += std::string{c, '\0'};
  return text;
}

// One card listed in two forms, hw and plughw, so that the bare card name DAC fits both and a test
// can pin which is taken: the hw one.
const char kDacListing[] =
    "Output devices:\n"
    "  null                           - Discard all samples (playback) or generate zero samples "
    "(capture)\n"
    "  hw:CARD=DAC,DEV=0              - USB DAC, USB Audio - Direct hardware device without any "
    "conversions\n"
    "  plughw:CARD=DAC,DEV=0          - USB DAC, USB Audio - Hardware device with all software "
    "conversions\n";

// The first four values must match kStaticNetworkFile and the others the PlayerSettings of the
// "every key" case, so change them together. ModelName differs from the default, Tonewell, to show
// that the key was really read.
const char kEveryKey[] =
    "IP=192.168.1.20\nNetmask=255.255.255.0\nBroadcast=192.168.1.255\n"
    "DefaultRoute=192.168.1.1\nOutput=plughw:CARD=Dummy,DEV=0\nPlayerName=Kitchen\n"
    "ModelName=Tonewell-Mini\nServer=lms:9000\nAlsaParams=80:4::1\nBuffer=2048:1024\n"
    "Priority=50\nAdditionalOptions=-C 5\n";

}  // namespace

// A first start prepared on the boot partition, on a screen nobody watches
// (standard input a terminal that never gets a key, standard error the
// journal's socket, as under systemd): whatever the file gives, nothing is
// asked and the player plays at once; a usable file is stored and renamed,
// one that cannot be used is not used at all, stays for the owner to mend and
// gets a note beside it. Every console line reaches the journal too.
TEST(BootAnswersTest, NobodyAtTheConsoleIsWaitedForWhateverTheFileGives) {
  const struct {
    const char* situation;
    std::string where;  // under the sandbox's /boot
    std::string listing;
    std::string file;
    std::string networkFile;  // "" when none may be stored
    PlayerSettings player;
    std::vector<std::string> faults;  // none: the file is used
  } cases[] = {
      {"the manual's example",
       "firmware/tonewell.txt",
       kDacListing,
       "# network: DHCP, or IP, Netmask, Broadcast and DefaultRoute\nIP=DHCP\n"
       "# the output device as squeezelite -l lists it, or its card name\nOutput=DAC\n"
       "Server=\nPriority=60\n",
       "IP=DHCP\n",
       {.output = "hw:CARD=DAC,DEV=0", .priority = "60"},
       {}},
      {"only IP and Output, from a PC's editor",
       "tonewell.txt",
       readFixture("player-listing-dummy-card.txt"),
       "IP=DHCP\r\nOutput=plughw:CARD=Dummy,DEV=0\r\n",
       "IP=DHCP\n",
       {.output = "plughw:CARD=Dummy,DEV=0"},
       {}},
      {"the player's name alone",
       "firmware/tonewell.txt",
       readFixture("player-listing-dummy-card.txt"),
       "PlayerName=Kitchen\n",
       "IP=DHCP\n",
       {.playerName = "Kitchen"},
       {}},
      {"saved as Unicode by Notepad",
       "firmware/tonewell.txt",
       readFixture("player-listing-dummy-card.txt"),
       notepadUnicode("IP=192.168.1.20\r\nNetmask=255.255.255.0\r\nBroadcast=192.168.1.255\r\n"
                      "DefaultRoute=192.168.1.1\r\nOutput=Dummy\r\n"),
       kStaticNetworkFile,
       {.output = "hw:CARD=Dummy,DEV=0"},
       {}},
      {"every key",
       "firmware/tonewell.txt",
       readFixture("player-listing-dummy-card.txt"),
       kEveryKey,
       kStaticNetworkFile,
       {.output = "plughw:CARD=Dummy,DEV=0",
        .playerName = "Kitchen",
        .modelName = "Tonewell-Mini",
        .server = "lms:9000",
        .alsaParams = "80:4::1",
        .buffer = "2048:1024",
        .priority = "50",
        .additionalOptions = "-C 5"},
       {}},
      {"a card name that is not there",
       "firmware/tonewell.txt",
       readFixture("player-listing-dummy-card.txt"),
       "IP=192.168.1.20\nNetmask=255.255.255.0\nBroadcast=192.168.1.255\n"
       "DefaultRoute=192.168.1.1\nOutput=DAC\nPriority=60\n",
       "",
       {},
       {"line 5: Output wants a device as squeezelite -l lists it, or its card name (cards listed: Dummy)"}},
      {"a static address without its netmask, broadcast and route",
       "tonewell.txt",
       readFixture("player-listing-dummy-card.txt"),
       "IP=192.168.1.20\r\nPriority=high\r\n",
       "",
       {},
       {"line 2: Priority wants a whole number from 1 to 99",
        "line 1: a static IP wants Netmask, Broadcast, DefaultRoute too"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    // A new sandbox for each case: settings stored by an earlier one would make this a later
    // start, which ignores the answers file.
    Sandbox box;
    box.setListing(c.listing);
    box.write("boot/" + c.where, c.file);
    RunOptions options{.args = {"-d", "/tmp/d.log"},
                       .launcher = "/sandbox/stubs/by-case/silent-console",
                       .writableBinds = {{(box.dir() / "boot").string(), "/boot"}},
                       .timeoutSeconds = 20};
    withoutPlayerCpu(options);
    const RunResult result = box.run(options);
    // A failed ASSERT leaves the whole test function, so the cases after this one do not run.
    ASSERT_FALSE(result.timedOut);
    // Stricter than the 20-second limit above: a run that ends by itself after, say, 17 seconds is
    // not cut off but still fails here.
    EXPECT_LT(result.seconds, 15);

    // These texts are looked for only to be absent, so they must follow the wording the program
    // prints.
    for (const char* question : {kIpPrompt, kDevicePrompt, kServerPrompt, "No key pressed"})
      EXPECT_EQ(result.out.find(question), std::string::npos) << question << "\n" << result.out;
    // An empty networkFile asks for no file at all, which is stricter than asking for an empty
    // one.
    if (c.networkFile.empty())
      EXPECT_FALSE(box.exists("config/network.conf"));
    else
      EXPECT_EQ(box.read("config/network.conf"), c.networkFile);
    if (c.faults.empty())
      EXPECT_EQ(box.read("config/tone.conf"), playerFile(c.player));
    else
      EXPECT_FALSE(box.exists("config/tone.conf"));
    // Checked for used and refused files alike, since the player has to start in both.
    EXPECT_EQ(box.read("stub/squeezelite.args"), playerArgs(c.player));

    // The same file has two spellings: "/boot/firmware/tonewell.txt" as the program sees and
    // prints it, and "boot/firmware/tonewell.txt" as the sandbox reads it.
    const std::string path = "/boot/" + c.where;
    // Collects the console lines this case must print; the branches below add theirs, and the loop
    // at the end looks for each in the output and the journal.
    std::vector<std::string> said = {"Welcome to Tonewell!"};
    const std::string note = "boot/" + c.where + kBootAnswersErrorSuffix;
    if (c.faults.empty()) {
      EXPECT_FALSE(box.exists("boot/" + c.where));
      // The content is compared byte for byte, so the UTF-16 and CRLF files must come through the
      // rename unconverted.
      EXPECT_EQ(box.read("boot/" + c.where + kBootAnswersDoneSuffix), c.file);
      EXPECT_FALSE(box.exists(note));
      said.push_back(kBootAnswersUsed + path);
      said.push_back(kBootAnswersRenamed + path + kBootAnswersDoneSuffix);
      EXPECT_TRUE(box.read("config/last-start")
                      .starts_with("Start=first start, from " + path + "\nPlayer="))
          << box.read("config/last-start");
    } else {
      EXPECT_EQ(box.read("boot/" + c.where), c.file);
      const std::string text = box.read(note);
      for (const std::string& why : c.faults) {
        // Lines of the note are indented by two spaces and end in CRLF, unlike the console lines,
        // which end in a plain newline.
        EXPECT_NE(text.find("  " + why + "\r\n"), std::string::npos) << text;
        said.push_back(kBootAnswersFault + path + ": " + why);
      }
      said.push_back(kBootAnswersDefaults + path + kBootAnswersErrorSuffix);
      // Nothing of the file is used: the network is not touched either.
      EXPECT_EQ(result.out.find("network.conf"), std::string::npos) << result.out;
      EXPECT_TRUE(
          box.read("config/last-start").starts_with("Start=first start, " + path + " refused"))
          << box.read("config/last-start");
    }
    const std::string journal = box.read("stub/journal");
    const std::string log = box.read("tmp/d.log");
    for (const std::string& line : said) {
      // The newline pins the end of the line: a line ending in "tonewell.txt" is not counted where
      // the text goes on with a suffix. Exactly one is wanted, so a line printed twice fails too.
      EXPECT_EQ(occurrences(result.out, line + "\n"), 1u) << line << "\n" << result.out;
      EXPECT_EQ(occurrences(journal, line + "\n"), 1u) << line << "\n" << journal;
      // The debug log is searched only for the lines that tell of use or of a fault, each behind
      // its own prefix, and there more than one would pass.
      if (line.starts_with(kBootAnswersUsed) || line.starts_with(kBootAnswersFault)) {
        EXPECT_NE(log.find(kDebugBootAnswers + line + "\n"), std::string::npos) << log;
      }
    }
  }
}

// A file used after one that was refused takes the earlier note away.
TEST(BootAnswersTest, AMendedFileIsUsedAndTheNoteOfTheRefusedOneRemoved) {
  // Both runs share this sandbox, because the second needs the note the first leaves behind. It
  // still counts as a first start, as a refused file stores no settings.
  Sandbox box;
  box.setListing(readFixture("player-listing-dummy-card.txt"));
  box.write("boot/firmware/tonewell.txt", "IP=DHCP\nOutput=DAC\n");
  RunOptions options{.launcher = "/sandbox/stubs/by-case/silent-console",
                     .writableBinds = {{(box.dir() / "boot").string(), "/boot"}},
                     .timeoutSeconds = 20};
  withoutPlayerCpu(options);
  ASSERT_FALSE(box.run(options).timedOut);
  // Without this check the later one for the note's absence would also pass if no note had ever
  // been written.
  EXPECT_TRUE(box.exists("boot/firmware/tonewell.txt.error"));
  box.write("boot/firmware/tonewell.txt", "IP=DHCP\nOutput=Dummy\n");
  const RunResult result = box.run(options);
  ASSERT_FALSE(result.timedOut);
  EXPECT_FALSE(box.exists("boot/firmware/tonewell.txt.error")) << result.out;
  EXPECT_TRUE(box.exists("boot/firmware/tonewell.txt.done"));
  EXPECT_EQ(box.read("config/tone.conf"), playerFile({.output = "hw:CARD=Dummy,DEV=0"}));
}

// A later start never looks at the boot partition.
TEST(BootAnswersTest, ALaterStartLeavesTheFileAlone) {
  Sandbox box;
  box.prepareLaterStart();
  // A static address, unlike the stored DHCP, and without its netmask: using the file would change
  // network.conf, and refusing it would name the file in the output.
  box.write("boot/firmware/tonewell.txt", "IP=10.0.0.2\n");
  RunOptions options{.writableBinds = {{(box.dir() / "boot").string(), "/boot"}}};
  withoutPlayerCpu(options);
  const RunResult result = box.run(options);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.out.find("tonewell.txt"), std::string::npos) << result.out;
  EXPECT_EQ(box.read("boot/firmware/tonewell.txt"), "IP=10.0.0.2\n");
  EXPECT_EQ(box.read("config/network.conf"), "IP=DHCP\n");
}

// --check-answers reads a file as a first start would, against the player's
// listing, and changes nothing: no settings, no rename, no note.
TEST(BootAnswersTest, CheckAnswersSaysWhatAFirstStartWouldStoreAndTouchesNothing) {
  // The texts in said are searched for one by one, in no order; one that spans several lines also
  // pins that those lines follow each other. The usable case shows Dummy resolved to
  // hw:CARD=Dummy,DEV=0 and the missing ModelName filled in.
  const struct {
    const char* situation;
    std::string file;
    int status;
    std::vector<std::string> said;
  } cases[] = {
      {"usable",
       "IP=DHCP\nOutput=Dummy\nPlayerName=Kitchen\n",
       0,
       {"/boot/firmware/tonewell.txt: a first start would ask nothing and store\n", "  IP=DHCP\n",
        "  Output=hw:CARD=Dummy,DEV=0\n  PlayerName=Kitchen\n  ModelName=Tonewell\n",
        "then rename it /boot/firmware/tonewell.txt.done.", "Nothing was changed.\n"}},
      {"a card that is not there",
       "Output=DAC\n",
       1,
       {std::string(kBootAnswersFault) + "/boot/firmware/tonewell.txt: line 1: Output wants",
        "(cards listed: Dummy)\n", "/boot/firmware/tonewell.txt.error.\n",
        "Nothing was changed.\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    Sandbox box;
    box.setListing(readFixture("player-listing-dummy-card.txt"));
    box.write("boot/firmware/tonewell.txt", c.file);
    // The boot folder is writable here too, so an unchanged folder is owed to the program and not
    // to a read-only mount.
    const RunResult result = box.run({.args = {"--check-answers", "/boot/firmware/tonewell.txt"},
                                      .writableBinds = {{(box.dir() / "boot").string(), "/boot"}}});
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, c.status);
    for (const std::string& text : c.said)
      EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
    EXPECT_EQ(box.read("boot/firmware/tonewell.txt"), c.file);
    EXPECT_FALSE(box.exists("boot/firmware/tonewell.txt.done"));
    EXPECT_FALSE(box.exists("boot/firmware/tonewell.txt.error"));
    EXPECT_FALSE(box.exists("config/network.conf"));
    EXPECT_FALSE(box.exists("config/tone.conf"));
    EXPECT_FALSE(box.exists("config/last-start"));
    // The other tests read the player's arguments from this file, so its absence shows that no
    // player was started.
    EXPECT_FALSE(box.exists("stub/squeezelite.args"));
  }
}

// A path with nothing there is named, and nothing is made in its place.
TEST(BootAnswersTest, CheckAnswersOfAMissingFileSaysSoAndTouchesNothing) {
  Sandbox box;
  box.setListing(readFixture("player-listing-dummy-card.txt"));
  // Leaves the firmware folder in place, so that only the answers file itself is missing.
  box.write("boot/firmware/.keep", "");
  const RunResult result = box.run({.args = {"--check-answers", "/boot/firmware/tonewell.txt"},
                                    .writableBinds = {{(box.dir() / "boot").string(), "/boot"}}});
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 1);
  // The whole output is compared, so any further line, such as a list of settings, would fail.
  EXPECT_EQ(result.out, "/boot/firmware/tonewell.txt: no such file\n");
  EXPECT_FALSE(box.exists("boot/firmware/tonewell.txt"));
  EXPECT_FALSE(box.exists("boot/firmware/tonewell.txt.error"));
  EXPECT_FALSE(box.exists("config/network.conf"));
  EXPECT_FALSE(box.exists("config/tone.conf"));
  EXPECT_FALSE(box.exists("stub/squeezelite.args"));
}
