// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "player_cpu.h"
#include "sandbox.h"

// Text that comes from outside reaches the console only without control
// characters: the player's device listing in the first start's menu, and the
// kernel's interrupt names in --check. A control may come as C0, DEL, C1 in
// UTF-8 (C2 9B is CSI) or as a raw C1 byte (9B); each shows as "?". Other
// UTF-8, such as a DAC named in Japanese, is shown as it is; the invisible
// controls of text direction show as "?" too.

namespace {

const char kJapanese[] = "\xe3\x82\xaa\xe3\x83\xbc\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xaa";
// The controls of text direction that would turn the rest of the line
// around or hide it: RLO (U+202E), LRI (U+2066), ALM (U+061C), RLM (U+200F).
const std::string kHostile = std::string(kJapanese) +
                             " \x1b[2J \xc2\x9b"
                             "2J \x9b"
                             "2J \x7f \xc2\x85 \xe2\x80\xae"
                             "lanif \xe2\x81\xa6"
                             "a \xd8\x9c"
                             "b \xe2\x80\x8f"
                             ".";
const std::string kShown = std::string(kJapanese) + " ?[2J ?2J ?2J ? ? ?lanif ?a ?b ?.";

}  // namespace

TEST(ConsoleTextTest, TextFromOutsideShowsNoControlCharacter) {
  const struct {
    const char* where;
    std::string listing;
    std::string interrupts;
    std::vector<std::string> args;
    std::string shown;
  } cases[] = {
      {"device menu",
       "Output devices:\n  hw:CARD=DAC,DEV=0  - " + kHostile + "\n",
       "",
       {},
       "1 -  hw:CARD=DAC,DEV=0  - " + kShown + "\n"},
      {"--check",
       "",
       " 24:  0  PCI-MSI 1-edge  xhci_hcd " + kHostile + "\n",
       {"--check"},
       "xhci_hcd " + kShown + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    Sandbox box;
    box.write("config/network.conf", "IP=DHCP\n");
    box.setListing(c.listing);
    box.setInterrupts(c.interrupts);
    RunOptions options{.args = c.args, .input = "1\n\n\n\n\n\n"};
    withoutPlayerCpu(options);
    const RunResult result = box.run(options);
    ASSERT_FALSE(result.timedOut);
    EXPECT_NE(result.out.find(c.shown), std::string::npos) << result.out;
    for (const char* control : {"\x1b", "\x9b", "\x7f", "\xc2\x85", "\xe2\x80\xae", "\xe2\x81\xa6",
                                "\xd8\x9c", "\xe2\x80\x8f"})
      EXPECT_EQ(result.out.find(control), std::string::npos) << control[0];
  }
}

// A thread of the player names itself: --check shows the name with its
// controls of text direction as "?".
TEST(ConsoleTextTest, AThreadNameInTheCheckShowsNoControlOfTextDirection) {
  Sandbox box;
  box.prepareLaterStart();
  box.write("stub/thread.name",
            "\xe2\x80\xae"
            "lanif\xe2\x81\xa6"
            "x\n");
  RunOptions options{.after = "/sandbox/tonewell --check > /stub/check.out\n",
                     .binds = {{THREADED_PLAYER, "/sandbox/stubs/squeezelite"}}};
  emulatePlayerCpu(options, true);
  const RunResult result = box.run(options);
  ASSERT_FALSE(result.timedOut);
  const std::string check = box.read("stub/check.out");
  EXPECT_NE(check.find(" ?lanif?x\n"), std::string::npos) << check;
  for (const char* control : {"\xe2\x80\xae", "\xe2\x81\xa6"})
    EXPECT_EQ(check.find(control), std::string::npos);
}
