// SPDX-License-Identifier: MIT
#include "app/start_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using StartLockTest = TempDirTest;

// A child process that takes the lock at `path`, says so on a pipe and waits
// for the pipe's other end to close. Returns its pid; `release` closes that
// end.
pid_t childHolding(const std::string& path, int& release) {
  int taken[2], held[2];
  if (pipe(taken) != 0 || pipe(held) != 0)
    return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(taken[0]);
    close(held[1]);
    const char state = takeStartLock(path).state == LockState::taken ? 't' : 'n';
    (void)!write(taken[1], &state, 1);
    char byte;
    (void)!read(held[0], &byte, 1);
    _exit(0);
  }
  close(taken[1]);
  close(held[0]);
  char state = 0;
  (void)!read(taken[0], &state, 1);
  close(taken[0]);
  release = held[1];
  return state == 't' ? child : -1;
}

}  // namespace

// One start holds the lock; another is told who holds it, and gets it once
// the holder has ended, however it ended.
TEST_F(StartLockTest, ASecondRunIsToldTheHolderUntilItEnds) {
  const std::string path = (dir_ / "tonewell.lock").string();
  int release = -1;
  const pid_t holder = childHolding(path, release);
  ASSERT_GT(holder, 0);
  const StartLock busy = takeStartLock(path);
  EXPECT_EQ(busy.state, LockState::busy);
  EXPECT_EQ(busy.holder, holder);
  EXPECT_EQ(startRunningLine(busy.holder), "Tonewell is already running (process " +
                                               std::to_string(holder) + "): nothing was changed.");

  close(release);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  // Taken in a child again, so that this test process holds no lock.
  const pid_t next = childHolding(path, release);
  EXPECT_GT(next, 0);
  close(release);
  (void)waitpid(next, &status, 0);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(StartRunningLineTest, AHolderOutsideThisPidNamespaceIsNotNamed) {
  EXPECT_EQ(startRunningLine(0), "Tonewell is already running: nothing was changed.");
}

// Where no private file of the caller's can be had, there is no lock to take:
// the start is not refused for it, and nothing at the path is followed or
// changed.
TEST_F(StartLockTest, NoLockWhereTheFileIsNotAPrivateOneOfTheCallers) {
  const fs::path path = dir_ / "tonewell.lock";
  const fs::path target = dir_ / "target";
  const struct {
    const char* name;
    void (*plant)(const fs::path& path, const fs::path& target);
  } cases[] = {
      {"link", [](const fs::path& p, const fs::path& t) { fs::create_symlink(t, p); }},
      {"folder", [](const fs::path& p, const fs::path&) { fs::create_directory(p); }},
      {"file others may write",
       [](const fs::path& p, const fs::path&) {
         std::ofstream(p) << "";
         fs::permissions(p, fs::perms::all);
       }},
      {"missing folder",
       [](const fs::path& p, const fs::path&) { fs::remove_all(p.parent_path() / "none"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(path);
    c.plant(path, target);
    const std::string at = std::string(c.name) == "missing folder"
                               ? (dir_ / "none" / "tonewell.lock").string()
                               : path.string();
    const StartLock lock = takeStartLock(at);
    EXPECT_EQ(lock.state, LockState::unavailable);
    EXPECT_FALSE(lock.outcome.done);
    EXPECT_NE(lock.outcome.reason, "");
    EXPECT_FALSE(fs::exists(target));
  }
}
