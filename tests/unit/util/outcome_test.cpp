// SPDX-License-Identifier: MIT
#include "util/outcome.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "network/private_folder.h"
#include "temp_dir.h"
#include "util/shell.h"
#include "util/whole_file.h"
#include "util/write_all.h"

namespace fs = std::filesystem;

namespace {

class OutcomeTest : public TempDirTest {};

}  // namespace

// What each file and command helper reports when it cannot do its work: the
// text a debug line then carries.
TEST_F(OutcomeTest, AFailedHelperReportsWhy) {
  const struct {
    const char* situation;
    std::function<Outcome(const fs::path& dir)> call;
    const char* reason;  // "" when the helper did its work
  } cases[] = {
      {"settings file in a missing folder",
       [](const fs::path& dir) { return writeWholeFile(dir / "missing" / "tone.conf", "x\n"); },
       "No such file or directory"},
      {"settings file where a folder stands",
       [](const fs::path& dir) {
         fs::create_directory(dir / "tone.conf");
         return writeWholeFile(dir / "tone.conf", "x\n");
       },
       "Is a directory"},
      {"settings file under a file",
       [](const fs::path& dir) {
         std::ofstream(dir / "config") << "a file\n";
         return writeWholeFile(dir / "config" / "tone.conf", "x\n");
       },
       "Not a directory"},
      {"settings file written",
       [](const fs::path& dir) { return writeWholeFile(dir / "tone.conf", "x\n"); }, ""},
      {"private folder in a missing folder",
       [](const fs::path& dir) { return makePrivateFolder(dir / "missing").outcome; },
       "No such file or directory"},
      {"writing to a closed descriptor", [](const fs::path&) { return writeAll(-1, "x"); },
       "Bad file descriptor"},
      {"shell command that succeeds", [](const fs::path&) { return runShell("true"); }, ""},
      {"shell command that fails", [](const fs::path&) { return runShell("exit 3"); },
       "exit status 3"},
      {"shell command not found",
       [](const fs::path&) { return runShell("no-such-command-here 2>/dev/null"); },
       "exit status 127"},
      {"shell killed", [](const fs::path&) { return runShell("kill -KILL $$"); },
       "ended by signal 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    const fs::path dir = dir_ / c.situation;
    fs::create_directory(dir);
    const Outcome outcome = c.call(dir);
    EXPECT_EQ(outcome.done, std::string(c.reason).empty());
    EXPECT_EQ(outcome.reason, c.reason);
  }
}

// A step of several in a row is named only when it failed; the errno stays
// with the outcome, so that a caller can tell a board's refusal (EINVAL) from
// a full disk without parsing the text.
TEST(StepOutcomeTest, AFailedStepIsNamedWithItsReasonAndErrno) {
  const struct {
    const char* situation;
    Outcome outcome;
    const char* text;  // stepText, "" when done
    bool said;
    int error;
  } cases[] = {
      {"a step that went through", asStep("write /etc/resolv.conf", {}, true), "", false, 0},
      {"a write that met a full disk", asStep("write /etc/resolv.conf", failedWith(ENOSPC), true),
       "write /etc/resolv.conf: No space left on device", true, ENOSPC},
      {"a command that failed", failedStep("ifup eth0", "exit status 1"),
       "ifup eth0: exit status 1", false, 0},
      {"a system call that worked", callOutcome(0), "", false, 0},
      {"a system call that failed", callOutcome(::close(-1)), ": Bad file descriptor", false,
       EBADF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    EXPECT_EQ(c.outcome.done, std::string(c.text).empty());
    EXPECT_EQ(c.outcome.done ? "" : stepText(c.outcome), c.text);
    EXPECT_EQ(c.outcome.said, c.said);
    EXPECT_EQ(c.outcome.error, c.error);
  }
}
