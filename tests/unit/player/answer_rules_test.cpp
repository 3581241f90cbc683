// SPDX-License-Identifier: MIT
#include "player/answer_rules.h"

#include <gtest/gtest.h>

#include <string>

// Each answer that reaches the player's command line is taken only in a form
// the player takes; anything else would break every later start, or run in
// root's shell.
TEST(AnswerRulesTest, EachAnswerIsTakenOnlyInAFormThePlayerTakes) {
  // The rows are grouped by rule and sit on both sides of each limit: ports 1 and 65535 pass while
  // 0 and 65536 fail, a host name of 63 letters passes and one of 64 fails, and further options
  // end at 1000. When a limit moves, both of its rows have to move with it.
  const struct {
    // A plain function pointer lets one loop run all the rules. They get the answer untrimmed, so
    // a leading blank is enough to refuse an address, a priority or ALSA parameters with a sign or
    // blank in them.
    bool (*rule)(const std::string&);
    const char* name;
    // Holds raw bytes, because the options rule looks at characters beyond ASCII: a name in
    // Chinese characters passes, while the bytes c2 9b, which encode the control character U+009B,
    // and a lone 9b, which is not valid UTF-8, are refused. Quotes and blanks are fine in options,
    // but a player name may hold neither blanks nor letters beyond ASCII.
    std::string answer;
    // For ALSA parameters up to four parts may be given and any of them may be empty, so 40, ::16
    // and ::: are taken. A filled part still has to be valid: sample formats 8 and 24_4, a last
    // part of 2 and a fifth part are refused. Buffer sizes are stricter and need both parts, each
    // from 1 to 1048576.
    bool taken;
  } cases[] = {
      {isServerAddress, "server", "192.168.1.10", true},
      {isServerAddress, "server", "192.168.1.10:3483", true},
      {isServerAddress, "server", "lms.home.arpa:9000", true},
      {isServerAddress, "server", "nas-1", true},
      {isServerAddress, "server", "host:1", true},
      {isServerAddress, "server", "host:65535", true},
      {isServerAddress, "server", "host:0", false},
      {isServerAddress, "server", "host:65536", false},
      {isServerAddress, "server", "host:", false},
      {isServerAddress, "server", "host:80:80", false},
      {isServerAddress, "server", ":3483", false},
      {isServerAddress, "server", "1.2.3.4;id>/tmp/pwned;sleep 0 #", false},
      {isServerAddress, "server", "$(reboot)", false},
      {isServerAddress, "server", "1.2.3.999", false},
      {isServerAddress, "server", "1.2.3", false},
      {isServerAddress, "server", "-host", false},
      {isServerAddress, "server", "host-", false},
      {isServerAddress, "server", "a..b", false},
      {isServerAddress, "server", "host.", false},
      {isServerAddress, "server", " host", false},
      {isServerAddress, "server", "  ", false},
      {isServerAddress, "server", std::string(64, 'a'), false},
      {isServerAddress, "server", std::string(63, 'a'), true},
      {isAlsaParams, "ALSA", "40:4::0", true},
      {isAlsaParams, "ALSA", "80:4:24_3:1", true},
      {isAlsaParams, "ALSA", "65536:2048:32:0", true},
      {isAlsaParams, "ALSA", "40", true},
      {isAlsaParams, "ALSA", "::16", true},
      {isAlsaParams, "ALSA", ":::", true},
      {isAlsaParams, "ALSA", "40:4:8:0", false},
      {isAlsaParams, "ALSA", "40:4:24_4:0", false},
      {isAlsaParams, "ALSA", "40:4::2", false},
      {isAlsaParams, "ALSA", "40:4::0:", false},
      {isAlsaParams, "ALSA", "40 4::0", false},
      {isAlsaParams, "ALSA", "-40:4::0", false},
      {isAlsaParams, "ALSA", "1234567890", false},
      {isAlsaParams, "ALSA", "40:4::0;reboot", false},
      {isBufferSizes, "buffer", "4096:3072", true},
      {isBufferSizes, "buffer", "1:1", true},
      {isBufferSizes, "buffer", "1048576:1048576", true},
      {isBufferSizes, "buffer", "1048577:3072", false},
      {isBufferSizes, "buffer", "0:3072", false},
      {isBufferSizes, "buffer", "4096 3072", false},
      {isBufferSizes, "buffer", "4096", false},
      {isBufferSizes, "buffer", "4096:", false},
      {isBufferSizes, "buffer", ":3072", false},
      {isBufferSizes, "buffer", "4096:3072:1", false},
      {isBufferSizes, "buffer", "4k:3k", false},
      {isPriority, "priority", "1", true},
      {isPriority, "priority", "99", true},
      {isPriority, "priority", "0", false},
      {isPriority, "priority", "100", false},
      {isPriority, "priority", "099", false},
      {isPriority, "priority", " 45", false},
      {isAdditionalOptions, "options", "-C 5 -r 44100-192000", true},
      {isAdditionalOptions, "options", "-n 'Living room' -e dsd", true},
      {isAdditionalOptions, "options", "-n \xe5\xb1\x85\xe9\x96\x93", true},
      {isAdditionalOptions, "options", std::string(1000, 'x'), true},
      {isAdditionalOptions, "options", std::string(1001, 'x'), false},
      {isAdditionalOptions, "options", std::string(200000, 'x'), false},
      {isAdditionalOptions, "options", "-C\t5", false},
      {isAdditionalOptions, "options", "-C 5\r", false},
      {isAdditionalOptions, "options", "-n \x1b[2J", false},
      {isAdditionalOptions, "options", "-n \xc2\x9b", false},
      {isAdditionalOptions, "options", "-n \x9b", false},
      {isPlayerName, "name", "Kitchen", true},
      {isPlayerName, "name", "Living-Room_2.1", true},
      {isPlayerName, "name", std::string(64, 'k'), true},
      {isPlayerName, "name", std::string(65, 'k'), false},
      {isPlayerName, "name", "", false},
      {isPlayerName, "name", "Living room", false},
      {isPlayerName, "name", "-a", false},
      {isPlayerName, "name", "x;reboot", false},
      {isPlayerName, "name", "$(reboot)", false},
      {isPlayerName, "name",
       "K\xc3\xbc"
       "che",
       false},
  };
  for (const auto& c : cases) {
    // Cuts the answer to 80 bytes, since one of them is 200000 long and would flood the report of
    // a failure.
    SCOPED_TRACE(std::string(c.name) + ": " + c.answer.substr(0, 80));
    EXPECT_EQ(c.rule(c.answer), c.taken);
  }
}
