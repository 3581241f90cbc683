// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "appliance/given_answers.h"
#include "util/debug_log.h"

// The first start's answers prepared on the boot partition, for an appliance
// run without a screen: a text file that any PC can write, as the boot
// partition is FAT on the boards it is made for. One "Key=value" a line, the
// keys of the two settings files; blank lines and lines whose first non-blank
// is "#" are comments. Each value is checked by the rule that checks the same
// answer on the console. Nobody need be at the console: a start prepared by
// the file asks nothing there, whatever the file leaves out takes its default,
// and a file that cannot be used is not used at all.

// Where the file is looked for, in this order: Raspberry Pi OS and Debian's
// Raspberry Pi images mount the boot partition at /boot/firmware, others at
// /boot.
inline constexpr const char* kBootAnswersFirmware = "/boot/firmware/tonewell.txt";
inline constexpr const char* kBootAnswersBoot = "/boot/tonewell.txt";

// What a used file is renamed to (its path and this), so that it is read once.
inline constexpr const char* kBootAnswersDoneSuffix = ".done";
// The note beside a file that could not be used (its path and this), saying
// why; removed once a file is used.
inline constexpr const char* kBootAnswersErrorSuffix = ".error";

// The longest file read, in bytes: a hand-written file of a dozen lines is
// far shorter.
inline constexpr size_t kMaxBootAnswersBytes = 65536;

// The answers a file gives, by settings key, each checked; and, for a file
// that cannot be used, one text a faulty line ("line N: why"). A file with a
// fault gives no answer at all.
struct BootAnswers {
  GivenAnswers given;
  std::vector<std::string> faults;
};

// Reads `text`, a boot partition's answer file, UTF-8 or, with its byte order
// mark, UTF-16 (as Windows' Notepad saves "Unicode"). `deviceLines` are the
// player's listing of output devices (readDeviceLines): an Output line names
// one of them as the listing does (hw:CARD=Dac,DEV=0) or by its card name
// alone (Dac, which takes that card's direct hardware device,
// hw:CARD=Dac,DEV=0, when it is listed, else its first listed device); an
// empty Output is no device. PlayerName and ModelName take isPlayerName. The
// answers given are whole: a player key left out, or given empty, is an empty
// answer (its default); without IP (or with it empty) the address is DHCP;
// with a static IP, Netmask, Broadcast and DefaultRoute must be given too, and
// with DHCP none of them. A key given twice, an unknown key, a line without
// "=" and a value its rule refuses are faults. Windows line ends, blanks
// around keys and values and a byte order mark are taken as a PC's editor
// writes them.
BootAnswers parseBootAnswers(const std::string& text, const std::vector<std::string>& deviceLines);

// Console and debug texts of the boot partition's answers; each is followed by
// the file's path, then for the fault line ": " and the fault.
inline constexpr const char* kBootAnswersUsed = "Answers read from ";
inline constexpr const char* kBootAnswersFault = "Not used, nothing changed: ";
inline constexpr const char* kBootAnswersRenamed = "Read once, renamed to ";
inline constexpr const char* kBootAnswersNotRenamed = "Could not be renamed: ";
// After the fault lines of a file that cannot be used; then the note's path,
// or, when it could not be written, kBootAnswersNoNote, the path, ": " and why.
inline constexpr const char* kBootAnswersDefaults =
    "Nothing was asked or stored: the player starts with the defaults. Why: ";
inline constexpr const char* kBootAnswersNoNote = "not written: ";
inline constexpr const char* kDebugBootAnswers = "#bootAnswers# ";

// The first of `paths` that holds a file, read and parsed with the devices
// `listDevices` gives (asked only then); nothing when none does. A file that
// is not a regular file of the caller's own that no other account may write,
// or is longer than kMaxBootAnswersBytes, gives a fault and no answer.
struct BootFile {
  std::string path;
  BootAnswers answers;
};
std::optional<BootFile> readBootAnswers(
    std::vector<std::string> (*listDevices)(),
    const std::vector<std::string>& paths = {kBootAnswersFirmware, kBootAnswersBoot});

// The note left beside a file that cannot be used: plain text with Windows
// line ends, for the PC's editor the file was written with, naming each line
// that could not be used and why, and what to do.
std::string bootAnswersNoteText(const BootFile& file);

// Says on the console and in the debug log which file gave answers, or which
// of its lines could not be used and why; for the latter, leaves the note
// (bootAnswersNoteText) beside the file and says where.
void reportBootAnswers(const BootFile& file, const DebugLog& log);

// Renames a file whose answers are stored, so that it is read once, removes
// the note an earlier file left, and says so on the console and in the debug
// log.
void retireBootAnswers(const std::string& path, const DebugLog& log);
