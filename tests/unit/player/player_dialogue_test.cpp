// SPDX-License-Identifier: MIT
#include "player/player_dialogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "player/player_command.h"
#include "player/player_settings.h"
#include "temp_dir.h"
#include "text.h"

namespace fs = std::filesystem;

namespace {

// Plays the player's question dialogue through string streams and checks what it prints, the
// settings record it fills and the settings file it writes. The input is one line a question in a
// fixed order: device number, server, ALSA parameters, buffer sizes, priority and further options.
// A refused answer uses up its line and the question comes again, so each refusal needs one more
// line of input. The fixture's answer() starts every run from a fresh record and no file, and
// leaves both for the test to look at. The menu's layout is checked apart from the fixture. This
// card has two entries, so 0 to 2 are its valid choices.
const std::vector<std::string> kDummyCard = {
    "  hw:CARD=Dummy,DEV=0            - Dummy, Dummy PCM - Direct hardware device",
    "  plughw:CARD=Dummy,DEV=0        - Dummy, Dummy PCM - Hardware device with conversions",
};

// Printed for a refused device choice, before the line that says which numbers are valid; the
// tests count it to learn how many choices were refused.
const char kWrongInput[] = "You have entered wrong input\n";

// Output and Server keep their lines when they are empty, but AdditionalOptions has no line at all
// unless there is something to store.
const std::string kDefaultFile =
    "Output=\nPlayerName=Tonewell\nModelName=Tonewell\nServer=\n"
    "AlsaParams=40:4::0\nBuffer=4096:3072\nPriority=45\n";

}  // namespace

// Tests call answer() first and then compare config_ with file(): the record is what this start
// uses, the file what the next one will read.
class PlayerDialogueTest : public TempDirTest {
 protected:
  // Runs the dialogue on a fresh record and settings file; returns what it
  // printed.
  std::string answer(const std::string& input,
                     const std::vector<std::string>& devices = kDummyCard) {
    // Has to come before the path is set, as it replaces the whole record, path included; it also
    // drops the answers of the case before.
    config_ = PlayerConfig();
    config_.configFile = dir_ / "tone.conf";
    // Without this a run that stores nothing would leave the file of the previous run to be read
    // as its own.
    fs::remove(config_.configFile);
    std::istringstream in(input);
    std::ostringstream out;
    const Outcome stored = askPlayerSettings(devices, in, out, config_);
    // Holds for input that ends early too: storing nothing then is the intended result and not a
    // failure.
    EXPECT_TRUE(stored.done) << stored.reason;
    return out.str();
  }

  // Reads from the disk each time, so it shows what was stored and not what the record holds.
  std::string file() const { return readFile(config_.configFile); }

  PlayerConfig config_;
};

TEST_F(PlayerDialogueTest, ShowsTheMenuAndPromptsAndWritesTheDefaultsForEmptyAnswers) {
  // 0 chooses no device, and the five empty lines take the default of each question after it.
  const std::string out = answer("0\n\n\n\n\n\n");
  EXPECT_EQ(out,
            "Select one output device: [type 0 if you want to add it manually later]\n"
            "1 -  hw:CARD=Dummy,DEV=0            - Dummy, Dummy PCM - Direct hardware device\n"
            // cut to one row of an 80-column console
            "2 -  plughw:CARD=Dummy,DEV=0        - Dummy, Dummy PCM - Hardware device wit...\n"
            "Write the server ip address (ip_address:port)[leave empty to autodiscover]:\n"
            "Write ALSA parameters (buffer:period_count:sample_format:mmap) [leave empty to set "
            "default values 40:4::0]:\n"
            "Write squeezelite buffer parameters (stream:output)[kB] [leave empty to set default "
            "values 4096:3072]:\n"
            "Write squeezelite process priority (1-99) [leave empty to set default value 45]:\n"
            "Write if you want additional squeezelite options (pay attention to the syntax!) "
            "[leave empty and press enter to skip]:\n");
  EXPECT_EQ(file(), kDefaultFile);
  // The record gets the defaults as well as the file, so the player can start from it without
  // reading the file back.
  EXPECT_EQ(config_.output, "");
  EXPECT_EQ(config_.playerName, "Tonewell");
  EXPECT_EQ(config_.modelName, "Tonewell");
  EXPECT_EQ(config_.priority, "45");
  EXPECT_EQ(config_.additionalOptions, "");
}

TEST_F(PlayerDialogueTest, StoresAnswersAsTypedAndRecordMatchesFile) {
  // One line for each question and none empty, so no default can hide an answer that was lost or
  // stored under the wrong key.
  answer("2\n192.168.1.20:3483\n80:4::1\n2048:1024\n99\n-C 5 -r 44100\n");
  EXPECT_EQ(file(),
            "Output=plughw:CARD=Dummy,DEV=0\nPlayerName=Tonewell\nModelName=Tonewell\n"
            "Server=192.168.1.20:3483\nAlsaParams=80:4::1\nBuffer=2048:1024\nPriority=99\n"
            "AdditionalOptions=-C 5 -r 44100\n");
  // Just the name from the menu entry: the blanks before it and the description after the hyphen
  // are gone.
  EXPECT_EQ(config_.output, "plughw:CARD=Dummy,DEV=0");
  EXPECT_EQ(config_.server, "192.168.1.20:3483");
  EXPECT_EQ(config_.alsaParams, "80:4::1");
  EXPECT_EQ(config_.buffer, "2048:1024");
  EXPECT_EQ(config_.priority, "99");
  EXPECT_EQ(config_.additionalOptions, "-C 5 -r 44100");
}

// A line of blanks is not an empty answer: it takes no default. Where it
// would reach the player's command line as a value, it is refused; as further
// options of two bytes or fewer it is held for this start but not stored.
TEST_F(PlayerDialogueTest, BlankAnswersAreRefusedOrHeldButShortOptionsAreNotWritten) {
  const struct {
    const char* options;
    // The limit lies between two bytes and three: -C is held for this start only, -C5 is written.
    bool written;
  } cases[] = {{"", false}, {"x", false}, {"  ", false}, {"-C", false}, {"-C5", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    // Server, ALSA parameters and buffer sizes each get a line of blanks, which is refused, and
    // then an empty line, which takes the default. Priority gets 1, and the case's options come
    // last.
    const std::string out = answer(std::string("0\n  \n\n \n\n   \n\n1\n") + c.options + "\n");
    // One for each line of blanks; the options of two blanks are not refused, or there would be
    // four.
    EXPECT_EQ(occurrences(out, "Please type"), 3u) << out;
    EXPECT_EQ(config_.server, "");
    EXPECT_EQ(config_.alsaParams, "40:4::0");
    EXPECT_EQ(config_.buffer, "4096:3072");
    EXPECT_EQ(config_.priority, "1");
    EXPECT_EQ(config_.additionalOptions, c.options);
    const std::string stored =
        "Output=\nPlayerName=Tonewell\nModelName=Tonewell\nServer=\n"
        "AlsaParams=40:4::0\nBuffer=4096:3072\nPriority=1\n";
    EXPECT_EQ(file(), c.written ? stored + "AdditionalOptions=" + c.options + "\n" : stored);
  }
}

// Every answer that reaches the player's command line is checked: a refused
// one is answered with one line and its question comes again, and only the
// answer finally taken is stored.
TEST_F(PlayerDialogueTest, AnAnswerThePlayerWouldRefuseIsAskedAgain) {
  const struct {
    // Also the index of the answer in the list of input lines built below.
    size_t question;  // 0 server, 1 ALSA parameters, 2 buffer sizes, 3 priority, 4 options
    std::string refused;
    const char* taken;
    const char* why;
    const char* stored;  // the line the file holds afterwards
  } cases[] = {
      {0, "1.2.3.4;id>/tmp/pwned;sleep 0 #", "1.2.3.4", "Please type an address or host name",
       "Server=1.2.3.4"},
      {0, "lms:99999", "lms:9000", "Please type an address or host name", "Server=lms:9000"},
      {1, "40:4:20:0", "40:4:24_3:0", "Please type up to four parts", "AlsaParams=40:4:24_3:0"},
      {2, "4096 3072", "4096:2048", "Please type two sizes in kB", "Buffer=4096:2048"},
      {3, "high", "50", "Please type a whole number from 1 to 99", "Priority=50"},
      {4, std::string(200000, 'x'), "-C 5", "Please type at most 1000 characters",
       "AdditionalOptions=-C 5"},
      {4, "-n \x1b[2J", "-n Kitchen", "Please type at most 1000 characters",
       "AdditionalOptions=-n Kitchen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Five empty answers, one for each question after the device choice.
    std::vector<std::string> lines(5, "");
    // Puts two lines in the place of one. For question 2 the whole input becomes 1, empty, empty,
    // 4096 3072, 4096:2048, empty, empty, and the questions after it still get their own lines.
    lines[c.question] = c.refused + "\n" + c.taken;
    std::string input = "1\n";
    for (const std::string& line : lines)
      input += line + "\n";
    const std::string out = answer(input);
    EXPECT_EQ(occurrences(out, "Please type"), 1u) << out;
    EXPECT_EQ(occurrences(out, c.why), 1u) << out;
    // Up to the question asked again, each line of the reason fits a console
    // of 80 columns whole.
    const size_t from = out.find("Please type");
    const size_t to = out.find("Write ", from);
    // The same question must follow the reason. If it were missing, the length of the part to cut
    // out would be meaningless, so the test stops here.
    ASSERT_NE(to, std::string::npos) << out;
    std::istringstream reason(out.substr(from, to - from));
    for (std::string line; std::getline(reason, line);)
      EXPECT_LT(line.size(), 80u) << line;
    // The newline in front ties the match to the start of a line, so a key cannot be found inside
    // another value.
    EXPECT_NE(file().find(std::string("\n") + c.stored + "\n"), std::string::npos) << file();
    // The refused text must not be anywhere in the file, not even under another key.
    EXPECT_EQ(file().find(c.refused), std::string::npos);
  }
}

TEST_F(PlayerDialogueTest, DeviceChoiceIsReadUntilItNamesADeviceOrNone) {
  const struct {
    const char* name;
    std::string input;
    std::vector<std::string> devices;
    // Refused choices, not refused numbers: 3 4 on one line counts once, because the rest of the
    // line goes with it.
    size_t wrongInputs;
    // The name ends at the first hyphen and loses its blanks, so my-dac becomes my and plain
    // device becomes plaindevice.
    const char* output;
    // Shows that reading went on at the right line: if anything of the choice's line were left
    // over, it would turn up here instead of srv.
    const char* server;
  } cases[] = {
      {"the count itself", "2\nsrv\n", kDummyCard, 0, "plughw:CARD=Dummy,DEV=0", "srv"},
      {"a letter, its line discarded", "x 1\n1\nsrv\n", kDummyCard, 1, "hw:CARD=Dummy,DEV=0",
       "srv"},
      {"the count plus one", "3\n1\nsrv\n", kDummyCard, 1, "hw:CARD=Dummy,DEV=0", "srv"},
      {"a negative number", "-1\n0\nsrv\n", kDummyCard, 1, "", "srv"},
      {"too large for a number", "99999999999\n1\nsrv\n", kDummyCard, 1, "hw:CARD=Dummy,DEV=0",
       "srv"},
      {"two wrong choices on one line, the second dropped", "3 4\n1\nsrv\n", kDummyCard, 1,
       "hw:CARD=Dummy,DEV=0", "srv"},
      {"Enter alone is refused each time", "\n\n \n1\nsrv\n", kDummyCard, 3, "hw:CARD=Dummy,DEV=0",
       "srv"},
      {"a number with a letter glued on", "1x\n2\nsrv\n", kDummyCard, 1, "plughw:CARD=Dummy,DEV=0",
       "srv"},
      {"text after the number is discarded", "2 and more\nsrv\n", kDummyCard, 0,
       "plughw:CARD=Dummy,DEV=0", "srv"},
      {"0 with an empty menu", "0\nsrv\n", {}, 0, "", "srv"},
      {"1 with an empty menu", "1\n0\nsrv\n", {}, 1, "", "srv"},
      {"device name cut at its hyphen", "1\nsrv\n", {"  my-dac  - a DAC"}, 0, "my", "srv"},
      {"device line without hyphen", "1\nsrv\n", {"  plain device"}, 0, "plaindevice", "srv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case ends with the server's answer; these four empty lines take the defaults of the four
    // questions that remain.
    const std::string out = answer(c.input + "\n\n\n\n", c.devices);
    EXPECT_EQ(occurrences(out, kWrongInput), c.wrongInputs);
    // The reason depends on the menu: with two devices it names 0 to 2, with none it allows only
    // 0. The sum must match, so each refusal has exactly one reason.
    EXPECT_EQ(occurrences(out, "Please type a number from 0 to 2.\n") +
                  occurrences(out, "Please type 0: no device is listed.\n"),
              c.wrongInputs);
    // Asked once at the start and once more after each refusal.
    EXPECT_EQ(occurrences(out, "Select one output device"), 1 + c.wrongInputs);
    EXPECT_EQ(config_.output, c.output);
    EXPECT_EQ(config_.server, c.server);
    // Output is the first line of the file, so everything up to the first newline is enough.
    EXPECT_EQ(file().substr(0, file().find('\n')), std::string("Output=") + c.output);
  }
}

// Without a console the input ends early; the dialogue must finish with what
// it has, never ask again and never spin, and store nothing, so that the next
// start asks again.
// A wrong choice says why, and the menu comes again with the question below
// it, next to the cursor.
TEST_F(PlayerDialogueTest, AWrongChoiceShowsTheMenuAgainWithTheQuestionBelowIt) {
  // 7 is beyond the two entries and is refused, 1 is then taken, and the empty lines answer the
  // rest.
  const std::string out = answer("7\n1\n\n\n\n\n\n");
  const std::string menu =
      "1 -  hw:CARD=Dummy,DEV=0            - Dummy, Dummy PCM - Direct hardware device\n"
      "2 -  plughw:CARD=Dummy,DEV=0        - Dummy, Dummy PCM - Hardware device wit...\n";
  const std::string question =
      "Select one output device: [type 0 if you want to add it manually later]\n";
  // Compares everything up to the next question, so the order is fixed too: the question stands
  // above the menu the first time and below it after a refusal.
  EXPECT_EQ(out.substr(0, out.find("Write the server")), question + menu + kWrongInput +
                                                             "Please type a number from 0 to 2.\n" +
                                                             menu + question);
  EXPECT_EQ(config_.output, "hw:CARD=Dummy,DEV=0");
}

TEST_F(PlayerDialogueTest, EndOfInputCountsAsNoDeviceAndEmptyAnswersAndStoresNothing) {
  const struct {
    const char* name;
    // What there is before the input ends. A last line without a line feed still counts as an
    // answer, as the 2 and the 60 show.
    std::string input;
    size_t wrongInputs;
    const char* output;
    const char* server;
    const char* priority;
  } cases[] = {
      {"nothing at all", "", 0, "", "", "45"},
      {"only blanks and line feeds", "\n  \n", 2, "", "", "45"},
      {"a letter", "x", 1, "", "", "45"},
      {"a wrong number", "7\n", 1, "", "", "45"},
      {"a sign alone", "-", 1, "", "", "45"},
      {"a choice without line feed", "2", 0, "plughw:CARD=Dummy,DEV=0", "", "45"},
      {"ends after some answers", "1\nsrv\n\n\n60", 0, "hw:CARD=Dummy,DEV=0", "srv", "60"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = answer(c.input);
    EXPECT_EQ(occurrences(out, kWrongInput), c.wrongInputs);
    // The last question is still reached, and printed once: the dialogue goes through to its end
    // without repeating a question that nobody can answer.
    EXPECT_EQ(occurrences(out, "Write if you want additional squeezelite options"), 1u);
    EXPECT_EQ(config_.output, c.output);
    EXPECT_EQ(config_.server, c.server);
    // Never reached by the input with anything but an empty line, so these two keep their defaults
    // in every case.
    EXPECT_EQ(config_.alsaParams, "40:4::0");
    EXPECT_EQ(config_.buffer, "4096:3072");
    EXPECT_EQ(config_.priority, c.priority);
    EXPECT_EQ(config_.additionalOptions, "");
    // Answers given before the end stay in the record for this start, but the folder stays empty,
    // so no half-finished set of answers is kept for later ones.
    EXPECT_TRUE(fs::is_empty(dir_)) << "neither settings file nor temporary file";
  }
}

TEST_F(PlayerDialogueTest, APriorityTheSystemWouldRefuseIsAskedAgain) {
  // Reason and question in one piece, so a match also proves that the question follows the reason
  // directly.
  const std::string again =
      "Please type a whole number from 1 to 99, or leave it empty for 45.\n"
      "Write squeezelite process priority (1-99) [leave empty to set default value 45]:\n";
  const struct {
    // Signs and blanks are refused even around a valid number, and so is a leading zero: +5, 45
    // with a blank on either side, and 099. An empty line after refusals still takes the default.
    const char* typed;  // refused answers, one a line, then the accepted one
    size_t refusals;
    const char* stored;
  } cases[] = {
      {"high\n50\n", 1, "50"},
      {"0\n100\n200\n\n", 3, "45"},
      {"-5\n+5\n 45\n45 \n9\n", 4, "9"},
      {"1.5\n099\n1\n", 2, "1"},
      {"99\n", 0, "99"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Device 1 and three empty lines lead to the priority question; the newline added at the end
    // answers the options.
    const std::string out = answer(std::string("1\n\n\n\n") + c.typed + "\n");
    EXPECT_EQ(occurrences(out, again), c.refusals);
    EXPECT_EQ(config_.priority, c.stored);
    EXPECT_NE(file().find(std::string("\nPriority=") + c.stored + "\n"), std::string::npos);
  }
}

TEST_F(PlayerDialogueTest, AnOverlongLineAfterTheDeviceNumberIsDiscardedWhole) {
  // Far more than a reader with a fixed buffer would take in one go. If a piece of the line were
  // left, it would be read as the server's answer.
  answer("1 " + std::string(100000, 'x') + "\nsrv\n\n\n\n\n");
  EXPECT_EQ(config_.server, "srv");
  EXPECT_EQ(config_.output, "hw:CARD=Dummy,DEV=0");
}

TEST(MenuLineTest, ControlCharactersNeverReachTheConsoleRaw) {
  // Carriage return, escape, tab and delete each become one question mark, while the printable
  // rest of the escape sequence stays.
  EXPECT_EQ(menuLine(1, "  hw:CARD=A,DEV=0 - A\r\x1b[2J\tB\x7f"),
            "1 -  hw:CARD=A,DEV=0 - A??[2J?B?");
  EXPECT_EQ(menuLine(12, "  hw:0 - Caf\xc3\xa9"), "12 -  hw:0 - Caf\xc3\xa9");
  // U+009B starts a control sequence on some consoles. Its two bytes c2 9b give one question mark,
  // and so does a lone 9b, whereas the two bytes of an accented letter pass unchanged.
  EXPECT_EQ(menuLine(2,
                     "  hw:0 - A\xc2\x9b"
                     "2J B\x9b"
                     "2J"),
            "2 -  hw:0 - A?2J B?2J");
}

// A menu fits a console of 80 columns and 24 rows with its question: one row
// an entry, the device's name whole, and the question by the cursor below a
// long menu.
TEST(MenuLineTest, EachEntryFitsOneRowAndALongMenuHasItsQuestionBelow) {
  const std::string qemu =
      "  hw:CARD=Audio,DEV=0            - QEMU USB Audio, USB Audio - Direct hardware device "
      "without any conversions";
  const std::string line = menuLine(3, qemu);
  EXPECT_EQ(line,
            "3 -  hw:CARD=Audio,DEV=0            - QEMU USB Audio, USB Audio - Direct har...");
  // 76 characters of the entry and three dots make 79, one less than the console's 80 columns.
  EXPECT_EQ(line.size(), kMenuColumns);
  // Characters, not bytes: a name in Japanese is cut after whole characters.
  const std::string japanese =
      menuLine(1, "  hw:0 - " +
                      std::string("\xe3\x82\xaa\xe3\x83\xbc\xe3\x83\x87\xe3"
                                  "\x82\xa3\xe3\x82\xaa") +
                      std::string(80, 'x'));
  EXPECT_TRUE(japanese.ends_with("x..."));
  // Each of the five Japanese characters takes three bytes but counts as one, so the line is 5 * 2
  // = 10 bytes longer than its number of characters.
  EXPECT_EQ(japanese.size(), kMenuColumns + 5 * 2);
  EXPECT_EQ(menuLine(9, "  hw:0 - short"), "9 -  hw:0 - short");

  const char question[] = "Select one output device: [type 0 if you want to add it manually later]";
  // The longest menu that has its question above it alone, and the first that repeats it below.
  for (const size_t entries : {kMenuEntriesBelowTheQuestion, kMenuEntriesBelowTheQuestion + 1}) {
    SCOPED_TRACE(entries);
    std::vector<std::string> devices;
    // Each entry is long enough to need cutting, so one that wrapped would break the row count
    // below.
    for (size_t i = 0; i < entries; ++i)
      devices.push_back("  surround" + std::to_string(i) + ":CARD=Audio,DEV=0 - " + qemu);
    std::istringstream in("1\n\n\n\n\n\n");
    std::ostringstream out;
    PlayerConfig config;
    // A folder that does not exist, so nothing is stored; the result is ignored because just the
    // printed text matters here.
    config.configFile = "/nonexistent/tone.conf";
    (void)askPlayerSettings(devices, in, out, config);
    const std::string shown = out.str();
    // The server question comes right after the device choice, so what stands before it is the
    // menu and its question.
    const size_t menuEnd = shown.find("Write the server");
    const std::string menu = shown.substr(0, menuEnd);
    EXPECT_EQ(occurrences(menu, question), entries > kMenuEntriesBelowTheQuestion ? 2u : 1u);
    // The question, the entries and the cursor's row on one screen.
    size_t rows = 0;
    std::istringstream lines(menu);
    for (std::string row; std::getline(lines, row);) {
      // Bytes can stand for columns here, as these entries are plain ASCII.
      EXPECT_LE(row.size(), kMenuColumns) << row;
      ++rows;
    }
    // A long menu prints the question twice and so has entries + 2 rows. The first of them may
    // scroll away, which leaves entries + 1 to be seen, and one more row is needed for the cursor.
    EXPECT_LE(std::min(rows, entries + 1) + 1, 24u);
  }
}

// What the dialogue stores, the loader reads back into the same settings and
// the same command line, even when a value holds another key's name.
TEST_F(PlayerDialogueTest, StoredAnswersReadBackAsTheyWereGiven) {
  // The server begins with the name of one key and the options contain another, equals sign
  // included. A loader that looked for a key anywhere in a line would mix them up.
  answer("1\nOutputHost:3483\n80:4::1\n2048:1024\n7\n-V Output -o Server=x\n");
  PlayerConfig loaded;
  // The local stream has the same name as the fixture's method, so the method is reached through
  // this.
  std::istringstream file(this->file());
  parsePlayerSettings(file, loaded);
  EXPECT_EQ(loaded.output, config_.output);
  EXPECT_EQ(loaded.server, "OutputHost:3483");
  EXPECT_EQ(loaded.alsaParams, "80:4::1");
  EXPECT_EQ(loaded.buffer, "2048:1024");
  EXPECT_EQ(loaded.priority, "7");
  EXPECT_EQ(loaded.additionalOptions, "-V Output -o Server=x");
  // Both commands are built with a default DebugLog, so a difference can come from the settings
  // alone; this also covers fields not compared one by one above.
  EXPECT_EQ(buildCommand(loaded, DebugLog()), buildCommand(config_, DebugLog()));
}
