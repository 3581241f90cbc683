// SPDX-License-Identifier: MIT
#include "check/check_judge.h"

#include <gtest/gtest.h>
#include <sched.h>

#include "check/check_report.h"

namespace {

using Cpus = std::vector<int>;

// The account and the threads of the tuned machine share this id, so the player counts as run by
// its account until a case changes one of them.
const uid_t kPlayerUid = 107;
// Real user first, effective user second: a case below sets {107, 0} and expects it reported as
// squeezelite/root.
const TaskUsers kPlayerUsers = {kPlayerUid, kPlayerUid};

// The mask text and the CPU list are stored as given and nothing makes them agree, so a caller
// that changes one has to change the other. An empty `cpus` stands for a mask that cannot be read.
// Counts, growth and effective affinity are left unset.
UsbInterrupt steerable(const std::string& number, const std::string& device,
                       const std::string& mask, std::optional<Cpus> cpus) {
  UsbInterrupt interrupt;
  interrupt.number = number;
  interrupt.device = device;
  interrupt.mask = mask;
  interrupt.cpus = std::move(cpus);
  return interrupt;
}

// A line that the board's interrupt controller routes itself, as on the
// Raspberry Pi 3: the mask reads every CPU, the line has fired on `landsOn`
// (and, with `nothingTells`, neither its counts nor its mask say where).
UsbInterrupt fixedByBoard(const std::string& number, const Cpus& landsOn) {
  UsbInterrupt interrupt =
      steerable(number, "3f980000.usb, dwc2_hsotg:usb1", "f", Cpus{0, 1, 2, 3});
  // With this flag the line is judged by the CPUs its counts name. Without it, the same mask of f
  // would be the departure "on CPUs 0-3, not 2 only".
  interrupt.boardMayKeep = true;
  // One counter for each of four CPUs. The loop below indexes without a bounds check, so `landsOn`
  // may name CPUs 0 to 3 and no others; {0, 1} gives {1500, 1500, 0, 0}.
  interrupt.counts = {0, 0, 0, 0};
  for (int cpu : landsOn)
    interrupt.counts[static_cast<size_t>(cpu)] = 1500;
  // Nothing fired within the window, so where the line lands can be told from the total counts
  // alone, and the report says "counted in 1 s on no CPU".
  interrupt.growth = {0, 0, 0, 0};
  return interrupt;
}

// An empty `landsOn` leaves all four counts at zero, and dropping the mask takes away the last
// clue. The verdict is then "CPUs unknown", which counts as a departure because the player's CPU
// cannot be ruled out.
UsbInterrupt nothingTells(const std::string& number) {
  UsbInterrupt interrupt = fixedByBoard(number, {});
  interrupt.cpus.reset();
  interrupt.mask = "";
  return interrupt;
}

// A steered line that fired on CPU 2 alone in the window.
UsbInterrupt delivered(const std::string& number, const std::string& device,
                       const std::string& mask) {
  UsbInterrupt interrupt = steerable(number, device, mask, Cpus{2});
  // The ten firings on CPU 0 came before the window, whose growth is on CPU 2 alone. The line is
  // still expected to be in place, so old counts elsewhere must not weigh against a steered line.
  interrupt.counts = {10, 0, 900, 0};
  interrupt.growth = {0, 0, 250, 0};
  interrupt.effective = Cpus{2};
  return interrupt;
}

// A machine as a start leaves it: two USB interrupts on CPU 2, a player of
// three threads on CPU 3, one of which made itself FIFO at the configured 45
// (its output thread), the others one step below, run by the player account;
// the kernel keeps their waits.
TuningState tunedMachine() {
  TuningState state;
  state.interruptsReadable = true;
  state.usbInterrupts = {delivered("11", "ehci_hcd:usb3", "4"),
                         delivered("24", "xhci_hcd", "00000000,00000004")};
  state.account = {"squeezelite", kPlayerUid, 29, {29}};
  // The same number as the first thread's id, which is what makes that thread the main one.
  state.player = 812;
  // The last two numbers are nanoseconds: the whole wait, then the longest single one. The report
  // rounds them to microseconds, so 2999500 shows as 3.000ms and 499 as 0.000ms.
  state.playerThreads = {{812, "squeezelite", Cpus{3}, SCHED_RR, 44, kPlayerUsers, 73905000ULL,
                          1204000ULL},
                         {813, "output", Cpus{3}, SCHED_FIFO, 45, kPlayerUsers, 2999500ULL, 499ULL},
                         {814, "stream", Cpus{3}, SCHED_RR, 44, kPlayerUsers, 0ULL, 0ULL}};
  // One file present and one absent, so that the report shows both states. The supervision record
  // stays unset, and the report then has no line for it.
  state.settingsFiles = {{"/tonewell/config/network.conf", true},
                         {"/tonewell/config/tone.conf", false}};
  return state;
}

}  // namespace

// One of the two settings files is missing here, and still no difference may be listed: the files
// are shown in the report but not judged.
TEST(JudgeTest, TunedMachineIsInPlaceWhateverTheSettingsFiles) {
  const TuningState state = tunedMachine();
  EXPECT_EQ(tuningDifferences(state), std::vector<std::string>{});
  // The caller hands over the differences; with an empty list the sentence is built from the
  // counts in the state.
  EXPECT_EQ(summaryLine(state, {}),
            "Tuning in place: 2 USB interrupts on CPU 2 only, 3 player threads on CPU 3 only "
            "and real-time.");
}

// At priority 1 nothing real-time is below the output thread: the others run
// under the normal policy, and that is in place.
TEST(JudgeTest, AtTheLowestPriorityTheOthersUnderTheNormalPolicyAreInPlace) {
  TuningState state = tunedMachine();
  // 1 is the lowest real-time priority Linux has, so one step below it is 0, which belongs to the
  // normal policy.
  state.playerThreads[1].priority = 1;
  // Threads 812 and 814, that is, all but the output thread.
  for (size_t i : {0u, 2u}) {
    state.playerThreads[i].policy = SCHED_OTHER;
    state.playerThreads[i].priority = 0;
  }
  EXPECT_EQ(tuningDifferences(state), std::vector<std::string>{});
  EXPECT_EQ(summaryLine(state, {}),
            "Tuning in place: 2 USB interrupts on CPU 2 only, 3 player threads on CPU 3 only, "
            "the output thread alone real-time.");
  // Round-robin at 1 beside it is no step below.
  state.playerThreads[2].policy = SCHED_RR;
  // Equal numbers are a tie even though one thread is FIFO and the other round-robin. Thread 812
  // stays under the normal policy and is not named.
  state.playerThreads[2].priority = 1;
  EXPECT_EQ(tuningDifferences(state),
            std::vector<std::string>{"player thread 814 (RR 1) not below the output thread"});
}

// The main thread is known by its id being the player's, the output thread by its FIFO policy;
// what is left is `other`. Order is then judged against the output thread's priority, 44 being
// below 45.
TEST(JudgeTest, EachThreadHasItsRoleAndItsPlaceInTheOrder) {
  const TuningState state = tunedMachine();
  const struct {
    size_t thread;
    ThreadRole role;
  } cases[] = {{0, ThreadRole::main}, {1, ThreadRole::output}, {2, ThreadRole::other}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.thread);
    EXPECT_EQ(threadRole(state.playerThreads[c.thread], state), c.role);
    EXPECT_EQ(threadOrderInPlace(state.playerThreads[c.thread], state), true);
  }
  // Raising the main thread to 45 ties it with the output thread. Both ends of the tie are out of
  // order, while the third thread, still at 44, keeps its place.
  TuningState tied = state;
  tied.playerThreads[0].priority = 45;
  EXPECT_EQ(threadOrderInPlace(tied.playerThreads[0], tied), false);
  EXPECT_EQ(threadOrderInPlace(tied.playerThreads[1], tied), false);
  EXPECT_EQ(threadOrderInPlace(tied.playerThreads[2], tied), true);
}

// A player that could not make its output thread real-time (no privilege, or
// an RLIMIT_RTPRIO too low) has no order to judge: said, not a departure.
TEST(JudgeTest, APlayerWithoutAnOutputThreadHasNoOrderJudged) {
  TuningState state = tunedMachine();
  // The thread is still called "output", yet its role becomes `other`: the role follows the
  // policy, not the name, which a thread can choose freely.
  state.playerThreads[1].policy = SCHED_RR;
  state.playerThreads[1].priority = 44;
  EXPECT_EQ(threadRole(state.playerThreads[1], state), ThreadRole::other);
  // No value at all, rather than false: false would turn a player without the privilege into a
  // departure.
  for (const PlayerThread& thread : state.playerThreads)
    EXPECT_EQ(threadOrderInPlace(thread, state), std::nullopt);
  EXPECT_EQ(tuningDifferences(state), std::vector<std::string>{});
}

// Each case makes its change on a tuned machine and compares the whole list, so a superfluous
// message or a different order fails as surely as a missing one.
TEST(JudgeTest, EachDepartureIsNamed) {
  const struct {
    const char* what;
    // A plain function pointer: the lambdas convert to it because they capture nothing.
    void (*change)(TuningState&);
    std::vector<std::string> differences;
  } cases[] = {
      {"interrupt on every CPU",
       [](TuningState& s) {
         // The line still fired on CPU 2 alone in the window, but a mask that allows more than CPU
         // 2 is a departure whatever the counts say.
         s.usbInterrupts[1].cpus = Cpus{0, 1, 2, 3};
       },
       {"IRQ 24 on CPUs 0-3, not 2 only"}},
      {"interrupt on the player CPU",
       [](TuningState& s) { s.usbInterrupts[0].cpus = Cpus{3}; },
       {"IRQ 11 on CPUs 3, not 2 only"}},
      {"interrupt mask unreadable",
       [](TuningState& s) { s.usbInterrupts[0].cpus.reset(); },
       {"IRQ 11 has no readable CPU mask"}},
      {"no interrupts file",
       [](TuningState& s) {
         // The flag is what tells this case from a machine without a USB controller, where the
         // list is empty too but nothing differs.
         s.interruptsReadable = false;
         s.usbInterrupts.clear();
       },
       {"/proc/interrupts cannot be read"}},
      {"no player",
       [](TuningState& s) {
         // The threads go with the player, and the one message about the missing process stands
         // for them all.
         s.player.reset();
         s.playerThreads.clear();
       },
       {"no squeezelite process owned by squeezelite"}},
      {"no player account and no player",
       [](TuningState& s) {
         // The message names the account that was searched for, here root. With no process found,
         // nothing is said of a player running as root.
         s.account = rootAccount();
         s.player.reset();
         s.playerThreads.clear();
       },
       {"no squeezelite process owned by root"}},
      {"no player account, root's player",
       [](TuningState& s) {
         // These threads do match the account, and root is a departure all the same. It is told
         // once for the player, not once per thread.
         s.account = rootAccount();
         for (PlayerThread& thread : s.playerThreads)
           thread.users = TaskUsers{0, 0};
       },
       {"player runs as root"}},
      {"an account entry that cannot be used, no player",
       [](TuningState& s) {
         // The entry keeps its name, so the second message still speaks of squeezelite although
         // the uid is 0. The reason given here is repeated in brackets in the first message.
         s.account.uid = 0;
         s.accountUsable = failedBecause("user id 0");
         s.player.reset();
         s.playerThreads.clear();
       },
       {"squeezelite account unusable (user id 0)", "no squeezelite process owned by squeezelite"}},
      {"an account in groups that reach the whole machine",
       [](TuningState& s) {
         // One message per group, in the order of this list.
         s.accountPrivilegedGroups = {"disk", "sudo"};
       },
       {"squeezelite account in group disk", "squeezelite account in group sudo"}},
      {"thread that changed its effective user",
       [](TuningState& s) {
         // The real user still matches the account; a differing effective user alone is enough for
         // a departure, and the message then gives both names.
         s.playerThreads[1].users = TaskUsers{kPlayerUid, 0};
       },
       {"player thread 813 runs as squeezelite/root"}},
      {"thread users unreadable",
       [](TuningState& s) { s.playerThreads[2].users.reset(); },
       {"player thread 814 runs as ?"}},
      {"thread also on CPU 2",
       [](TuningState& s) {
         // CPU 3 is among the allowed ones, but the thread could also run on CPU 2, where the USB
         // interrupts are steered.
         s.playerThreads[2].cpus = Cpus{2, 3};
       },
       {"player thread 814 on CPUs 2-3, not 3 only"}},
      {"thread not real-time",
       [](TuningState& s) { s.playerThreads[0].policy = SCHED_OTHER; },
       {"player thread 812 not real-time (OTHER)"}},
      {"unpinned and plain",
       [](TuningState& s) {
         // One thread can give two messages, CPUs before policy. No thread is FIFO any more, so
         // there is no output thread and no message about the order.
         s.playerThreads[1].cpus = Cpus{0, 1};
         s.playerThreads[1].policy = SCHED_BATCH;
       },
       {"player thread 813 on CPUs 0-1, not 3 only", "player thread 813 not real-time (BATCH)"}},
      {"the output thread at the others' priority",
       [](TuningState& s) { s.playerThreads[1].priority = 44; },
       {"player thread 812 (RR 44) not below the output thread",
        "player thread 814 (RR 44) not below the output thread"}},
      {"a thread raised above the output thread",
       [](TuningState& s) { s.playerThreads[2].priority = 60; },
       {"player thread 814 (RR 60) not below the output thread"}},
      {"the others under the normal policy below an output thread above the lowest",
       [](TuningState& s) {
         // Unlike at priority 1, an output thread at 45 leaves room for a real-time step below it,
         // so the normal policy is a departure here. Each thread is told of its policy and not of
         // its order as well.
         s.playerThreads[0].policy = s.playerThreads[2].policy = SCHED_OTHER;
         s.playerThreads[0].priority = s.playerThreads[2].priority = 0;
       },
       {"player thread 812 not real-time (OTHER)", "player thread 814 not real-time (OTHER)"}},
      {"a line the board keeps on the player CPU",
       [](TuningState& s) { s.usbInterrupts.push_back(fixedByBoard("51", Cpus{3})); },
       {"IRQ 51 kept by the board on CPU 3, the player's CPU 3 among them"}},
      {"a line the board spreads over every CPU",
       [](TuningState& s) {
         // A set of CPUs is a departure as soon as CPU 3 is in it, even if the others are
         // harmless.
         s.usbInterrupts.push_back(fixedByBoard("51", Cpus{0, 1, 2, 3}));
       },
       {"IRQ 51 kept by the board on CPUs 0-3, the player's CPU 3 among them"}},
      {"a line the board keeps where nothing tells",
       [](TuningState& s) { s.usbInterrupts.push_back(nothingTells("51")); },
       {"IRQ 51 kept by the board on CPUs unknown"}},
      {"thread CPUs unreadable",
       [](TuningState& s) { s.playerThreads[0].cpus.reset(); },
       {"player thread 812 has no readable CPUs"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so that no change carries over into the next.
    TuningState state = tunedMachine();
    c.change(state);
    EXPECT_EQ(tuningDifferences(state), c.differences);
  }
}

TEST(JudgeTest, NoUsbControllerIsNoDeparture) {
  TuningState state = tunedMachine();
  state.usbInterrupts.clear();
  EXPECT_EQ(tuningDifferences(state), std::vector<std::string>{});
  // The first 35 characters reach just past the count, which is 0; the rest of the sentence is not
  // compared here.
  EXPECT_EQ(summaryLine(state, {}).substr(0, 35), "Tuning in place: 0 USB interrupts o");
}

// Lines kept by the board are not part of the count of lines on CPU 2, hence "0 USB interrupts".
// Each is named after it with the CPUs it fires on.
TEST(JudgeTest, ALineTheBoardKeepsOffThePlayerCpuIsInPlaceAndSaidSo) {
  TuningState state = tunedMachine();
  state.usbInterrupts = {fixedByBoard("51", Cpus{0})};
  EXPECT_EQ(tuningDifferences(state), std::vector<std::string>{});
  EXPECT_EQ(summaryLine(state, {}),
            "Tuning in place: 0 USB interrupts on CPU 2 only, IRQ 51 kept by the board on CPU 0 "
            "(off the player's CPU 3), 3 player threads on CPU 3 only and real-time.");
  state.usbInterrupts.push_back(fixedByBoard("52", Cpus{0, 1}));
  // The steered line comes last in the list but first in the sentence, and a count of one takes
  // the singular.
  state.usbInterrupts.push_back(tunedMachine().usbInterrupts[0]);
  EXPECT_EQ(summaryLine(state, {}),
            "Tuning in place: 1 USB interrupt on CPU 2 only, IRQ 51 kept by the board on CPU 0 "
            "(off the player's CPU 3), IRQ 52 kept by the board on CPUs 0-1 (off the player's "
            "CPU 3), 3 player threads on CPU 3 only and real-time.");
}

// The state is a tuned one, yet the sentence says it differs: the summary goes by the list it is
// handed and does not judge the state again.
TEST(JudgeTest, SummaryNamesEveryDifference) {
  EXPECT_EQ(summaryLine(tunedMachine(),
                        {"IRQ 24 on CPUs 0-3, not 2 only", "no squeezelite process owned by root"}),
            "Tuning differs: IRQ 24 on CPUs 0-3, not 2 only; no squeezelite process owned by "
            "root.");
}

// Each column is as wide as its longest cell plus two blanks, so one long mask moves all that
// follows. For a thread, MASK is worked out from its CPUs: CPU 3 is bit 3, hence 8. After the
// table come a line per interrupt, the threads' order and waits, and the summary.
TEST(ReportTest, TunedMachineGivesAnAlignedTableAndTheSummary) {
  EXPECT_EQ(tuningReport(tunedMachine()),
            "WHAT      ID   CPUS  MASK               POLICY  PRIORITY  USER         STATE    NAME\n"
            "irq       11   2     4                  -       -         -            ok       "
            "ehci_hcd:usb3\n"
            "irq       24   2     00000000,00000004  -       -         -            ok       "
            "xhci_hcd\n"
            "thread    812  3     8                  RR      44        squeezelite  ok       "
            "squeezelite\n"
            "thread    813  3     8                  FIFO    45        squeezelite  ok       "
            "output\n"
            "thread    814  3     8                  RR      44        squeezelite  ok       "
            "stream\n"
            "settings  -    -     -                  -       -         -            present  "
            "/tonewell/config/network.conf\n"
            "settings  -    -     -                  -       -         -            absent   "
            "/tonewell/config/tone.conf\n"
            "IRQ 11 on CPU 2; mask 4, effective affinity 2, counted in 1 s on CPU 2 +250\n"
            "IRQ 24 on CPU 2; mask 00000000,00000004, effective affinity 2, counted in 1 s on CPU "
            "2 +250\n"
            "THREAD  ROLE    ORDER  LONGEST  WAITED\n"
            "812     main    below  1.204ms  73.905ms\n"
            "813     output  above  0.000ms  3.000ms\n"
            "814     other   below  0.000ms  0.000ms\n"
            "Tuning in place: 2 USB interrupts on CPU 2 only, 3 player threads on CPU 3 only "
            "and real-time.\n");
}

// The table of the player's threads says where the order cannot be told,
// where the kernel keeps no count, and where its count cannot be so: the
// kernel's wait_max of a thread made real-time can count its first wait from
// boot (as the fixture captured on Debian's 6.1 kernel shows), beyond the
// thread's whole wait.
TEST(ReportTest, TheThreadsTableSaysWhatCannotBeToldOrWasNotKept) {
  const struct {
    const char* what;
    void (*change)(TuningState&);
    std::string threads;
  } cases[] = {
      {"no output thread",
       [](TuningState& s) {
         // Without an output thread ORDER shows a dash in every row, a line below the table
         // explains it, and the summary still says the tuning is in place.
         s.playerThreads[1].policy = SCHED_RR;
         s.playerThreads[1].priority = 44;
       },
       "THREAD  ROLE   ORDER  LONGEST  WAITED\n"
       "812     main   -      1.204ms  73.905ms\n"
       "813     other  -      0.000ms  3.000ms\n"
       "814     other  -      0.000ms  0.000ms\n" +
           std::string(kNoOutputThreadLine) +
           "\nTuning in place: 2 USB interrupts on CPU 2 only, 3 player threads on CPU 3 only "
           "and real-time.\n"},
      {"waits not kept, and the output thread at the others' priority",
       [](TuningState& s) {
         // The longest wait goes for all three threads but the whole wait for thread 814 alone,
         // since the two are kept or missing independently. Each gap brings its own line of
         // explanation, the longest wait's first.
         for (PlayerThread& thread : s.playerThreads)
           thread.longestWaitNs.reset();
         s.playerThreads[2].waitedNs.reset();
         // The tie marks all three rows as differing, the output thread's included, while the
         // summary blames the two others and not the output thread.
         s.playerThreads[1].priority = 44;
       },
       "THREAD  ROLE    ORDER    LONGEST  WAITED\n"
       "812     main    differs  unkept   73.905ms\n"
       "813     output  differs  unkept   3.000ms\n"
       "814     other   differs  unkept   unkept\n" +
           std::string(kLongestWaitUnkeptLine) + "\n" + kTotalWaitUnkeptLine +
           "\nTuning differs: player thread 812 (RR 44) not below the output thread; player "
           "thread 814 (RR 44) not below the output thread.\n"},
      {"a longest wait beyond the whole",
       [](TuningState& s) {
         // About 11.65 s as the longest wait against 1.091 ms in all: a part cannot exceed the
         // whole, so the longest is shown as "unsure" and the whole is kept. This is no departure.
         s.playerThreads[1].longestWaitNs = 11653681805ULL;
         s.playerThreads[1].waitedNs = 1091111ULL;
       },
       "THREAD  ROLE    ORDER  LONGEST  WAITED\n"
       "812     main    below  1.204ms  73.905ms\n"
       "813     output  above  unsure   1.091ms\n"
       "814     other   below  0.000ms  0.000ms\n" +
           std::string(kLongestWaitUnsureLine) +
           "\nTuning in place: 2 USB interrupts on CPU 2 only, 3 player threads on CPU 3 only "
           "and real-time.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TuningState state = tunedMachine();
    c.change(state);
    const std::string report = tuningReport(state);
    // The search is case-sensitive: the rows of the first table say "thread" in small letters, so
    // the first match is the second table's heading. If the heading were missing, substr would
    // throw and the test would fail.
    EXPECT_EQ(report.substr(report.find("THREAD")), c.threads);
  }
}

TEST(ReportTest, DeparturesShowInTheirRows) {
  TuningState state = tunedMachine();
  // This replaces the whole line, so its counts and effective affinity are gone too, and the
  // report says "not reported" and "on no CPU".
  state.usbInterrupts[0] = steerable("11", "ehci_hcd:usb3", "", std::nullopt);
  // The CPU list and the mask text are separate fields, and both are changed so that the row
  // agrees with itself. Growth and effective affinity still name CPU 2 and are printed as they
  // are.
  state.usbInterrupts[1].cpus = Cpus{0, 1, 2, 3};
  state.usbInterrupts[1].mask = "f";
  // With no player a single "player" row marked absent takes the place of the thread rows, and the
  // table of roles and waits is left out.
  state.player.reset();
  state.playerThreads.clear();
  state.settingsFiles.clear();
  EXPECT_EQ(tuningReport(state),
            "WHAT    ID  CPUS  MASK  POLICY  PRIORITY  USER         STATE       NAME\n"
            "irq     11  ?     ?     -       -         -            unreadable  ehci_hcd:usb3\n"
            "irq     24  0-3   f     -       -         -            differs     xhci_hcd\n"
            "player  -   -     -     -       -         squeezelite  absent      squeezelite\n"
            "IRQ 11 has no readable CPU mask; mask unreadable, effective affinity not reported, "
            "counted in 1 s on no CPU\n"
            "IRQ 24 on CPUs 0-3, not 2 only; mask f, effective affinity 2, counted in 1 s on CPU 2 "
            "+250\n"
            "Tuning differs: IRQ 11 has no readable CPU mask; IRQ 24 on CPUs 0-3, not 2 only; "
            "no squeezelite process owned by squeezelite.\n");
}

// The rows stay "ok", since each thread runs as the account given and is pinned and ordered as it
// should be. Running as root is a matter of the player as a whole and appears in the summary.
TEST(ReportTest, ARootPlayerShowsItsUserAndDiffers) {
  TuningState state = tunedMachine();
  state.account = rootAccount();
  state.playerThreads.resize(2);
  for (PlayerThread& thread : state.playerThreads)
    thread.users = TaskUsers{0, 0};
  state.settingsFiles.clear();
  state.usbInterrupts.clear();
  EXPECT_EQ(tuningReport(state),
            "WHAT    ID   CPUS  MASK  POLICY  PRIORITY  USER  STATE  NAME\n"
            "thread  812  3     8     RR      44        root  ok     squeezelite\n"
            "thread  813  3     8     FIFO    45        root  ok     output\n"
            "THREAD  ROLE    ORDER  LONGEST  WAITED\n"
            "812     main    below  1.204ms  73.905ms\n"
            "813     output  above  0.000ms  3.000ms\n"
            "Tuning differs: player runs as root.\n");
}

// For a line the board keeps, CPUS shows where it fires and MASK what the mask reads, so CPU 0 can
// stand beside f. Its state is "board" off the player's CPU, and "differs" on it or when nothing
// tells.
TEST(ReportTest, TheDacsLineAndTheBoardsLinesAreShownAsSuch) {
  TuningState state = tunedMachine();
  state.usbInterrupts[0].device = "ehci_hcd:usb1, uhci_hcd:usb2";
  state.usbInterrupts[0].dacCards = {"Audio"};
  state.usbInterrupts.push_back(fixedByBoard("51", Cpus{0}));
  // Two cards on one controller give two notes behind the device name, in this order.
  state.usbInterrupts.back().dacCards = {"DAC", "Headset"};
  state.usbInterrupts.push_back(fixedByBoard("52", Cpus{2, 3}));
  state.usbInterrupts.push_back(nothingTells("53"));
  state.playerThreads.resize(2);
  state.settingsFiles.clear();
  EXPECT_EQ(tuningReport(state),
            "WHAT    ID   CPUS  MASK               POLICY  PRIORITY  USER         STATE    NAME\n"
            "irq     11   2     4                  -       -         -            ok       "
            "ehci_hcd:usb1, uhci_hcd:usb2 (DAC hw:CARD=Audio)\n"
            "irq     24   2     00000000,00000004  -       -         -            ok       "
            "xhci_hcd\n"
            "irq     51   0     f                  -       -         -            board    "
            "3f980000.usb, dwc2_hsotg:usb1 (DAC hw:CARD=DAC) (DAC hw:CARD=Headset)\n"
            "irq     52   2-3   f                  -       -         -            differs  "
            "3f980000.usb, dwc2_hsotg:usb1\n"
            "irq     53   ?     ?                  -       -         -            differs  "
            "3f980000.usb, dwc2_hsotg:usb1\n"
            "thread  812  3     8                  RR      44        squeezelite  ok       "
            "squeezelite\n"
            "thread  813  3     8                  FIFO    45        squeezelite  ok       "
            "output\n"
            "IRQ 11 on CPU 2; mask 4, effective affinity 2, counted in 1 s on CPU 2 +250\n"
            "IRQ 24 on CPU 2; mask 00000000,00000004, effective affinity 2, counted in 1 s on CPU "
            "2 +250\n"
            "IRQ 51 kept by the board on CPU 0 (off the player's CPU 3); mask f, effective "
            "affinity not reported, counted in 1 s on no CPU\n"
            "IRQ 52 kept by the board on CPUs 2-3, the player's CPU 3 among them; mask f, "
            "effective affinity not reported, counted in 1 s on no CPU\n"
            "IRQ 53 kept by the board on CPUs unknown; mask unreadable, effective affinity not "
            "reported, counted in 1 s on no CPU\n"
            "THREAD  ROLE    ORDER  LONGEST  WAITED\n"
            "812     main    below  1.204ms  73.905ms\n"
            "813     output  above  0.000ms  3.000ms\n"
            "Tuning differs: IRQ 52 kept by the board on CPUs 2-3, the player's CPU 3 among "
            "them; IRQ 53 kept by the board on CPUs unknown.\n");
}

// A thread may name itself anything, and a driver's name reaches
// /proc/interrupts as it is: neither may move the cursor or rewrite the
// console, whatever form the control takes.
TEST(ReportTest, NamesFromTheMachineShowNoControlCharacter) {
  TuningState state = tunedMachine();
  state.usbInterrupts.resize(1);
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the 2
  // would become part of \x9b. The bytes c2 9b are one control character in UTF-8 and give one
  // question mark, as do the escape and the bell.
  state.usbInterrupts[0].device =
      "ehci\xc2\x9b"
      "2J\x1b]0;x\x07";
  state.playerThreads.resize(1);
  // Here 9b stands alone, which is not valid UTF-8, and must be replaced as well. The carriage
  // return could otherwise move the cursor back to the start of the row.
  state.playerThreads[0].name = "squeeze\x9blite\r";
  state.settingsFiles.clear();
  const std::string report = tuningReport(state);
  EXPECT_NE(report.find("ehci?2J?]0;x?\n"), std::string::npos) << report;
  EXPECT_NE(report.find("squeeze?lite?\n"), std::string::npos) << report;
}

TEST(ReportTest, AlignedTableLeavesNoTrailingBlanks) {
  // The first column is three wide and the second two, with two blanks between columns. The empty
  // last cell of the first row adds no padding behind "bb".
  EXPECT_EQ(alignedTable({{"a", "bb", ""}, {"ccc", "d", "e"}}), "a    bb\nccc  d   e\n");
  // No rows give an empty string, not a lone line break.
  EXPECT_EQ(alignedTable({}), "");
}

// The supervision's line stands above the summary when it has run: the starts
// since boot, the restarts among them, how long the player has run (or that
// none runs) and the last end.
TEST(ReportTest, TheSupervisionsLineShowsRestartsRunningTimeAndTheLastEnd) {
  struct Case {
    PlayerRecord record;
    long now;
    const char* line;
  };
  // Restarts are the starts less one, and the running time is `now` less the birth: 75 - 30 is 45
  // s, 230 - 30 is 3 min 20 s, 7500 s is 2 h 05 min. In the last case the machine does have a
  // player, but the record says it is not running, and the record decides.
  const Case cases[] = {
      {{1, 30, true, "", 0, false},
       75,
       "Supervised player: started 1 time since boot (0 restarts); running for 45 s; last end: "
       "none."},
      {{2, 30, true, "killed by signal 9 (SIGKILL)", 0, false},
       230,
       "Supervised player: started 2 times since boot (1 restart); running for 3 min 20 s; last "
       "end: killed by signal 9 (SIGKILL)."},
      {{12, 100, true, "exit status 0", 0, false},
       100 + 7500,
       "Supervised player: started 12 times since boot (11 restarts); running for 2 h 05 min; "
       "last end: exit status 0."},
      {{9, 100, false, "exit status 1", 9, true},
       130,
       "Supervised player: started 9 times since boot (8 restarts); not running; last end: exit "
       "status 1."},
  };
  // A record that says the player runs, with no player found: the
  // supervisor was stopped with it.
  TuningState stopped = tunedMachine();
  // The record below still says running, so it takes both the record and a player that was found
  // for a running time to be shown.
  stopped.player.reset();
  stopped.playerThreads.clear();
  stopped.supervision = PlayerRecord{3, 30, true, "exit status 0", 0, false};
  stopped.now = 90;
  EXPECT_NE(tuningReport(stopped).find("(2 restarts); not running; last end: exit status 0.\n"),
            std::string::npos)
      << tuningReport(stopped);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TuningState state = tunedMachine();
    const std::string without = tuningReport(state);
    state.supervision = c.record;
    state.now = c.now;
    const std::string report = tuningReport(state);
    // The summary is the report's last line, so its position in the report without supervision is
    // where the new line must go. Everything before and after has to stay the same to the letter.
    const size_t summary = without.rfind("Tuning in place");
    EXPECT_EQ(report, without.substr(0, summary) + c.line + "\n" + without.substr(summary));
  }
}
