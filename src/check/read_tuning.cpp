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

std::optional<std::vector<int>> threadCpus(pid_t thread) {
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

// The main thread first, then the others in the order of their ids.
std::vector<PlayerThread> readThreads(pid_t pid) {
  std::vector<pid_t> ids = listThreads(pid);
  std::sort(ids.begin(), ids.end(),
            [pid](pid_t a, pid_t b) { return (a == pid) != (b == pid) ? a == pid : a < b; });
  std::vector<PlayerThread> threads;
  for (pid_t id : ids) {
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(id);
    const std::optional<TaskStat> stat = parseTaskStat(firstLineOf(task + "/stat"));
    if (stat)  // a thread that ended meanwhile is no longer the player's
      threads.push_back({id, stat->name, threadCpus(id), stat->policy, stat->priority,
                         parseStatusUsers(readText(task + "/status").value_or("")),
                         parseTotalWait(firstLineOf(task + "/schedstat")),
                         parseLongestWait(readText(task + "/sched").value_or(""))});
  }
  return threads;
}

}  // namespace

TuningState readTuningState() {
  TuningState state;
  state.usbInterrupts = readUsbInterrupts("", kDeliveryWindowMs, state.interruptsReadable);
  readUsbIrqThreads("", state);
  const AccountLookup& lookup = playerAccountLookup();
  state.account = lookup.account;
  state.accountUnusable = lookup.unusable;
  if (!isRoot(state.account))
    state.accountPrivilegedGroups = privilegedGroups(state.account);
  // A start does not start a player of an account it cannot use.
  if (lookup.unusable.empty())
    state.player = findPlayer(state.account);  // as the start finds it
  if (state.player)
    state.playerThreads = readThreads(*state.player);
  for (const char* path : {kNetworkSettingsPath, kPlayerSettingsPath}) {
    const std::string read = settingsFileToRead(path);  // as the start reads it
    state.settingsFiles.push_back({read, fileExists(read)});
  }
  if (fileExists(kPlayerRecordPath))
    state.supervision = readPlayerRecord();
  state.now = bootSeconds();
  return state;
}
