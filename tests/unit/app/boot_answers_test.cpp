// SPDX-License-Identifier: MIT
#include "app/boot_answers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Pins how the text of a boot answers file becomes either a full set of answers or a list of
// faults, never both, and how the file itself is found, refused and retired. The parser tests pass
// text and a device list straight to parseBootAnswers and compare the outcome with whole(), which
// fills in the defaults. The file tests go through readBootAnswers with real files in the test's
// folder, where each step builds on the files left by the one before.
const std::vector<std::string> kUsbDac = {
    "  hw:CARD=Audio,DEV=0            - QEMU USB Audio, USB Audio - Direct hardware device",
    "  plughw:CARD=Audio,DEV=0        - QEMU USB Audio, USB Audio - Hardware device with "
    "conversions",
    "  sysdefault:CARD=Dac            - USB DAC, USB Audio - Default Audio Device",
    "  front:CARD=Dac,DEV=0           - USB DAC, USB Audio - Front output",
};

// readBootAnswers is handed a function to call for the device list rather than the list itself.
std::vector<std::string> listed() {
  return kUsbDac;
}

}  // namespace

// What a file that gives only `given` answers: every player key it leaves
// out as an empty answer (the default), and DHCP unless it gives an address.
GivenAnswers whole(GivenAnswers given) {
  // try_emplace leaves a key that is already there, so the case's own value wins: {"Priority",
  // "70"} stays 70 and the other seven keys become empty.
  for (const char* key : {"Output", "PlayerName", "ModelName", "Server", "AlsaParams", "Buffer",
                          "Priority", "AdditionalOptions"})
    given.try_emplace(key, "");
  // Netmask, Broadcast and DefaultRoute are not filled in: with DHCP they are absent from the
  // answers, even when the file holds an empty "Netmask=". The smallest accepted result thus has
  // nine entries.
  given.try_emplace("IP", "DHCP");
  return given;
}

// `latin1` as UTF-16 with its byte order mark, each character one unit.
std::string utf16(const std::string& latin1, bool littleEndian) {
  std::string text = littleEndian ? "\xff\xfe" : "\xfe\xff";
  // Latin-1 values equal the first 256 code points, so a zero byte beside each character is
  // enough: 'O' becomes 4f 00 little-endian and 00 4f big-endian. The pair is added as a
  // std::string because a C string would end at the zero.
  for (const char c : latin1)
    text += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
  return text;
}

TEST(BootAnswersTest, EachValueIsCheckedByTheConsolesRuleAndAnyFaultGivesNoAnswer) {
  const struct {
    const char* name;
    // A std::string, since the UTF-16 texts hold zero bytes that would cut a plain C string short.
    std::string text;
    // Empty means refused: even an empty file is accepted with nine entries.
    GivenAnswers given;
    // Compared whole, so the order and the exact wording of the messages are fixed here too.
    std::vector<std::string> faults;
  } cases[] = {
      {"a whole static first start, with comments and blank lines",
       "# network\nIP=192.168.1.20\nNetmask=255.255.255.0\n\n  # broadcast too\n"
       "Broadcast=192.168.1.255\nDefaultRoute=192.168.1.1\nOutput=hw:CARD=Audio,DEV=0\n"
       "PlayerName=Kitchen\nModelName=Tonewell-2\n"
       "Server=lms:9000\nAlsaParams=80:4::1\nBuffer=2048:1024\nPriority=60\n"
       "AdditionalOptions=-C 5\n",
       {{"IP", "192.168.1.20"},
        {"Netmask", "255.255.255.0"},
        {"Broadcast", "192.168.1.255"},
        {"DefaultRoute", "192.168.1.1"},
        {"Output", "hw:CARD=Audio,DEV=0"},
        {"PlayerName", "Kitchen"},
        {"ModelName", "Tonewell-2"},
        {"Server", "lms:9000"},
        {"AlsaParams", "80:4::1"},
        {"Buffer", "2048:1024"},
        {"Priority", "60"},
        {"AdditionalOptions", "-C 5"}},
       {}},
      {"a part: the rest takes its default",
       "IP=DHCP\nPriority=70\n",
       whole({{"Priority", "70"}}),
       {}},
      {"no address: DHCP", "PlayerName=Kitchen\n", whole({{"PlayerName", "Kitchen"}}), {}},
      {"written on Windows: byte order mark, CR LF, blanks",
       "\xef\xbb\xbfIP = DHCP \r\nOutput=Audio\r\n",
       whole({{"Output", "hw:CARD=Audio,DEV=0"}}),
       {}},
      {"saved as Unicode by Notepad: UTF-16 little-endian with its mark",
       utf16("Output=Dac\r\n", true),
       whole({{"Output", "sysdefault:CARD=Dac"}}),
       {}},
      {"UTF-16 big-endian with its mark",
       utf16("Priority=50", false),
       whole({{"Priority", "50"}}),
       {}},
      {"UTF-16 beyond ASCII is refused by the rules, not misread",
       utf16("PlayerName=K\xfc"
             "che",
             true),
       {},
       {"line 1: PlayerName wants one word of letters, digits, -, _ and . such as Kitchen, at "
        "most 64"}},
      {"a card name without a direct hardware device takes its first",
       "Output=Dac\n",
       whole({{"Output", "sysdefault:CARD=Dac"}}),
       {}},
      {"empty values: the defaults, and DHCP",
       "Netmask=\nServer=\nPriority=\nOutput=\nIP=\n",
       whole({}),
       {}},
      {"an empty file", "", whole({}), {}},
      {"a refused value",
       "IP=DHCP\nPriority=high\n",
       {},
       {"line 2: Priority wants a whole number from 1 to 99"}},
      {"a name the shell would split or run",
       "PlayerName=Living room\nModelName=$(reboot)\n",
       {},
       {"line 1: PlayerName wants one word of letters, digits, -, _ and . such as Kitchen, at "
        "most 64",
        "line 2: ModelName wants one word of letters, digits, -, _ and . such as Tonewell, at "
        "most 64"}},
      {"a shell command as the server",
       "Server=1.2.3.4;reboot\n",
       {},
       {"line 1: Server wants an address or host name, optionally with :port, or nothing to "
        "autodiscover"}},
      {"an address with a typo",
       "IP=192.168.1,20\n",
       {},
       {"line 1: IP wants DHCP or an address such as 192.168.1.20"}},
      {"a static address alone",
       "Output=Dac\nIP=192.168.1.20\nNetmask=255.255.255.0\n",
       {},
       {"line 2: a static IP wants Broadcast, DefaultRoute too"}},
      {"a static address whose parts cannot work together",
       "IP=192.168.1.20\nNetmask=255.255.255.0\nBroadcast=192.168.1.255\nDefaultRoute=10.0.0.1\n",
       {},
       {"line 4: 10.0.0.1 is outside the network of 192.168.1.20/24"}},
      {"a netmask with gaps",
       "IP=192.168.1.20\nNetmask=255.0.255.0\nBroadcast=192.168.1.255\nDefaultRoute=192.168.1.1\n",
       {},
       {"line 2: 255.0.255.0 is no netmask: its one bits are not all leading, as in 255.255.255.0"}},
      {"an address some tools read as octal",
       "IP=192.168.001.010\nNetmask=255.255.255.0\nBroadcast=192.168.1.255\nDefaultRoute=192.168.1.1\n",
       {},
       {"line 1: IP wants DHCP or an address such as 192.168.1.20"}},
      {"a device not listed",
       "Output=hw:CARD=Other,DEV=0\n",
       {},
       {"line 1: Output wants a device as squeezelite -l lists it, or its card name (cards listed: Audio Dac)"}},
      {"a card that is not there",
       "IP=DHCP\nOutput=DAC\n",
       {},
       {"line 2: Output wants a device as squeezelite -l lists it, or its card name (cards listed: Audio Dac)"}},
      {"a part of a card name",
       "Output=Aud\n",
       {},
       {"line 1: Output wants a device as squeezelite -l lists it, or its card name (cards listed: Audio Dac)"}},
      {"an unknown key, a line without =, a key twice",
       "ip=DHCP\nPlayerName=Kitchen\nDHCP\nPriority=50\nPriority=60\n",
       {},
       {"line 1: ip is not a first-start answer", "line 3: no Key=value",
        "line 5: Priority given twice"}},
      {"static settings beside DHCP",
       "Netmask=255.255.255.0\nIP=DHCP\n",
       {},
       {"line 1: Netmask without a static IP"}},
      {"static settings without an address",
       "DefaultRoute=192.168.1.1\n",
       {},
       {"line 1: DefaultRoute without a static IP"}},
      {"control characters in a key never reach the console",
       "\x1b[2J=1\n",
       {},
       {"line 1: ?[2J is not a first-start answer"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In this list Audio has a hw: line, so "Output=Audio" gives hw:CARD=Audio,DEV=0. Dac has none
    // and takes its first line, sysdefault:CARD=Dac. Names match by case, which is why "DAC" is
    // refused.
    const BootAnswers answers = parseBootAnswers(c.text, kUsbDac);
    EXPECT_EQ(answers.given, c.given);
    EXPECT_EQ(answers.faults, c.faults);
  }
}

TEST(BootAnswersTest, TheNoteBesideARefusedFileNamesEachLineInWindowsLines) {
  // The faults are written by hand, so the note is tested apart from the parser.
  const BootFile file{"/boot/firmware/tonewell.txt",
                      {{}, {"line 2: Priority wants a whole number from 1 to 99", "line 4: x"}}};
  const std::string note = bootAnswersNoteText(file);
  EXPECT_TRUE(note.starts_with("Tonewell could not use /boot/firmware/tonewell.txt"));
  EXPECT_NE(note.find("  line 2: Priority wants a whole number from 1 to 99\r\n"),
            std::string::npos);
  EXPECT_NE(note.find("  line 4: x\r\n"), std::string::npos);
  // Every line ends as a PC's editor writes it.
  size_t feeds = 0;
  // A note that begins as checked above has no line feed at index 0, so at - 1 stays in range.
  for (size_t at = note.find('\n'); at != std::string::npos; at = note.find('\n', at + 1)) {
    ++feeds;
    EXPECT_EQ(note[at - 1], '\r') << at;
  }
  // Without a count, a note with no line feed at all would pass the loop. The two faults make two
  // lines, so there must be at least one more.
  EXPECT_GT(feeds, 2u);
}

// The template the package installs names every key, each with a value its
// rule takes; as it comes, all commented, it is a first start with DHCP and
// every default.
TEST(BootAnswersTest, TheTemplateGivesEveryKeyWithAValueItsRuleTakes) {
  std::ifstream in(PACKAGING_DIR "/tonewell.txt.example");
  // Stops here because an unreadable template would give empty text, which parses to the same
  // defaults and would pass.
  ASSERT_TRUE(in);
  // The parentheses around the first argument keep this from being read as a function declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The template's own Output example has to match this list.
  const std::vector<std::string> dac = {"  hw:CARD=DAC,DEV=0  - USB DAC, USB Audio"};
  EXPECT_EQ(parseBootAnswers(text, dac).given, whole({}));

  // Each commented example line taken, the static address rather than DHCP.
  std::istringstream lines(text);
  std::string line, examples;
  while (std::getline(lines, line)) {
    // A capital right after '#' marks an example, while prose has a blank there. "#IP=DHCP" is
    // left out because a second IP would be a fault. The cast is needed as isupper is undefined
    // for negative values.
    if (line.size() > 1 && line[0] == '#' && std::isupper(static_cast<unsigned char>(line[1])) &&
        line.find('=') != std::string::npos && line != "#IP=DHCP")
      examples += line.substr(1) + "\n";
  }
  const BootAnswers answers = parseBootAnswers(examples, dac);
  EXPECT_EQ(answers.faults, std::vector<std::string>{}) << examples;
  // The nine keys of a DHCP start plus Netmask, Broadcast and DefaultRoute.
  EXPECT_EQ(answers.given.size(), 12u) << examples;
}

class BootFileTest : public TempDirTest {};

TEST_F(BootFileTest, TheFirstFileFoundIsReadOnlyWhenItIsAPrivateRegularFile) {
  const std::string firmware = (dir_ / "firmware.txt").string();
  const std::string boot = (dir_ / "boot.txt").string();
  // No file at all gives an empty optional, unlike a refused file, which gives a BootFile with
  // faults.
  EXPECT_FALSE(readBootAnswers(listed, {firmware, boot}));

  std::ofstream(boot) << "IP=DHCP\n";
  std::optional<BootFile> found = readBootAnswers(listed, {firmware, boot});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, boot);
  EXPECT_EQ(found->answers.given, whole({}));

  // Both files exist now, and the earlier path in the list wins.
  std::ofstream(firmware) << "Priority=50\n";
  found = readBootAnswers(listed, {firmware, boot});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, firmware);

  // The text is still valid, so only the mode can cause the refusal. boot.txt stays usable
  // throughout, so the empty answers here and below also show that a refused first file does not
  // fall through to the second.
  chmod(firmware.c_str(), 0666);
  found = readBootAnswers(listed, {firmware, boot});
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->answers.given.empty());
  EXPECT_EQ(found->answers.faults, (std::vector<std::string>{"another account may write it"}));

  fs::remove(firmware);
  // The target was accepted under its own name above, so it is the link that is refused.
  fs::create_symlink(boot, firmware);
  found = readBootAnswers(listed, {firmware, boot});
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->answers.given.empty());
  EXPECT_EQ(found->answers.faults.size(), 1u);

  // Removes the link, not its target; otherwise the next write would go through it into boot.txt.
  fs::remove(firmware);
  // One byte over the limit, in a single comment line that would give no other fault.
  std::ofstream(firmware) << std::string(kMaxBootAnswersBytes + 1, '#');
  found = readBootAnswers(listed, {firmware, boot});
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->answers.given.empty());
  EXPECT_EQ(found->answers.faults, (std::vector<std::string>{"longer than 65536 bytes"}));
}

TEST_F(BootFileTest, AFileWhoseAnswersAreStoredIsRenamedSoThatItIsReadOnce) {
  const std::string path = (dir_ / "tonewell.txt").string();
  std::ofstream(path) << "IP=DHCP\n";
  // A note left from an earlier refusal must go as well, or it would seem to speak of the file
  // just stored.
  std::ofstream(path + ".error") << "from an earlier file\r\n";
  retireBootAnswers(path, DebugLog());
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(path + ".error"));
  EXPECT_TRUE(fs::exists(path + ".done"));
  // The ".done" name is not among the paths searched, so the next look finds nothing.
  EXPECT_FALSE(readBootAnswers(listed, {path}));
}
