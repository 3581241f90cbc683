// SPDX-License-Identifier: MIT
#include "appliance/player_account.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

namespace {

// A stream that hands out `size` bytes of 'a' and then `tail`, holding no
// more than one buffer of either.
class LongLineBuffer : public std::streambuf {
 public:
  LongLineBuffer(size_t size, std::string tail) : left_(size), tail_(std::move(tail)) {}

 protected:
  // The stream calls this when its buffer is used up. Five megabytes (5 * 1024 * 1024) take 1280
  // refills of 4096 bytes, then the tail follows once, then the end.
  int_type underflow() override {
    if (left_ > 0) {
      const size_t n = std::min(left_, sizeof chunk_);
      std::fill(chunk_, chunk_ + n, 'a');
      left_ -= n;
      setg(chunk_, chunk_, chunk_ + n);
      // to_int_type() keeps a character from being mistaken for the end of the stream.
      return traits_type::to_int_type(chunk_[0]);
    }
    // Without the flag the tail would be handed out again at each refill, and the input would
    // never end.
    if (!tailGiven_ && !tail_.empty()) {
      tailGiven_ = true;
      // The stream reads straight from tail_, so the string must stay unchanged while it is read.
      setg(tail_.data(), tail_.data(), tail_.data() + tail_.size());
      return traits_type::to_int_type(tail_[0]);
    }
    return traits_type::eof();
  }

 private:
  size_t left_;
  std::string tail_;
  bool tailGiven_ = false;
  char chunk_[4096];
};

}  // namespace

TEST(PlayerAccountTest, TheLibrarysAnswerIsUsedOnlyWhenItCannotMeanRoot) {
  // The highest 32-bit id, 4294967295, which stands for "no change" in calls that set ids. Here it
  // is also the uid of an account that could not be determined.
  constexpr uid_t kNone = static_cast<uid_t>(-1);
  const struct {
    const char* what;
    bool entry;  // the library gave an entry with these ids
    uid_t entryUid;
    gid_t entryGid;
    int error;
    bool namedInPasswd;
    uid_t uid;  // the account's, as judged
    std::string unusable;
  } cases[] = {
      {"an ordinary system account", true, 107, 29, 0, false, 107, ""},
      {"no entry, no line of the name: root's player", false, 0, 0, 0, false, 0, ""},
      {"no entry, yet a line of the name", false, 0, 0, 0, true, kNone, kUnreadableEntry},
      {"the lookup failed", false, 0, 0, EIO, false, kNone,
       std::string(kLookupFailed) + "Input/output error"},
      {"user id 0", true, 0, 29, 0, false, 0, "user id 0"},
      {"group id 0", true, 107, 0, 0, false, 107, "group id 0"},
      {"the user id that means no change", true, kNone, 29, 0, false, kNone, "user id 4294967295"},
      {"the group id that means no change", true, 107, kNone, 0, false, 107, "group id 4294967295"},
      {"a ten-digit id below it", true, 4000000000U, 29, 0, false, 4000000000U, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LibraryAnswer answer;
    answer.error = c.error;
    if (c.entry)
      answer.entry = PlayerAccount{"squeezelite", c.entryUid, c.entryGid, {c.entryGid, 997}};
    const AccountLookup lookup = judgeAccount(answer, c.namedInPasswd);
    EXPECT_EQ(lookup.account.uid, c.uid);
    EXPECT_EQ(lookup.usable.done, c.unusable.empty());
    EXPECT_EQ(lookup.usable.reason, c.unusable);
    // An entry with user id 0 is unusable and keeps its own name; only the row with no entry, no
    // line and no error becomes root.
    EXPECT_EQ(lookup.account.name, lookup.usable.done && c.uid == 0 ? "root" : "squeezelite");
    if (c.entry && c.unusable.empty()) {
      EXPECT_EQ(lookup.account.groups, (std::vector<gid_t>{c.entryGid, 997}));
    }
  }
}

// A broken line still counts as naming the account, so ids and missing fields do not matter. A
// leading blank or "+" is passed over, and the name must then be followed by a colon or the end of
// the line.
TEST(PlayerAccountTest, ALineNamesTheAccountByItsFirstFieldAlone) {
  const struct {
    const char* what;
    std::string text;
    bool names;
  } cases[] = {
      {"the account's line", "root:x:0:0::/:/bin/sh\nsqueezelite:x:107:29::/:/bin/false\n", true},
      {"an id that is no number", "squeezelite:x:1O7:29::/nonexistent:/bin/false\n", true},
      {"a line cut short", "squeezelite:x:107\n", true},
      {"the name and a colon", "squeezelite:\n", true},
      {"a leading blank", " squeezelite:x:107:29::/:/bin/false\n", true},
      {"a compatibility line", "+squeezelite::::::\n", true},
      {"a carriage return", "squeezelite:x:107:29::/:/bin/false\r\n", true},
      {"no line feed at the end", "root:x:0:0::/:/bin/sh\nsqueezelite:x:107", true},
      {"a longer name", "squeezelite-x:x:1000:1000::/home/x:/bin/sh\n", false},
      {"a shorter name", "squeeze:x:1000:1000::/home/x:/bin/sh\n", false},
      {"the name in another field", "x:squeezelite:1000:1000::/:/bin/sh\n", false},
      {"the name alone", "squeezelite\n", true},
      {"a compatibility line alone, at the end", "root:x:0:0::/:/bin/sh\n+squeezelite", true},
      {"the name and more without a colon", "squeezelite x\n", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(c.text);
    EXPECT_EQ(namesAccount(in, "squeezelite"), c.names);
  }
}

TEST(PlayerAccountTest, ALongLineIsSkippedWithoutBeingKept) {
  // Five megabytes of one line, then the account's: found, through a stream
  // that never holds more than a few kilobytes.
  LongLineBuffer longLine(5 * 1024 * 1024, "\nsqueezelite:x:107:29::/:/bin/false\n");
  std::istream in(&longLine);
  EXPECT_TRUE(namesAccount(in, "squeezelite"));
  // Without a line feed in front, this tail continues the same line, so the first field is the
  // whole run of 'a'.
  LongLineBuffer longName(5 * 1024 * 1024, ":x:107:29::/:/bin/false\n");
  std::istream other(&longName);
  EXPECT_FALSE(namesAccount(other, "squeezelite"));
}

TEST(PlayerAccountTest, RootIsTheAccountOfUidZero) {
  EXPECT_TRUE(isRoot(rootAccount()));
  EXPECT_EQ(rootAccount().name, "root");
  // A named account with ids other than 0 must not pass for root.
  EXPECT_FALSE(isRoot(PlayerAccount{"squeezelite", 107, 29, {29}}));
}
