// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app/configure.h"
#include "files.h"
#include "sandbox.h"
#include "text.h"

// `tonewell --configure`: the questions on the owner's terminal, the two
// settings files stored, and nothing else touched.

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> snapshot(const Sandbox& box) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(box.dir()))
    files[fs::relative(entry.path(), box.dir()).string()] =
        entry.is_regular_file() ? readFile(entry.path()) : "(folder)";
  return files;
}

// The names whose content differs between two snapshots, or that only one has.
std::vector<std::string> changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
  std::vector<std::string> names;
  for (const auto& [name, content] : after) {
    const auto earlier = before.find(name);
    if (earlier == before.end() || earlier->second != content)
      names.push_back(name);
  }
  for (const auto& [name, content] : before) {
    if (!after.contains(name))
      names.push_back(name + " (removed)");
  }
  return names;
}

}  // namespace

TEST(ConfigureTest, StoresTheTwoFilesAndChangesNothingElse) {
  const struct {
    const char* situation;
    bool earlierFiles;  // a configured appliance, its player running
    std::string input;
    int status;
    std::vector<std::string> changed;
  } cases[] = {
      {"first configuration",
       false,
       "10.0.0.2\n255.0.0.0\n10.255.255.255\n10.0.0.1\n2\n\n\n\n\n\n",
       0,
       {"config/network.conf", "config/tone.conf", "run/tonewell.lock", "stub/player-after"}},
      {"on a running appliance",
       true,
       "DHCP\n1\nlms:9000\n\n\n50\n\n",
       0,
       {"config/tone.conf", "run/tonewell.lock", "stub/player-after"}},
      {"answers that end early",
       true,
       "10.0.0.2\n255.0.0.0\n",
       1,
       {"run/tonewell.lock", "stub/player-after"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    Sandbox box;
    box.setInterrupts(readFixture("proc-interrupts-4cpu-usb.txt"));
    box.setListing(readFixture("player-listing-dummy-card.txt"));
    if (c.earlierFiles)
      box.prepareLaterStart();
    const auto before = snapshot(box);
    // The appliance's player is running beside, as it is when the owner
    // comes in over SSH: --configure leaves it alone.
    const RunResult result =
        box.run({.args = {"--configure"},
                 .input = c.input,
                 .before = "cp /usr/bin/sleep /tmp/squeezelite\n"
                           "/tmp/squeezelite 100 </dev/null >/dev/null 2>&1 &\n",
                 .after = "pgrep -x squeezelite > /stub/player-after\n"});
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    auto after = snapshot(box);
    after.erase("tmp/squeezelite");
    EXPECT_EQ(changed(before, after), c.changed) << result.out;
    EXPECT_FALSE(box.read("stub/player-after").empty()) << "the running player was left alone";
    EXPECT_EQ(result.out.find(kConfigureRestart) != std::string::npos, c.status == 0) << result.out;
  }
}

// A start waiting for its answers on the console holds the start lock:
// --configure beside it asks nothing, stores nothing and says what to do.
TEST(ConfigureTest, IsRefusedBesideARunningStartAndSaysWhatToDo) {
  Sandbox box;
  box.setInterrupts(readFixture("proc-interrupts-4cpu-usb.txt"));
  const RunResult result =
      box.run({.args = {"--configure"},
               .input = "DHCP\n0\n\n\n\n\n\n",
               // The start takes the lock first thing, then waits on its input.
               .before = "(sleep 20 | /sandbox/tonewell >/dev/null 2>&1 &)\nsleep 2\n"});
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 1);
  const std::vector<std::string> lines = splitLines(result.out);
  ASSERT_EQ(lines.size(), 2u) << result.out;
  EXPECT_EQ(lines[0].rfind("Tonewell is already running (process ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], kConfigureBesideAStart);
  EXPECT_FALSE(box.exists("config/network.conf"));
  EXPECT_FALSE(box.exists("config/tone.conf"));
}
