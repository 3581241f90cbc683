// SPDX-License-Identifier: MIT
#include "app/args.h"

#include <getopt.h>
#include <gtest/gtest.h>

#include "app/usage.h"
#include "app/version.h"
#include "appliance/config.h"
#include "temp_dir.h"

namespace {

class ReadCommandLineTest : public TempDirTest {
 protected:
  // Runs the parser afresh over `words` (the program's name is added), with
  // "LOG" standing for a debug log in the test's folder that holds a line.
  RunMode parse(std::vector<std::string> words) {
    const std::string log = (dir_ / "d.log").string();
    std::ofstream(log) << "earlier run\n";
    std::vector<std::string> storage = {"tonewell"};
    for (const std::string& word : words)
      storage.push_back(word == "LOG" ? log : word);
    std::vector<char*> argv;
    for (std::string& word : storage)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    optind = 0;  // getopt starts over
    debugLogs_.clear();
    request_ = OwnerRequest{};
    return readCommandLine(static_cast<int>(storage.size()), argv.data(), log_, debugLogs_,
                           &request_);
  }
  std::string log() const { return readFile(dir_ / "d.log"); }

  struct ModeCase {
    std::vector<std::string> words;
    RunMode mode;
  };
  // Each line gives its mode, switches no debug log on, names no log file
  // and leaves the one that is there as it was.
  void expectModesWithoutDebugLog(const std::vector<ModeCase>& cases) {
    for (const ModeCase& c : cases) {
      SCOPED_TRACE(c.words[0] + (c.words.size() > 1 ? " " + c.words[1] : ""));
      log_ = DebugLog{};
      EXPECT_EQ(parse(c.words), c.mode);
      EXPECT_FALSE(log_.on);
      EXPECT_TRUE(debugLogs_.empty());
      EXPECT_EQ(log(), "earlier run\n");
    }
  }

  DebugLog log_;
  std::vector<std::string> debugLogs_;
  OwnerRequest request_;
};

}  // namespace

TEST_F(ReadCommandLineTest, QuestionsAreAnsweredWithoutTouchingTheDebugLog) {
  const std::vector<ModeCase> cases = {
      {{"--help"}, RunMode::help},
      {{"-h"}, RunMode::help},
      {{"--he"}, RunMode::help},
      {{"--version"}, RunMode::version},
      {{"-V"}, RunMode::version},
      {{"--check"}, RunMode::check},
      {{"-d", "LOG", "--help"}, RunMode::help},
      {{"--debug=LOG", "-V"}, RunMode::version},
      {{"-d", "LOG", "--check"}, RunMode::check},
      {{"--check", "--version", "-h"}, RunMode::help},
      {{"--check", "-V"}, RunMode::version},
      {{"--check", "--bogus"}, RunMode::check},
  };
  expectModesWithoutDebugLog(cases);
}

// Parsing touches no file: the logs are emptied by emptyDebugLogs, once the
// start knows it goes on.
TEST_F(ReadCommandLineTest, StartTakesTheDebugLogsAndTheLastReceivesTheLines) {
  EXPECT_EQ(parse({"-d", "first.log", "--debug", "LOG"}), RunMode::start);
  EXPECT_TRUE(log_.on);
  EXPECT_EQ(log_.path, (dir_ / "d.log").string());
  EXPECT_EQ(debugLogs_, (std::vector<std::string>{"first.log", (dir_ / "d.log").string()}));
  EXPECT_EQ(log(), "earlier run\n");
  emptyDebugLogs({(dir_ / "d.log").string()});
  EXPECT_EQ(log(), "");

  log_ = DebugLog{};
  EXPECT_EQ(parse({}), RunMode::start);
  EXPECT_FALSE(log_.on);
  EXPECT_TRUE(debugLogs_.empty());
}

// Anything a start does not understand starts nothing: a mistyped --check
// would otherwise take the network over.
TEST_F(ReadCommandLineTest, ALineThatIsNotUnderstoodStartsNothing) {
  const std::vector<std::vector<std::string>> lines = {
      {"-c"},
      {"--chek"},
      {"--checks"},
      {"-x"},
      {"--verbose"},
      {"-d"},
      {"--debug"},
      {"check"},
      {"-d", "LOG", "word"},
      {"-x", "-d", "LOG"},
      // A debug option whose path is missing takes no option word for it.
      {"--debug", "--check"},
      {"-d", "-V"},
      {"-d", "--help"},
      {"--deb", "-d"},
      {"-d", "-"},
      {"-d", "LOG", "-d", "--check"},
  };
  for (const auto& words : lines) {
    SCOPED_TRACE(words[0] + (words.size() > 1 ? " " + words[1] : ""));
    log_ = DebugLog{};
    EXPECT_EQ(parse(words), RunMode::refused);
    EXPECT_FALSE(log_.on);
    EXPECT_TRUE(debugLogs_.empty());
    EXPECT_EQ(log(), "earlier run\n");
  }
}

// Joined to the option, a path may begin with "-": nothing else can be
// meant by it.
TEST_F(ReadCommandLineTest, AJoinedDebugPathMayBeginWithADash) {
  for (const char* word : {"--debug=-x.log", "-d-x.log", "--deb=-x.log"}) {
    SCOPED_TRACE(word);
    log_ = DebugLog{};
    EXPECT_EQ(parse({word}), RunMode::start);
    EXPECT_TRUE(log_.on);
    EXPECT_EQ(log_.path, "-x.log");
    EXPECT_EQ(debugLogs_, std::vector<std::string>{"-x.log"});
  }
}

TEST(DebugPathRefusedTextTest, NamesTheWordShownWithoutControls) {
  EXPECT_EQ(debugPathRefusedText("tonewell", "--check"),
            "tonewell: option '--debug' requires a path, not the option '--check'\n");
  EXPECT_EQ(debugPathRefusedText("tonewell", "-\x1b[2J\xe2\x80\xae"),
            "tonewell: option '--debug' requires a path, not the option '-?[2J?'\n");
}

TEST(UsageTest, HelpNamesEveryOptionAndWhatAStartChanges) {
  const std::string usage = usageText();
  for (const char* part :
       {"Usage: tonewell", "--debug PATH", "--configure", "--check", "--help", "--version",
        "/run/tonewell.log", "CPU 2", "CPU 3", "eth0", "udhcpc", "/etc/resolv.conf",
        kNetworkSettingsPath, kPlayerSettingsPath, "squeezelite"}) {
    SCOPED_TRACE(part);
    EXPECT_NE(usage.find(part), std::string::npos);
  }
  EXPECT_EQ(refusedText(), usage.substr(0, usage.find("\n\n") + 1) +
                               "Nothing was changed. See tonewell --help.\n");
  EXPECT_EQ(versionText(), std::string("tonewell ") + kTonewellVersion + "\n");
  EXPECT_NE(std::string(kTonewellVersion).find('.'), std::string::npos);
}

// --configure only asks and stores: it takes no debug log, and a word or an
// unknown option beside it starts nothing; a question option still wins.
TEST_F(ReadCommandLineTest, ConfigureTakesNothingElseAndTheQuestionsWin) {
  const std::vector<ModeCase> cases = {
      {{"--configure"}, RunMode::configure},
      {{"--conf"}, RunMode::configure},
      {{"--configure", "--configure"}, RunMode::configure},
      {{"--configure", "-d", "LOG"}, RunMode::refused},
      {{"--debug=LOG", "--configure"}, RunMode::refused},
      {{"--configure", "now"}, RunMode::refused},
      {{"--configure", "player", "network"}, RunMode::refused},
      {{"--configure", "Player"}, RunMode::refused},
      {{"player", "--configure", "-d", "LOG"}, RunMode::refused},
      {{"--check-answers"}, RunMode::refused},
      {{"--check-answers", "a.txt", "b.txt"}, RunMode::refused},
      {{"--check-answers", "a.txt", "--configure"}, RunMode::refused},
      {{"--check-answers=a.txt", "-d", "LOG"}, RunMode::refused},
      {{"--configure", "-x"}, RunMode::refused},
      {{"--c"}, RunMode::refused},
      {{"-C"}, RunMode::refused},
      {{"--configure", "--check"}, RunMode::check},
      {{"--configure", "-h"}, RunMode::help},
  };
  expectModesWithoutDebugLog(cases);
}

// --supervised is a start without the player; --player takes a debug log
// that it adds to, never one to empty; neither goes with another mode.
TEST_F(ReadCommandLineTest, SupervisedStartAndPlayerTakeTheirDebugLogsTheirOwnWay) {
  EXPECT_EQ(parse({"--supervised", "-d", "LOG"}), RunMode::supervisedStart);
  EXPECT_TRUE(log_.on);
  EXPECT_EQ(debugLogs_, (std::vector<std::string>{(dir_ / "d.log").string()}));

  log_ = DebugLog{};
  EXPECT_EQ(parse({"--player", "--debug", "LOG"}), RunMode::player);
  EXPECT_TRUE(log_.on);
  EXPECT_EQ(log_.path, (dir_ / "d.log").string());
  EXPECT_TRUE(debugLogs_.empty());
  EXPECT_EQ(log(), "earlier run\n");

  const std::vector<ModeCase> cases = {
      {{"--player"}, RunMode::player},
      {{"--supervised"}, RunMode::supervisedStart},
      {{"--player", "--supervised"}, RunMode::refused},
      {{"--player", "--configure"}, RunMode::refused},
      {{"--supervised", "--configure"}, RunMode::refused},
      {{"--player", "now"}, RunMode::refused},
      {{"-P"}, RunMode::refused},
      {{"-S"}, RunMode::refused},
      {{"--player", "--check"}, RunMode::check},
  };
  expectModesWithoutDebugLog(cases);
}

// --configure asks one part alone when the word after it names it;
// --check-answers names its file.
TEST_F(ReadCommandLineTest, ConfigureTakesAPartAndCheckAnswersItsFile) {
  const struct {
    std::vector<std::string> words;
    RunMode mode;
    ConfigurePart part;
    std::string file;
  } cases[] = {
      {{"--configure"}, RunMode::configure, ConfigurePart::both, ""},
      {{"--configure", "network"}, RunMode::configure, ConfigurePart::network, ""},
      {{"--configure", "player"}, RunMode::configure, ConfigurePart::player, ""},
      {{"player", "--configure"}, RunMode::configure, ConfigurePart::player, ""},
      {{"--check-answers", "/boot/firmware/tonewell.txt"},
       RunMode::checkAnswers,
       ConfigurePart::both,
       "/boot/firmware/tonewell.txt"},
      {{"--check-answers=t.txt"}, RunMode::checkAnswers, ConfigurePart::both, "t.txt"},
      {{"--check-answers", "t.txt", "--check"}, RunMode::check, ConfigurePart::both, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0] + (c.words.size() > 1 ? " " + c.words[1] : ""));
    EXPECT_EQ(parse(c.words), c.mode);
    EXPECT_EQ(request_.part, c.part);
    EXPECT_EQ(request_.answersFile, c.file);
  }
}
