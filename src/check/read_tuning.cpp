// SPDX-License-Identifier: MIT
#include "check/read_tuning.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>

#include "appliance/config.h"
#include "appliance/earlier_settings.h"
#include "appliance/player_lookup.h"
#include "check/proc_text.h"
#include "check/read_irq.h"
#include "check/sched_waits.h"
#include "util/read_text.h"
#include "util/threads.h"

namespace {

// The ids of the threads of `pid` on `machine`, the main thread first, then
// the others in the order of their ids.
std::vector<pid_t> threadIds(const Machine& machine, pid_t pid) {
  std::vector<pid_t> ids = listThreads(pid, machine);
  // Puts `pid` before the rest and orders the others by id: for pid 40, the ids 57, 12, 40 become
  // 40, 12, 57. Two ids that are both `pid` or both not are compared as numbers, which keeps the
  // order strict, as std::sort requires.
  std::sort(ids.begin(), ids.end(),
            [pid](pid_t a, pid_t b) { return (a == pid) != (b == pid) ? a == pid : a < b; });
  return ids;
}

// Each thread's files are read one after another while it may be running, so its values are not
// from a single instant. Only the stat line decides whether a thread is kept; an unreadable status
// or sched file goes to its parser as empty text.
std::vector<PlayerThread> readThreads(const Machine& machine, pid_t pid, const ThreadCpus& cpusOf) {
  std::vector<PlayerThread> threads;
  for (pid_t id : threadIds(machine, pid)) {
    const std::string task =
        onMachine(machine, "/proc/" + std::to_string(pid) + "/task/" + std::to_string(id));
    const std::optional<TaskStat> stat = parseTaskStat(firstLineOf(task + "/stat"));
    if (stat)  // a thread that ended meanwhile is no longer the player's
      threads.push_back({id, stat->name, cpusOf(id), stat->policy, stat->priority,
                         parseStatusUsers(readText(task + "/status").value_or("")),
                         parseTotalWait(firstLineOf(task + "/schedstat")),
                         parseLongestWait(readText(task + "/sched").value_or(""))});
  }
  return threads;
}

}  // namespace

// Gives nothing when the call fails, as it does for a thread that has ended since it was listed.
// Counting up from CPU 0 yields the ascending order that CPU sets in TuningState keep.
std::optional<std::vector<int>> kernelThreadCpus(pid_t thread) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(thread, sizeof set, &set) != 0)
    return std::nullopt;
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set))
      cpus.push_back(cpu);
  return cpus;
}

TuningState readMachineTuning(const Machine& machine, const AccountLookup& lookup,
                              std::optional<pid_t> player, const ThreadCpus& cpusOf, int windowMs) {
  TuningState state;
  state.usbInterrupts = readUsbInterrupts(machine, windowMs, state.interruptsReadable);
  // Must follow the line above, whose interrupt numbers tell the USB threads from the others.
  readUsbIrqThreads(machine, state);
  state.account = lookup.account;
  state.accountUsable = lookup.usable;
  if (!isRoot(state.account))
    state.accountPrivilegedGroups = privilegedGroups(state.account);
  state.player = player;
  // The threads stay empty without a player, and also when none of their stat lines could be
  // parsed; state.player tells the two cases apart.
  if (state.player)
    state.playerThreads = readThreads(machine, *state.player, cpusOf);
  for (const char* path : {kNetworkSettingsPath, kPlayerSettingsPath}) {
    // The path is stored without the machine's prefix, which is added only to test whether the
    // file exists.
    const std::string read = settingsFileToRead(path, machine);  // as the start reads it
    state.settingsFiles.push_back({read, fileExists(onMachine(machine, read))});
  }
  const std::string record = onMachine(machine, kPlayerRecordPath);
  if (fileExists(record))
    state.supervision = readPlayerRecord(record);
  // Read after the record, so that the clock is not behind the times already written there.
  state.now = bootSeconds();
  return state;
}

TuningState readTuningState() {
  const AccountLookup& lookup = playerAccountLookup();
  // A start does not start a player of an account it cannot use.
  const std::optional<pid_t> player =
      lookup.usable.done ? findPlayer(lookup.account) : std::nullopt;
  return readMachineTuning(thisMachine(), lookup, player, kernelThreadCpus, kDeliveryWindowMs);
}
