// SPDX-License-Identifier: MIT
#include "app/boot_answers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The two cards differ on purpose: Audio has a direct hw: entry, while Dac has only sysdefault:
// and front:. So Output=Audio resolves to hw:CARD=Audio,DEV=0, and Output=Dac falls back to the
// first entry of its card, sysdefault:CARD=Dac.
const std::vector<std::string> kUsbDac = {
    "  hw:CARD=Audio,DEV=0            - QEMU USB Audio, USB Audio - Direct hardware device",
    "  plughw:CARD=Audio,DEV=0        - QEMU USB Audio, USB Audio - Hardware device with "
    "conversions",
    "  sysdefault:CARD=Dac            - USB DAC, USB Audio - Default Audio Device",
    "  front:CARD=Dac,DEV=0           - USB DAC, USB Audio - Front output",
};

// readBootAnswers takes a function that yields the device lines, whereas parseBootAnswers takes
// the lines themselves.
std::vector<std::string> listed() {
  return kUsbDac;
}

}  // namespace

// One fault anywhere discards the whole file: in the row with IP=DHCP and Priority=high, the valid
// IP is not given either. Lines are counted from 1 in the fault texts.
TEST(BootAnswersTest, EachValueIsCheckedByTheConsolesRuleAndAnyFaultGivesNoAnswer) {
  const struct {
    const char* name;
    std::string text;
    // An empty value is not the same for each key: Server= is given as "" and so counts as
    // answered, while Netmask= is left out and is still to be asked. Device names appear here
    // already resolved against the listing.
    GivenAnswers given;
    std::vector<std::string> faults;
  } cases[] = {
      {"a whole static first start, with comments and blank lines",
       "# network\nIP=192.168.1.20\nNetmask=255.255.255.0\n\n  # broadcast too\n"
       "Broadcast=192.168.1.255\nDefaultRoute=192.168.1.1\nOutput=hw:CARD=Audio,DEV=0\n"
       "Server=lms:9000\nAlsaParams=80:4::1\nBuffer=2048:1024\nPriority=60\n"
       "AdditionalOptions=-C 5\n",
       {{"IP", "192.168.1.20"},
        {"Netmask", "255.255.255.0"},
        {"Broadcast", "192.168.1.255"},
        {"DefaultRoute", "192.168.1.1"},
        {"Output", "hw:CARD=Audio,DEV=0"},
        {"Server", "lms:9000"},
        {"AlsaParams", "80:4::1"},
        {"Buffer", "2048:1024"},
        {"Priority", "60"},
        {"AdditionalOptions", "-C 5"}},
       {}},
      {"a part: the rest is asked",
       "IP=DHCP\nPriority=70\n",
       {{"IP", "DHCP"}, {"Priority", "70"}},
       {}},
      {"written on Windows: byte order mark, CR LF, blanks",
       "\xef\xbb\xbfIP = DHCP \r\nOutput=Audio\r\n",
       {{"IP", "DHCP"}, {"Output", "hw:CARD=Audio,DEV=0"}},
       {}},
      {"a card name without a direct hardware device takes its first",
       "Output=Dac\n",
       {{"Output", "sysdefault:CARD=Dac"}},
       {}},
      {"empty values: player defaults, network asked",
       "Netmask=\nServer=\nPriority=\nOutput=\n",
       {{"Server", ""}, {"Priority", ""}, {"Output", ""}},
       {}},
      {"an empty file", "", {}, {}},
      {"a refused value",
       "IP=DHCP\nPriority=high\n",
       {},
       {"line 2: Priority wants a whole number from 1 to 99"}},
      {"a shell command as the server",
       "Server=1.2.3.4;reboot\n",
       {},
       {"line 1: Server wants an address or host name, optionally with :port, or nothing to "
        "autodiscover"}},
      {"an address with a typo",
       "IP=192.168.1,20\n",
       {},
       {"line 1: IP wants DHCP or an address such as 192.168.1.20"}},
      {"a device not listed",
       "Output=hw:CARD=Other,DEV=0\n",
       {},
       {"line 1: Output wants a device as squeezelite -l lists it, or its card name"}},
      {"a part of a card name",
       "Output=Aud\n",
       {},
       {"line 1: Output wants a device as squeezelite -l lists it, or its card name"}},
      {"an unknown key, a line without =, a key twice",
       "ip=DHCP\nPlayerName=Kitchen\nDHCP\nPriority=50\nPriority=60\n",
       {},
       {"line 1: ip is not a first-start answer", "line 2: PlayerName is not a first-start answer",
        "line 3: no Key=value", "line 5: Priority given twice"}},
      {"static settings beside DHCP",
       "Netmask=255.255.255.0\nIP=DHCP\n",
       {},
       {"line 1: Netmask with IP=DHCP"}},
      {"control characters in a key never reach the console",
       "\x1b[2J=1\n",
       {},
       {"line 1: ?[2J is not a first-start answer"}},
  };
  for (const auto& c : cases) {
    // All rows share the two expectations below, so the row's name is what tells a failure apart.
    SCOPED_TRACE(c.name);
    const BootAnswers answers = parseBootAnswers(c.text, kUsbDac);
    EXPECT_EQ(answers.given, c.given);
    EXPECT_EQ(answers.faults, c.faults);
  }
}

class BootFileTest : public TempDirTest {};

// The steps build on one another: boot.txt stays valid from its creation to the end, and only
// firmware.txt, the first path in the list, changes. A first file that is present but refused ends
// the search with a fault; its place is not taken by the valid boot.txt.
TEST_F(BootFileTest, TheFirstFileFoundIsReadOnlyWhenItIsAPrivateRegularFile) {
  const std::string firmware = (dir_ / "firmware.txt").string();
  const std::string boot = (dir_ / "boot.txt").string();
  // With neither file there the result is empty, which differs from a file that was found and
  // refused: that one gives a result with faults.
  EXPECT_FALSE(readBootAnswers(listed, {firmware, boot}));

  std::ofstream(boot) << "IP=DHCP\n";
  std::optional<BootFile> found = readBootAnswers(listed, {firmware, boot});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, boot);
  EXPECT_EQ(found->answers.given, (GivenAnswers{{"IP", "DHCP"}}));

  // Both files now exist and both are acceptable, so only the order of the list decides.
  std::ofstream(firmware) << "Priority=50\n";
  found = readBootAnswers(listed, {firmware, boot});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, firmware);

  // chmod sets the mode exactly, whereas the mode of a newly created file is cut down by the
  // umask. The content is still the Priority=50 accepted a moment ago, so the mode alone causes
  // the refusal.
  chmod(firmware.c_str(), 0666);
  found = readBootAnswers(listed, {firmware, boot});
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->answers.given.empty());
  EXPECT_EQ(found->answers.faults, (std::vector<std::string>{"another account may write it"}));

  fs::remove(firmware);
  // The link leads to boot.txt, which was read without a fault when named directly, so the refusal
  // is due to the link itself. Only the number of faults is checked here, not the wording.
  fs::create_symlink(boot, firmware);
  found = readBootAnswers(listed, {firmware, boot});
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->answers.given.empty());
  EXPECT_EQ(found->answers.faults.size(), 1u);

  // This removes the link and not its target. Without it the stream below would write through the
  // link into boot.txt.
  fs::remove(firmware);
  // One byte over the limit. The text is a single line starting with #, a comment to the parser,
  // so the length is the only thing to object to.
  std::ofstream(firmware) << std::string(kMaxBootAnswersBytes + 1, '#');
  found = readBootAnswers(listed, {firmware, boot});
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->answers.given.empty());
  EXPECT_EQ(found->answers.faults, (std::vector<std::string>{"longer than 65536 bytes"}));
}

TEST_F(BootFileTest, AFileWhoseAnswersAreStoredIsRenamedSoThatItIsReadOnce) {
  const std::string path = (dir_ / "tonewell.txt").string();
  std::ofstream(path) << "IP=DHCP\n";
  // A default DebugLog is switched off, so the call writes no log.
  retireBootAnswers(path, DebugLog());
  EXPECT_FALSE(fs::exists(path));
  // The suffix goes after the whole name, giving tonewell.txt.done. The old path is then free, and
  // the read below finds nothing to apply a second time.
  EXPECT_TRUE(fs::exists(path + ".done"));
  EXPECT_FALSE(readBootAnswers(listed, {path}));
}
