// SPDX-License-Identifier: MIT
#include "start/player_birth.h"

#include <grp.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "appliance/cpu_layout.h"
#include "util/decimal.h"
#include "util/read_text.h"
#include "util/thread_order.h"

namespace {

// Sets soft and hard limit to `value`. Lowering a hard limit is always
// allowed, raising it needs CAP_SYS_RESOURCE; without it the soft limit is
// raised as far as the hard one allows. Returns whether `value` was set.
bool setLimit(int resource, rlim_t value) {
  const rlimit wanted{value, value};
  if (setrlimit(resource, &wanted) == 0)
    return true;
  rlimit now{};
  if (getrlimit(resource, &now) == 0) {
    now.rlim_cur = now.rlim_max;
    (void)setrlimit(resource, &now);
  }
  return false;
}

void resetSignals() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  // SIGKILL, SIGSTOP and the C library's own signals refuse; they need nothing.
  for (int signal = 1; signal < NSIG; ++signal)
    (void)sigaction(signal, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  (void)sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The highest capability number this kernel knows; CAP_LAST_CAP of the
// headers when the kernel does not say.
int lastCapability() {
  const std::optional<unsigned long long> last =
      parseWholeNumber(firstLineOf("/proc/sys/kernel/cap_last_cap"), 0, 63);
  return last ? static_cast<int>(*last) : CAP_LAST_CAP;
}

// no_new_privs: from the exec on, a set-user-id or set-group-id program or a
// file's capabilities give nothing. Ambient and inheritable capabilities
// would pass through the exec; both are emptied.
bool closeWaysUp() {
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
    return false;
  // A kernel without ambient capabilities (before 4.3) answers EINVAL.
  if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL)
    return false;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, data) != 0)
    return false;
  for (__user_cap_data_struct& word : data)
    word.inheritable = 0;
  return syscall(SYS_capset, &header, data) == 0;
}

// Empties the bounding set, which needs CAP_SETPCAP, so while still root.
// Returns whether it is empty.
bool emptyBoundingSet() {
  bool empty = true;
  const int last = lastCapability();
  for (int cap = 0; cap <= last; ++cap)
    if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0 && prctl(PR_CAPBSET_READ, cap, 0, 0, 0) != 0)
      empty = false;
  return empty;
}

// Groups first (it needs root), then the group ids, then the user ids, which
// ends root's privileges and clears the capabilities.
bool takeAccount(const PlayerAccount& account) {
  if (setgroups(account.groups.size(), account.groups.data()) != 0 ||
      setresgid(account.gid, account.gid, account.gid) != 0 ||
      setresuid(account.uid, account.uid, account.uid) != 0)
    return false;
  uid_t ruid, euid, suid;
  gid_t rgid, egid, sgid;
  if (getresuid(&ruid, &euid, &suid) != 0 || getresgid(&rgid, &egid, &sgid) != 0)
    return false;
  const bool idsTaken = ruid == account.uid && euid == account.uid && suid == account.uid &&
                        rgid == account.gid && egid == account.gid && sgid == account.gid;
  // A process that could become root again would give it back to the player.
  return idsTaken && setuid(0) != 0 && seteuid(0) != 0;
}

}  // namespace

PlayerBirth playerBirth(const PlayerAccount& account, const PlayerTuning& tuning) {
  PlayerBirth birth{account, tuning.priority, tuning.memlockBytes};
  if (birth.priority && !otherThreadsPolicy(*birth.priority))
    birth.priority.reset();
  return birth;
}

bool bearPlayer(const PlayerBirth& birth, BirthReport& report) {
  report = BirthReport{};
  // Root's privileges override both limits; they matter to the account.
  const bool root = isRoot(birth.account);
  if (!root && birth.priority)
    report.rtprioRaised = setLimit(RLIMIT_RTPRIO, static_cast<rlim_t>(*birth.priority));
  if (!root)
    report.memlockRaised = setLimit(RLIMIT_MEMLOCK, birth.memlockBytes);
  umask(022);
  resetSignals();

  // Where the machine lacks the player CPU the child goes on unpinned and
  // under the ordinary policy, as real-time work must not compete with
  // everything else on every CPU; the pinning after the start then ends the
  // start with status 1. A refused policy shows in the scheduling pass. Every
  // thread the player makes inherits this policy, below the output thread's.
  const cpu_set_t cpus = playerCpuSet();
  if (sched_setaffinity(0, sizeof cpus, &cpus) == 0 && birth.priority) {
    const ThreadPolicy others = *otherThreadsPolicy(*birth.priority);
    sched_param param{};
    param.sched_priority = others.priority;
    (void)sched_setscheduler(0, others.policy, &param);
  }

  // Root's own player (a machine without the account) keeps its bounding set:
  // it locks its memory and makes its output thread real-time by root's
  // capabilities.
  if (!closeWaysUp())
    return false;
  if (!root)
    report.boundingEmptied = emptyBoundingSet();
  if (!root && !takeAccount(birth.account))
    return false;
  report.accountTaken = true;
  return true;
}
