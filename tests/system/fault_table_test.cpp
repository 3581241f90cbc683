// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "appliance/config.h"
#include "player_cpu.h"
#include "sandbox.h"
#include "text.h"

// The fault table: what a start does when its files, its console or the
// system hand it something unusual. Every row must end by itself, well within
// the harness's timeout, without a signal, with its exit status, and leave the
// settings files and /tmp as the manual page's DIAGNOSTICS say. The
// player CPU is made present, so that a row reaches the end of the success
// road unless the fault itself leads off it.
//
// Rows that other files already hold are not repeated here: an empty debug
// path (StartupTest), a player that ends at once (PlayerLaunchTest), two
// players and priorities 0, 100 and abc (PlayerRealtimeTest), the console
// closed before the first answer of either dialogue (NetworkFirstStartTest,
// PlayerFirstStartTest), interrupts with no USB lines or with lines that are
// no number (IrqAffinityTest), a network file with carriage returns or a
// static address that is not dotted (NetworkStaticIpTest).

namespace fs = std::filesystem;

namespace {

// Far above what any row needs (the one-second pause and a few commands),
// far below the harness's timeout: a row that gets near it is hanging.
const double kBoundSeconds = 10;

const char kStaticApplied[] =
    "eth0 192.168.1.20 netmask 255.255.255.0 broadcast 192.168.1.255 up\n";
// The player's main thread at the default priority 45: one step below its
// output thread.
const char kBelowAnOutputThreadAt45[] = " SCHED_RR\n 44\n";
const char kNotRealTime[] = " SCHED_OTHER\n 0\n";

// After tonewell has ended: how the first player is scheduled, as chrt's two
// values, empty when no player runs.
const char kRecordPolicy[] =
    "chrt -p $(pgrep -o squeezelite) 2>/dev/null | cut -d: -f2 > /stub/policy\n";

// Every entry of a per-case folder: a file with its content, a folder, a link
// or anything else as such (a FIFO is never read).
std::map<std::string, std::string> contents(const Sandbox& box, const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(box.dir() / folder)) {
    const std::string name = entry.path().filename().string();
    entries[name] = entry.is_symlink()        ? "(link)"
                    : entry.is_directory()    ? "(folder)"
                    : entry.is_regular_file() ? box.read(folder + "/" + name)
                                              : "(other)";
  }
  return entries;
}

// The settings folder as a start leaves it, without the record of how the
// start went (which every start that can write there leaves).
std::map<std::string, std::string> settingsAfterAStart(const Sandbox& box) {
  std::map<std::string, std::string> entries = contents(box, "config");
  entries.erase("last-start");
  return entries;
}

// A start leaves nothing in /tmp besides the debug log it was given there.
void expectNothingLeftInTmp(const Sandbox& box) {
  std::vector<std::string> left;
  for (const auto& [name, content] : contents(box, "tmp"))
    if (name != "d.log")
      left.push_back(name);
  EXPECT_EQ(left, std::vector<std::string>{});
}

void expectOrderlyEnd(const RunResult& result, int status) {
  ASSERT_FALSE(result.timedOut);
  EXPECT_LT(result.seconds, kBoundSeconds);
  EXPECT_EQ(result.status, status) << result.err;  // 128 and above: a signal
}

RunOptions debugRunWithPlayerCpu(const std::string& input = "") {
  RunOptions options{.args = {"-d", "/tmp/d.log"}, .input = input, .after = kRecordPolicy};
  emulatePlayerCpu(options, true);
  return options;
}

// A stand-in pgrep, bound over the real one, that prints `line` whatever it
// is asked.
void pgrepPrinting(Sandbox& box, RunOptions& options, const std::string& line) {
  box.write("stub/pid-line", line);
  options.binds.push_back({std::string(STUBS_DIR) + "/by-case/pgrep", "/usr/bin/pgrep"});
}

// A PATH that holds the network stand-ins but no player program: the host has
// none in /usr/bin (the appliance tier unpacks its own away from PATH).
void withoutPlayerProgram(Sandbox& box, RunOptions& options) {
  fs::create_directories(box.dir() / "stub/bin");
  for (const char* tool : {"ifconfig", "pkill", "route"})
    fs::create_symlink(std::string("/sandbox/stubs/") + tool, box.dir() / "stub/bin" / tool);
  options.env.push_back({"PATH", "/stub/bin:/usr/sbin:/usr/bin:/sbin:/bin"});
}

void folderInPlaceOf(Sandbox& box, const std::string& relative) {
  fs::remove(box.dir() / relative);
  fs::create_directories(box.dir() / relative / "sub");
}

// A FIFO that nobody writes to, which a plain open for reading waits on for
// ever.
void fifoInPlaceOf(Sandbox& box, const std::string& relative) {
  fs::remove(box.dir() / relative);
  ASSERT_EQ(mkfifo((box.dir() / relative).c_str(), 0644), 0);
}

// The debug lines of a settings file that is there but no regular file.
const std::string kNetworkNotRead = std::string("#loadNetworkCfg# settings not read from ") +
                                    kNetworkSettingsPath + ": not a regular file";
const std::string kPlayerNotRead = std::string("#readConfig# settings not read from ") +
                                   kPlayerSettingsPath + ": not a regular file";

// After the run, /stub/why holds how often the debug log holds `line`.
void countLine(RunOptions& options, const std::string& line) {
  options.after += std::string("grep -cxF '") + line + "' /tmp/d.log > /stub/why\n";
}

// A link of root's to a device that never ends.
void endlessDeviceInPlaceOf(Sandbox& box, const std::string& relative) {
  fs::remove(box.dir() / relative);
  fs::create_symlink("/dev/zero", box.dir() / relative);
}

// The player's arguments when the player file could not be read.
const std::string kNoPlayerSettingsArgs =
    playerArgs({.playerName = "", .modelName = "", .alsaParams = "", .buffer = "", .priority = ""});

// Binds the per-case `folder` read-only at `inside`, over what the sandbox
// bound there before.
void readOnly(Sandbox& box, RunOptions& options, const std::string& folder,
              const std::string& inside) {
  options.binds.push_back({(box.dir() / folder).string(), inside});
}

// The default player file with a later Priority line, which wins; after the
// run, /stub/retries holds how many attempts were retried.
void priorityLine(Sandbox& box, RunOptions& options, const std::string& priority) {
  box.write("config/tone.conf", kDefaultPlayerFile + "Priority=" + priority + "\n");
  options.after += "grep -c 'Retrying' /tmp/d.log > /stub/retries\n";
}

std::string withEveryLineEndedBy(const std::string& text, const std::string& ending) {
  std::string result;
  for (const std::string& line : splitLines(text))
    result += line + ending + "\n";
  return result;
}

struct Expected {
  const char* file;                    // per-case path
  std::optional<std::string> content;  // nothing: absent
};

void expectFile(const Sandbox& box, const Expected& expected) {
  SCOPED_TRACE(expected.file);
  if (!expected.content) {
    EXPECT_FALSE(box.exists(expected.file));
    return;
  }
  EXPECT_EQ(box.read(expected.file), *expected.content);
}

// A later start: both settings files exist (DHCP and the default player file
// unless the row says otherwise), so neither may change. A row names only what
// differs from a start that plays with the default settings, real-time, and
// runs no network command; nothing stands for absent.
struct LaterStartRow {
  const char* situation;
  void (*prepare)(Sandbox&, RunOptions&);
  int status = 0;
  // The stand-in player's arguments; nothing: it never ran.
  std::optional<std::string> playerArgs = kDefaultPlayerArgs;
  // What ifconfig was given; nothing: no network command ran.
  std::optional<std::string> networkApplied;
  // The player's scheduling; nothing: not looked at.
  std::optional<std::string> policy = kBelowAnOutputThreadAt45;
  std::vector<Expected> files;
};

void runLaterStarts(const std::vector<LaterStartRow>& rows) {
  for (const LaterStartRow& row : rows) {
    SCOPED_TRACE(row.situation);
    Sandbox box;
    box.prepareLaterStart();
    RunOptions options = debugRunWithPlayerCpu();
    row.prepare(box, options);
    const auto settings = contents(box, "config");
    const RunResult result = box.run(options);

    expectOrderlyEnd(result, row.status);
    EXPECT_EQ(settingsAfterAStart(box), settings);
    expectNothingLeftInTmp(box);
    expectFile(box, {"stub/squeezelite.args", row.playerArgs});
    expectFile(box, {"stub/ifconfig.args", row.networkApplied});
    if (row.policy) {
      EXPECT_EQ(box.read("stub/policy"), *row.policy);
    }
    for (const Expected& file : row.files)
      expectFile(box, file);
  }
}

}  // namespace

TEST(FaultTableTest, LaterStartWithFoldersOrToolsThatFail) {
  runLaterStarts({
      {.situation = "settings folder read-only",
       .prepare = [](Sandbox& box, RunOptions& o) { readOnly(box, o, "config", kSettingsFolder); }},
      {.situation = "network file is a folder",
       .prepare =
           [](Sandbox& box, RunOptions& o) {
             folderInPlaceOf(box, "config/network.conf");
             countLine(o, kNetworkNotRead);
           },
       .files = {{"stub/why", "1\n"}}},
      {.situation = "player file is a folder",
       .prepare =
           [](Sandbox& box, RunOptions& o) {
             folderInPlaceOf(box, "config/tone.conf");
             countLine(o, kPlayerNotRead);
           },
       .playerArgs = kNoPlayerSettingsArgs,
       .policy = kNotRealTime,
       .files = {{"stub/why", "1\n"}}},
      {.situation = "network file is a FIFO",
       .prepare =
           [](Sandbox& box, RunOptions& o) {
             fifoInPlaceOf(box, "config/network.conf");
             countLine(o, kNetworkNotRead);
           },
       .files = {{"stub/why", "1\n"}}},
      {.situation = "player file is a FIFO",
       .prepare =
           [](Sandbox& box, RunOptions& o) {
             fifoInPlaceOf(box, "config/tone.conf");
             countLine(o, kPlayerNotRead);
           },
       .playerArgs = kNoPlayerSettingsArgs,
       .policy = kNotRealTime,
       .files = {{"stub/why", "1\n"}}},
      {.situation = "network file is a link to /dev/zero",
       .prepare = [](Sandbox& box,
                     RunOptions&) { endlessDeviceInPlaceOf(box, "config/network.conf"); }},
      {.situation = "player file is a link to /dev/zero",
       .prepare = [](Sandbox& box,
                     RunOptions&) { endlessDeviceInPlaceOf(box, "config/tone.conf"); },
       .playerArgs = kNoPlayerSettingsArgs,
       .policy = kNotRealTime},
      // Only the static address needs /tmp; the interrupts and the player
      // do not depend on it.
      {.situation = "/tmp read-only",
       .prepare =
           [](Sandbox& box, RunOptions& o) {
             box.write("config/network.conf", kStaticNetworkFile);
             box.write("interrupts", " 11:  0  IO-APIC  ehci_hcd:usb3\n");
             box.write("irq/11/smp_affinity", "f\n");
             o.args = {"-d", "/stub/d.log"};
             o.after += "grep -c 'Cannot set static ip' /stub/d.log > /stub/refused\n";
             o.after +=
                 "grep -cx '#setStaticIP --> script not written: Read-only file system' "
                 "/stub/d.log > /stub/why\n";
             readOnly(box, o, "tmp", "/tmp");
           },
       .files = {{"resolv.conf", "nameserver 198.51.100.1\n"},
                 {"irq/11/smp_affinity", "4\n"},
                 {"stub/refused", "1\n"},
                 {"stub/why", "1\n"}}},
      // The address is set, the name server cannot be: its write is logged
      // as the failed step, and the file keeps its text.
      {.situation = "/etc/resolv.conf read-only",
       .prepare =
           [](Sandbox& box, RunOptions& o) {
             box.write("config/network.conf", kStaticNetworkFile);
             o.after +=
                 "grep -cx '#setStaticIP --> failed step: write /etc/resolv.conf: Read-only file "
                 "system' /tmp/d.log > /stub/why\n";
             readOnly(box, o, "resolv.conf", "/etc/resolv.conf");
           },
       .networkApplied = kStaticApplied,
       .files = {{"resolv.conf", "nameserver 198.51.100.1\n"}, {"stub/why", "1\n"}}},
      {.situation = "debug log in a missing folder",
       .prepare =
           [](Sandbox&, RunOptions& o) {
             o.args = {"-d", "/tmp/missing/d.log"};
           }},
      {.situation = "debug log on a read-only file system",
       .prepare = [](Sandbox&, RunOptions& o) { o.args = {"--debug=/usr/d.log"}; }},
      {.situation = "debug log path is a folder",
       .prepare =
           [](Sandbox&, RunOptions& o) {
             o.args = {"-d", "/tmp"};
           }},
      {.situation = "squeezelite not on PATH",
       .prepare = withoutPlayerProgram,
       .status = 1,
       .playerArgs = std::nullopt,
       .policy = ""},
      {.situation = "interrupt without affinity file, entry without number, no final line feed",
       .prepare =
           [](Sandbox& box, RunOptions&) {
             box.write("interrupts",
                       " 99:  0  IO-APIC  ehci_hcd:usb1\n  : 0 xhci_hcd\n"
                       " 11:  0  IO-APIC  ehci_hcd:usb3");
             box.write("irq/11/smp_affinity", "f\n");
           },
       .files = {{"irq/11/smp_affinity", "4\n"}}},
  });
}

TEST(FaultTableTest, LaterStartWithValuesThatAreOdd) {
  runLaterStarts({
      {.situation = "priority 2147483648 (no conversion: not tried)",
       .prepare = [](Sandbox& box, RunOptions& o) { priorityLine(box, o, "2147483648"); },
       .playerArgs = playerArgs({.priority = "2147483648"}),
       .policy = kNotRealTime,
       .files = {{"stub/retries", "0\n"}}},
      {.situation = "priority -5 (refused: every attempt made)",
       .prepare = [](Sandbox& box, RunOptions& o) { priorityLine(box, o, "-5"); },
       .playerArgs = playerArgs({.priority = "-5"}),
       .policy = kNotRealTime,
       .files = {{"stub/retries", "5\n"}}},
      {.situation = "pid line of letters",
       .prepare = [](Sandbox& box, RunOptions& o) { pgrepPrinting(box, o, "squeezelite\n"); },
       .status = 1,
       .policy = std::nullopt,
       .files = {{"stub/affinity.calls", std::nullopt}}},
      {.situation = "pid line 0",
       .prepare = [](Sandbox& box, RunOptions& o) { pgrepPrinting(box, o, "0\n"); },
       .status = 1,
       .policy = std::nullopt,
       .files = {{"stub/affinity.calls", std::nullopt}}},
      {.situation = "pid line -5",
       .prepare = [](Sandbox& box, RunOptions& o) { pgrepPrinting(box, o, "-5\n"); },
       .status = 1,
       .policy = std::nullopt,
       .files = {{"stub/affinity.calls", std::nullopt}}},
      {.situation = "pid line out of range",
       .prepare = [](Sandbox& box, RunOptions& o) { pgrepPrinting(box, o, "2147483648\n"); },
       .status = 1,
       .policy = std::nullopt,
       .files = {{"stub/affinity.calls", std::nullopt}}},
      {.situation = "network file with CRLF",
       .prepare = [](Sandbox& box,
                     RunOptions&) { box.write("config/network.conf", "IP=DHCP\r\n"); }},
      {.situation = "network file with trailing blanks",
       .prepare =
           [](Sandbox& box, RunOptions&) {
             box.write("config/network.conf", withEveryLineEndedBy(kStaticNetworkFile, " "));
           }},
      {.situation = "network file with a BOM",
       .prepare =
           [](Sandbox& box, RunOptions&) {
             box.write("config/network.conf", std::string("\xEF\xBB\xBF") + kStaticNetworkFile);
           },
       .networkApplied = kStaticApplied,
       .files = {{"resolv.conf", "nameserver 192.168.1.1\n"}}},
      {.situation = "player file with CRLF",
       .prepare =
           [](Sandbox& box, RunOptions&) {
             box.write("config/tone.conf", withEveryLineEndedBy(kDefaultPlayerFile, "\r"));
           },
       .playerArgs = playerArgs({.output = "\r",
                                 .playerName = "Tonewell\r",
                                 .modelName = "Tonewell\r",
                                 .server = "\r",
                                 .alsaParams = "40:4::0\r",
                                 .buffer = "4096:3072\r",
                                 .priority = "45\r"})},
      {.situation = "player file with trailing blanks",
       .prepare =
           [](Sandbox& box, RunOptions&) {
             box.write("config/tone.conf", withEveryLineEndedBy(kDefaultPlayerFile, " "));
           },
       .playerArgs = playerArgs({.output = " ", .server = " "})},
      {.situation = "player file with a BOM",
       .prepare =
           [](Sandbox& box, RunOptions&) {
             box.write("config/tone.conf", std::string("\xEF\xBB\xBF") + kDefaultPlayerFile);
           }},
  });
}

// A first start whose answers cannot be stored still starts the player with
// them; with no file written, the next start asks again, and the debug log
// says which file could not be stored and why.
TEST(FaultTableTest, FirstStartWithASettingsFolderThatCannotBeWritten) {
  const struct {
    const char* situation;
    void (*prepare)(Sandbox&, RunOptions&);
    std::string found;   // the settings folder afterwards, as find lists it
    const char* reason;  // why neither settings file could be stored
  } rows[] = {
      {"settings folder missing",
       [](Sandbox& box, RunOptions& o) {
         fs::create_directories(box.dir() / "empty");
         readOnly(box, o, "empty", fs::path(kSettingsFolder).parent_path());
       },
       "", "No such file or directory"},
      {"settings folder read-only",
       [](Sandbox& box, RunOptions& o) { readOnly(box, o, "config", kSettingsFolder); },
       kSettingsFolder + std::string("\n"), "Read-only file system"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.situation);
    Sandbox box;
    box.setListing(readFixture("player-listing-dummy-card.txt"));
    RunOptions options = debugRunWithPlayerCpu("DHCP\n1\n\n\n\n60\n\n");
    // A folder right under /etc cannot be made missing without hiding /etc.
    if (fs::path(kSettingsFolder).parent_path() == "/etc" && row.found.empty()) {
      GTEST_LOG_(INFO) << "left out, the folder's parent is /etc: " << row.situation;
      continue;
    }
    options.after += "find " + std::string(kSettingsFolder) + " > /stub/tonewell.find\n";
    row.prepare(box, options);
    const RunResult result = box.run(options);

    expectOrderlyEnd(result, 0);
    EXPECT_NE(result.out.find("Select one output device"), std::string::npos) << result.out;
    EXPECT_EQ(box.read("stub/tonewell.find"), row.found);
    EXPECT_EQ(contents(box, "config"), (std::map<std::string, std::string>{}));
    expectNothingLeftInTmp(box);
    EXPECT_EQ(box.read("stub/squeezelite.args"),
              playerArgs({.output = "hw:CARD=Dummy,DEV=0", .priority = "60"}));
    EXPECT_EQ(box.read("stub/policy"), " SCHED_RR\n 59\n");
    const std::vector<std::string> log = box.lines("tmp/d.log");
    for (const std::string& line : {"#networkSetup# settings not stored in " +
                                        std::string(kNetworkSettingsPath) + ": " + row.reason,
                                    "#firstSetup# settings not stored in " +
                                        std::string(kPlayerSettingsPath) + ": " + row.reason})
      EXPECT_EQ(std::count(log.begin(), log.end(), line), 1) << line;
  }
}

// The console ends after some answers of the network dialogue: nothing more is
// asked, nothing is stored (so the next start asks again), and the start goes
// on.
TEST(FaultTableTest, ConsoleClosedDuringTheNetworkDialogue) {
  const char* const answers[] = {"192.168.1.20", "255.255.255.0", "192.168.1.255"};
  for (size_t given = 1; given <= 3; ++given) {
    for (const char* ending : {"\n", ""}) {  // the last answer with or without its line feed
      std::string input;
      for (size_t i = 0; i < given; ++i)
        input += answers[i] + std::string(i + 1 < given ? "\n" : ending);
      SCOPED_TRACE(std::to_string(given) +
                   " answers, final line feed: " + (*ending ? "yes" : "no"));
      Sandbox box;
      box.write("config/tone.conf", kDefaultPlayerFile);
      const RunResult result = box.run(debugRunWithPlayerCpu(input));

      expectOrderlyEnd(result, 0);
      EXPECT_FALSE(box.exists("config/network.conf"));
      EXPECT_EQ(box.read("config/tone.conf"), kDefaultPlayerFile);
      // The prompt that found the console closed is the last one.
      EXPECT_EQ(occurrences(result.out, "Enter the"), given + 1) << result.out;
      EXPECT_FALSE(box.exists("stub/ifconfig.args"));  // an incomplete static address
      EXPECT_EQ(box.read("stub/squeezelite.args"), kDefaultPlayerArgs);
      expectNothingLeftInTmp(box);
    }
  }
}

// The console ends during the player dialogue: every answer given is used for
// this start, the questions left count as empty answers, and the player
// starts; nothing is stored, so the next start asks again.
TEST(FaultTableTest, ConsoleClosedDuringThePlayerDialogue) {
  const struct {
    const char* situation;
    const char* input;
    std::string playerArgs;
    size_t wrongInputs;
  } rows[] = {
      {"after the device", "2\n", playerArgs({.output = "plughw:CARD=Dummy,DEV=0"}), 0},
      {"after the server", "2\n192.168.1.20:3483\n",
       playerArgs({.output = "plughw:CARD=Dummy,DEV=0", .server = "192.168.1.20:3483"}), 0},
      {"after the ALSA parameters", "0\n\n80:4::1\n", playerArgs({.alsaParams = "80:4::1"}), 0},
      {"after the buffer sizes", "0\n\n\n2048:1024\n", playerArgs({.buffer = "2048:1024"}), 0},
      {"after the priority, without its line feed", "0\n\n\n\n60", playerArgs({.priority = "60"}),
       0},
      {"after a device number out of range", "3\n", kDefaultPlayerArgs, 1},
      {"after letters for the device, without a line feed", "two", kDefaultPlayerArgs, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.situation);
    Sandbox box;
    box.write("config/network.conf", "IP=DHCP\n");
    box.setListing(readFixture("player-listing-dummy-card.txt"));
    const RunResult result = box.run(debugRunWithPlayerCpu(row.input));

    expectOrderlyEnd(result, 0);
    EXPECT_FALSE(box.exists("config/tone.conf"));
    EXPECT_EQ(box.read("config/network.conf"), "IP=DHCP\n");
    EXPECT_EQ(box.read("stub/squeezelite.args"), row.playerArgs);
    EXPECT_EQ(occurrences(result.out, "You have entered wrong input"), row.wrongInputs)
        << result.out;
    expectNothingLeftInTmp(box);
  }
}

// A start killed between writing a settings file and giving it its name
// leaves the new copy under a hidden name beside it; the next start removes
// such copies and nothing else.
TEST(FaultTableTest, CopiesLeftByAKilledWriteAreRemovedByTheNextStart) {
  Sandbox box;
  box.prepareLaterStart();
  const std::vector<std::string> leftovers = {".network.conf.Ab12Cd", ".network.conf.x9Y8z7",
                                              ".tone.conf.QWERTY"};
  for (const std::string& name : leftovers)
    box.write("config/" + name, "IP=10.0.0.2\n");
  box.write("config/.tone.conf.bak", "owner's\n");
  box.write("config/tone.conf.Ab12Cd", "owner's\n");
  fs::create_directory(box.dir() / "config/.tone.conf.Folder");
  auto expected = contents(box, "config");
  for (const std::string& name : leftovers)
    expected.erase(name);

  const RunResult result = box.run(debugRunWithPlayerCpu());
  expectOrderlyEnd(result, 0);
  EXPECT_EQ(settingsAfterAStart(box), expected);
  EXPECT_EQ(box.read("stub/squeezelite.args"), kDefaultPlayerArgs);
}

// Tonewell killed (SIGKILL, as by a power cut) while a dialogue waits for an
// answer, after some answers: no settings file, no temporary file.
TEST(FaultTableTest, KilledDuringADialogueStoresNothing) {
  const struct {
    const char* situation;
    bool networkFileFirst;  // the network file exists, so the player dialogue runs
    const char* answers;
    const char* waitFor;
  } rows[] = {
      {"network, at the first question", false, "", "Enter the IP address"},
      {"network, at the default route", false, "192.168.1.20 255.255.255.0 192.168.1.255\n",
       "Enter the default route:"},
      {"player, at the device", true, "", "Select one output device"},
      {"player, at the priority", true, "1\n\n\n\n", "Write squeezelite process priority"},
      {"player, at the last question", true, "1\n\n\n\n50\n", "additional squeezelite options"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.situation);
    Sandbox box;
    if (row.networkFileFirst)
      box.write("config/network.conf", "IP=DHCP\n");
    box.setListing(readFixture("player-listing-dummy-card.txt"));
    box.write("stub/answers", row.answers);
    box.write("stub/wait-for", row.waitFor);
    const auto before = contents(box, "config");
    // Types the answers on a console that stays open, waits until the prompt
    // named in /stub/wait-for is shown, then kills tonewell.
    const RunResult result = box.run({.launcher = "/sandbox/stubs/by-case/kill-at-prompt"});

    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 128 + SIGKILL);
    EXPECT_NE(box.read("stub/console.out").find(row.waitFor), std::string::npos);
    EXPECT_EQ(contents(box, "config"), before);
  }
}
