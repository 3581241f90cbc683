// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "app/usage.h"
#include "files.h"
#include "player_cpu.h"
#include "sandbox.h"

// The commands an owner types on a running appliance: help, version and the
// check of the tuning. They answer and change nothing.

namespace {

namespace fs = std::filesystem;

// Every file under the sandbox's folder with its content: the settings, the
// debug log, /tmp, the stand-ins' records and the interrupt files.
std::map<std::string, std::string> snapshot(const Sandbox& box) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(box.dir())) {
    const std::string name = fs::relative(entry.path(), box.dir()).string();
    files[name] = entry.is_regular_file() ? readFile(entry.path()) : "(folder)";
  }
  return files;
}

// The whitespace-separated fields of the report's row that starts with `what`
// and `id`; empty when there is none.
std::vector<std::string> row(const std::string& report, const std::string& what,
                             const std::string& id) {
  for (const std::string& line : splitLines(report)) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;)
      fields.push_back(word);
    if (fields.size() >= 2 && fields[0] == what && fields[1] == id)
      return fields;
  }
  return {};
}

}  // namespace

TEST(OwnerCommandsTest, HelpVersionAndCheckTouchNothing) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;  // the whole output, or for the check its last line
  } cases[] = {
      {{"--help"}, 0, usageText()},
      {{"-h"}, 0, usageText()},
      {{"-d", "/tmp/d.log", "--help"}, 0, usageText()},
      {{"--version"}, 0, versionText()},
      {{"-V"}, 0, versionText()},
      {{"--debug=/tmp/d.log", "-V"}, 0, versionText()},
      {{"--check"},
       1,
       "Tuning differs: IRQ 11 on CPUs 0-3, not 2 only; IRQ 24 on CPUs 0-3, not 2 only; IRQ 25 "
       "on CPUs 0-3, not 2 only; IRQ 26 on CPUs 0-3, not 2 only; IRQ 27 on CPUs 0-3, not 2 "
       "only; IRQ 28 on CPUs 0-3, not 2 only; no squeezelite process owned by squeezelite.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    Sandbox box;
    box.prepareLaterStart();
    box.setInterrupts(readFixture("proc-interrupts-4cpu-usb.txt"));
    box.write("tmp/d.log", "from an earlier run\n");
    const auto before = snapshot(box);

    const RunResult result = box.run({.args = c.args});
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, "");
    if (c.args.back() == "--check")
      EXPECT_EQ(splitLines(result.out).back() + "\n", c.out) << result.out;
    else
      EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(snapshot(box), before);
  }
}

// After a start on a machine with the player CPU, the check agrees with what
// /proc and chrt say; once an interrupt is moved away, it names it.
TEST(OwnerCommandsTest, CheckAgreesWithAStartAndNamesAnInterruptMoved) {
  Sandbox box;
  box.prepareLaterStart();
  box.setInterrupts(readFixture("proc-interrupts-4cpu-usb.txt"));
  RunOptions options{.after =
                         "/sandbox/tonewell --check > /stub/tuned; echo $? > /stub/tuned.status\n"
                         "echo f > /proc/irq/24/smp_affinity\n"
                         "/sandbox/tonewell --check > /stub/moved; echo $? > /stub/moved.status\n" +
                         std::string(kRecordPlayerThreads),
                     .binds = {{THREADED_PLAYER, "/sandbox/stubs/squeezelite"}}};
  emulatePlayerCpu(options, true);
  const RunResult result = box.run(options);
  ASSERT_FALSE(result.timedOut);
  ASSERT_EQ(result.status, 0) << result.err;

  const std::string tuned = box.read("stub/tuned");
  EXPECT_EQ(box.read("stub/tuned.status"), "0\n") << tuned;
  for (const char* irq : {"11", "24", "25", "26", "27", "28"}) {
    SCOPED_TRACE(irq);
    const std::vector<std::string> fields = row(tuned, "irq", irq);
    ASSERT_GE(fields.size(), 8u) << tuned;
    EXPECT_EQ(fields[2], "2");
    EXPECT_EQ(fields[3], "4");
    EXPECT_EQ(fields[6], "-");
    // The stand-in table's counts stand still: nothing fires in the window.
    EXPECT_EQ(fields[7], "idle");
  }
  const std::string policies = box.read("stub/policy");
  const std::vector<std::string> threads = box.lines("stub/threads");
  ASSERT_EQ(threads.size(), 4u);
  EXPECT_EQ(row(tuned, "thread", box.lines("stub/player").at(0)).at(8), "squeezelite");
  for (const std::string& thread : threads) {
    SCOPED_TRACE(thread);
    const std::vector<std::string> fields = row(tuned, "thread", thread);
    ASSERT_GE(fields.size(), 8u) << tuned;
    EXPECT_EQ(fields[2], "3");
    EXPECT_EQ(fields[3], "8");
    const std::string chrt = "pid " + thread + "'s current scheduling policy: SCHED_" + fields[4] +
                             "\npid " + thread + "'s current scheduling priority: " + fields[5];
    EXPECT_NE(policies.find(chrt), std::string::npos) << policies;
    EXPECT_EQ(fields[6], "squeezelite");  // the player account
    EXPECT_EQ(fields[7], "ok");
  }
  EXPECT_EQ(row(tuned, "settings", "-").at(7), "present");
  EXPECT_EQ(splitLines(tuned).back(),
            "Tuning in place: 6 USB interrupts on CPU 2 only, 4 player threads on CPU 3 only "
            "and real-time.");

  const std::string moved = box.read("stub/moved");
  EXPECT_EQ(box.read("stub/moved.status"), "1\n") << moved;
  EXPECT_EQ(row(moved, "irq", "24").at(3) + "\n", box.read("irq/24/smp_affinity"));
  EXPECT_EQ(row(moved, "irq", "24").at(7), "differs");
  EXPECT_EQ(row(moved, "irq", "25").at(7), "idle");
  EXPECT_EQ(splitLines(moved).back(), "Tuning differs: IRQ 24 on CPUs 0-3, not 2 only.");
}

// A command line a start does not understand (a mistyped --check, an option
// that does not exist, a word) is refused with the usage: nothing is touched,
// the debug log named on the line included.
TEST(OwnerCommandsTest, ALineThatIsNotUnderstoodIsRefusedAndTouchesNothing) {
  const struct {
    std::vector<std::string> args;
    const char* diagnostic;
  } cases[] = {
      {{"-c"}, "invalid option"},
      {{"--chek"}, "unrecognized option"},
      {{"-x"}, "invalid option"},
      {{"--verbose"}, "unrecognized option"},
      {{"-d"}, "requires an argument"},
      {{"--debug"}, "requires an argument"},
      {{"check"}, ""},
      {{"stray", "-d", "/tmp/d.log", "word"}, ""},
      // The debug option's next word is its path; one that begins with "-"
      // is an option typed after a forgotten path, never a log's name.
      {{"--debug", "--check"}, "requires a path, not the option '--check'"},
      {{"-d", "-V"}, "requires a path, not the option '-V'"},
      {{"-d", "--help"}, "requires a path, not the option '--help'"},
      {{"-d", "/tmp/d.log", "--debug", "-"}, "requires a path, not the option '-'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    Sandbox box;
    box.prepareLaterStart();
    box.setInterrupts(readFixture("proc-interrupts-4cpu-usb.txt"));
    box.write("tmp/d.log", "from an earlier run\n");
    const auto before = snapshot(box);

    // Run from /tmp, where a log named after the option would land.
    const RunResult result = box.run({.args = c.args, .before = "cd /tmp"});
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.diagnostic), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(refusedText()), std::string::npos) << result.err;
    EXPECT_EQ(snapshot(box), before);
  }
}

// A start on a running appliance, where the player account's player already
// plays (root's on a machine without the account), says so in one line and
// changes nothing: no interrupt, network, settings file, debug log or second
// player. The player keeps running. A process of another account named like
// the player does not count: it cannot keep a boot from setting the
// appliance up.
TEST(OwnerCommandsTest, AStartBesideRootsRunningPlayerChangesNothing) {
  const std::string asPlayer = "setpriv --reuid=" + std::to_string(kSandboxPlayerUid) +
                               " --regid=" + std::to_string(kSandboxAudioGid) + " --clear-groups ";
  const struct {
    const char* situation;
    std::string startPlayer;  // shell text run before tonewell, as root
    AccountFiles accounts;
    bool refused;
  } cases[] = {
      {"the player account's player", asPlayer + "/stub/own/squeezelite 1000 >/dev/null 2>&1 &",
       AccountFiles::withPlayer, true},
      {"root's player, no player account", "/stub/own/squeezelite 1000 >/dev/null 2>&1 &",
       AccountFiles::withoutPlayer, true},
      {"root's process named squeezelite beside the player account",
       "/stub/own/squeezelite 1000 >/dev/null 2>&1 &", AccountFiles::withPlayer, false},
      {"another account's process named squeezelite",
       "setpriv --reuid=65534 --regid=65534 --clear-groups /stub/own/squeezelite 1000 "
       ">/dev/null 2>&1 &",
       AccountFiles::withPlayer, false},
      {"the account's process named squeezelite-x",
       asPlayer + "/stub/own/squeezelite-x 1000 >/dev/null 2>&1 &", AccountFiles::withPlayer,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    Sandbox box;
    box.write("config/network.conf", kStaticNetworkFile);
    box.write("config/tone.conf", kDefaultPlayerFile);
    box.setInterrupts(readFixture("proc-interrupts-4cpu-usb.txt"));
    box.write("tmp/d.log", "from an earlier run\n");
    fs::create_directories(box.dir() / "stub/own");
    for (const char* name : {"squeezelite", "squeezelite-x"})
      fs::copy_file("/bin/sleep", box.dir() / "stub/own" / name);
    const auto before = snapshot(box);

    RunOptions options{.args = {"-d", "/tmp/d.log"},
                       // The process counts once it bears its name, after its exec.
                       .before =
                           c.startPlayer +
                           "running=$!; echo $running\n"
                           "until grep -q squeezelite /proc/$running/comm; do sleep 0.05; done\n",
                       .after = "kill -0 $running && echo still running\n",
                       .accounts = c.accounts};
    emulatePlayerCpu(options, true);
    const RunResult result = box.run(options);
    ASSERT_FALSE(result.timedOut);
    const std::string running = result.out.substr(0, result.out.find('\n'));
    if (c.refused) {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, running + "\nSqueezelite is already running (process " + running +
                                "): nothing was changed.\nstill running\n");
      // The start's lock in /run is the one file it makes before it looks.
      auto after = snapshot(box);
      EXPECT_EQ(after.erase("run/tonewell.lock"), 1u);
      EXPECT_EQ(after, before);
    } else {
      EXPECT_EQ(result.status, 0) << result.out << result.err;
      EXPECT_NE(result.out.find("Squeezelite started!"), std::string::npos);
      EXPECT_EQ(box.read("stub/squeezelite.args"), kDefaultPlayerArgs);
      EXPECT_EQ(box.read("irq/24/smp_affinity"), "4\n");
    }
  }
}
