// SPDX-License-Identifier: MIT
#include "util/debug_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace fs = std::filesystem;

using AppendTest = TempDirTest;
using LogFolderTest = TempDirTest;

TEST_F(AppendTest, CreatesFileWithLineAndLineFeed) {
  appendToFile(dir_ / "new.conf", "IP=DHCP");
  EXPECT_EQ(readFile(dir_ / "new.conf"), "IP=DHCP\n");
}

TEST_F(AppendTest, KeepsExistingContentAndAddsInCallOrder) {
  std::ofstream(dir_ / "log") << "first\n";
  appendToFile(dir_ / "log", "second");
  appendToFile(dir_ / "log", "");
  appendToFile(dir_ / "log", "two\nlines");
  EXPECT_EQ(readFile(dir_ / "log"), "first\nsecond\n\ntwo\nlines\n");
}

TEST_F(AppendTest, MissingDirectoryOrEmptyPathFailsSilently) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  appendToFile(dir_ / "missing" / "log", "line");
  appendToFile("", "line");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(AppendTest, NewLogIsPrivateAndEmptyFileEmptiesIt) {
  const fs::path log = dir_ / "d.log";
  emptyFile(log);
  EXPECT_EQ(fs::status(log).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  appendToFile(log, "line");
  emptyFile(log);
  EXPECT_TRUE(fs::exists(log));
  EXPECT_EQ(readFile(log), "");
}

// The files a log is kept off are never written or emptied, whichever way
// the log's path reaches them; any other name beside them is written.
TEST_F(AppendTest, TheFilesItIsKeptOffAreNeverWritten) {
  fs::create_directory(dir_ / "config");
  fs::create_symlink("config", dir_ / "link");
  const std::vector<std::string> keptOff = {(dir_ / "config" / "tone.conf").string(),
                                            (dir_ / "config" / "network.conf").string()};
  const struct {
    const char* name;
    fs::path log;
    bool written;
  } cases[] = {
      {"the file itself", dir_ / "config" / "tone.conf", false},
      {"the other file", dir_ / "config" / "network.conf", false},
      {"through a link to its folder", dir_ / "link" / "tone.conf", false},
      {"through the folder's dot", dir_ / "config" / "." / "network.conf", false},
      {"another name beside them", dir_ / "config" / "debug.log", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir_ / "config" / "tone.conf") << "Output=hw:0\n";
    std::ofstream(dir_ / "config" / "network.conf") << "IP=DHCP\n";
    fs::remove(dir_ / "config" / "debug.log");
    emptyFile(c.log, keptOff);
    appendToFile(c.log, "line", keptOff);
    debugLog(DebugLog{c.log.string(), true, keptOff}, "another");
    EXPECT_EQ(readFile(dir_ / "config" / "tone.conf"), "Output=hw:0\n");
    EXPECT_EQ(readFile(dir_ / "config" / "network.conf"), "IP=DHCP\n");
    EXPECT_EQ(fs::exists(dir_ / "config" / "debug.log"), c.written);
    if (c.written) {
      EXPECT_EQ(readFile(c.log), "line\nanother\n");
    }
  }
}

// What another account may plant at a log path in a shared folder. Neither
// call may write through it, empty what it names, or wait on it.
TEST_F(AppendTest, NeverWritesThroughWhatAnotherAccountPlanted) {
  const fs::path victim = dir_ / "tone.conf";
  const fs::path log = dir_ / "d.log";
  // A plant returns false where it cannot be made by this account (giving a
  // file away needs root): that case alone is left out, and the run says so.
  const struct {
    const char* name;
    bool (*plant)(const fs::path& log, const fs::path& victim);
  } cases[] = {
      {"symbolic link",
       [](const fs::path& l, const fs::path& v) {
         fs::create_symlink(v, l);
         return true;
       }},
      {"dangling link",
       [](const fs::path& l, const fs::path& v) {
         fs::create_symlink(v.string() + ".new", l);
         return true;
       }},
      {"hard link",
       [](const fs::path& l, const fs::path& v) {
         fs::create_hard_link(v, l);
         return true;
       }},
      {"FIFO", [](const fs::path& l, const fs::path&) { return mkfifo(l.c_str(), 0666) == 0; }},
      {"folder", [](const fs::path& l, const fs::path&) { return fs::create_directory(l); }},
      {"another account's file",
       [](const fs::path& l, const fs::path&) {
         std::ofstream(l) << "theirs\n";
         return geteuid() != 65534 && chown(l.c_str(), 65534, 65534) == 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(log);
    fs::remove(victim.string() + ".new");
    std::ofstream(victim) << "Output=hw:0\n";
    if (!c.plant(log, victim)) {
      if (geteuid() == 0)
        ADD_FAILURE() << "root could not plant it";
      else
        GTEST_LOG_(INFO) << "left out, this account cannot plant it: " << c.name;
      continue;
    }
    emptyFile(log);
    appendToFile(log, "tone_well started with debug option");
    EXPECT_EQ(readFile(victim), "Output=hw:0\n");
    EXPECT_FALSE(fs::exists(victim.string() + ".new"));
    if (fs::is_regular_file(fs::symlink_status(log)) && fs::hard_link_count(log) == 1) {
      EXPECT_EQ(readFile(log), "theirs\n");
    }
  }
}

// Opening a device for writing may act on it (a terminal becomes the
// controlling one, a tape rewinds), so what stands at the path is looked at
// first: anything but a regular file of the caller's with one name is never
// opened at all, not even to be turned away. The folder's open events tell.
TEST_F(AppendTest, NothingButARegularFileIsEverOpened) {
  const fs::path log = dir_ / "d.log";
  const struct {
    const char* name;
    bool (*plant)(const fs::path& log);  // false: cannot be planted here
  } cases[] = {
      {"FIFO with a reader", [](const fs::path& l) { return mkfifo(l.c_str(), 0666) == 0; }},
      {"character device (as /dev/null)",
       [](const fs::path& l) { return mknod(l.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
      {"another account's file",
       [](const fs::path& l) {
         std::ofstream(l) << "theirs\n";
         return geteuid() != 65534 && chown(l.c_str(), 65534, 65534) == 0;
       }},
      {"second name of a file",
       [](const fs::path& l) {
         std::ofstream(l.string() + ".other") << "mine\n";
         fs::create_hard_link(l.string() + ".other", l);
         return true;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(log);
    if (!c.plant(log)) {
      GTEST_LOG_(INFO) << "cannot plant here: " << c.name;
      continue;
    }
    // The FIFO's reader would let an open for writing succeed.
    const int reader = fs::is_fifo(log) ? open(log.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir_.c_str(), IN_OPEN), 0);
    emptyFile(log);
    appendToFile(log, "tone_well started with debug option");
    alignas(inotify_event) char events[4096];
    std::vector<std::string> opened;
    for (ssize_t got = read(watch, events, sizeof events); got > 0;
         got = read(watch, events, sizeof events)) {
      for (char* at = events; at < events + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0)
          opened.emplace_back(event->name);
        at += sizeof(inotify_event) + event->len;
      }
    }
    EXPECT_EQ(opened, std::vector<std::string>{});
    close(watch);
    if (reader >= 0)
      close(reader);
  }
}

// Which paths lead to a folder no other account has a say over. Folders and
// links are made in the test's own folder, some given to another account
// (uid and gid 65534), which needs root.
TEST_F(LogFolderTest, OnlyAWayThatNoOtherAccountControlsIsTaken) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to give folders and links away";
  const auto folder = [this](const char* name, mode_t mode, uid_t uid, gid_t gid) {
    const fs::path path = dir_ / name;
    fs::create_directory(path);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_EQ(chown(path.c_str(), uid, gid), 0);
  };
  folder("own", 0755, 0, 0);
  folder("sticky", 01777, 0, 0);
  folder("open", 0777, 0, 0);
  folder("group", 0775, 0, 65534);
  folder("rootgroup", 0775, 0, 0);
  folder("theirs", 0755, 65534, 65534);
  fs::create_directory(dir_ / "theirs" / "inner");
  fs::create_symlink("own", dir_ / "rootlink");
  fs::create_symlink(dir_ / "rootlink", dir_ / "chain");
  fs::create_symlink("own", dir_ / "theirlink");
  ASSERT_EQ(lchown((dir_ / "theirlink").c_str(), 65534, 65534), 0);
  fs::create_symlink("loop", dir_ / "loop");
  std::ofstream(dir_ / "file") << "x\n";

  const struct {
    std::string path;
    std::optional<std::string> folder;  // the folder reached; nothing: refused
  } cases[] = {
      {"own/d.log", "own"},
      {"sticky/d.log", "sticky"},
      {"rootgroup/d.log", "rootgroup"},
      {"rootlink/d.log", "own"},
      {"chain/d.log", "own"},
      {"own/../own/./d.log", "own"},
      {"open/d.log", std::nullopt},
      {"group/d.log", std::nullopt},
      {"theirs/d.log", std::nullopt},
      {"theirs/inner/d.log", std::nullopt},
      {"theirlink/d.log", std::nullopt},
      {"loop/d.log", std::nullopt},
      {"file/d.log", std::nullopt},
      {"missing/d.log", std::nullopt},
      {"own/", std::nullopt},
      {"own/..", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string name;
    const int fd = openLogFolder((dir_ / c.path).string(), name);
    ASSERT_EQ(fd >= 0, c.folder.has_value());
    if (fd >= 0) {
      struct stat opened {};
      ASSERT_EQ(fstat(fd, &opened), 0);
      struct stat expected {};
      ASSERT_EQ(stat((dir_ / *c.folder).c_str(), &expected), 0);
      EXPECT_EQ(opened.st_ino, expected.st_ino);
      EXPECT_EQ(name, "d.log");
      close(fd);
    }
  }
  std::string name;
  EXPECT_LT(openLogFolder("", name), 0);
}
