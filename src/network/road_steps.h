// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "appliance/config.h"
#include "util/machine.h"
#include "util/outcome.h"
#include "util/shell.h"

// The steps every manager's road is made of: the manager's commands, bounded
// in time, and the files written, rewritten or removed, each reporting the
// step that failed and why; the roads run them in order up to the first that
// fails. A step's Outcome names, when it fails, the step (the command, or
// what was done to which file), why, and whether the owner must act on it.

// The time each manager command may take before it is ended and its step
// fails, and the time all of a start's manager commands may take together:
// the network stage of a start never holds the boot up for longer.
inline constexpr int kManagerCommandSeconds = 30;
inline constexpr int kNetworkStageSeconds = 90;
// How long a later start waits for eth0 to hold what the manager was given
// at an earlier start before it has the manager apply it again.
inline constexpr int kSettleSeconds = 10;
// Why a step was not run: the stage's time was spent.
inline constexpr const char* kStageTimeUpText = "not run: the network stage's 90 s are spent";

// What a road did: whether it changed anything, and how it ended (the step
// that failed, when one did).
struct Applied {
  bool changed = true;
  Outcome outcome;
  bool removed = false;  // on the DHCP road: Tonewell's part is gone
  // A line the road says after the finding, on the console and in the debug
  // log: how it handed the address over, where the manager's usual way is
  // not the only one.
  const char* said = nullptr;
};

// The network stage of a start: the machine the roads work on (every file a
// road reads or writes is below its root, its commands go through its
// runner), and the time its manager commands may still take.
struct Stage : Machine {
  std::chrono::steady_clock::time_point end =
      std::chrono::steady_clock::now() + std::chrono::seconds(kNetworkStageSeconds);
  int settleSeconds = kSettleSeconds;  // see holdsNow
};

// The seconds the next command of `stage` may take: kManagerCommandSeconds,
// or what is left of the stage when that is less.
int secondsLeft(const Stage& stage);

// Runs one of the manager's commands, for its time at most. What it printed
// is shown on the console only when it fails, and then goes into the reason
// too.
Outcome runStep(const Stage& stage, const std::string& command);

// What a query of the machine's state prints; empty when it fails or gives
// no answer in time.
std::string outputOf(const Stage& stage, const std::string& query);

// Runs a query whose answer a road acts on, as outputOf does, its output in
// `output` (empty when the query failed, as one for something that is not
// there does). A query that gave no answer in time (ended at its limit, or
// not run for want of the stage's time) is a manager that does not answer,
// not one that says "none": its step fails, said on the console as
// runStep's is.
Outcome answerOf(const Stage& stage, const std::string& query, std::string& output);

inline constexpr const char* kResolvConf = "/etc/resolv.conf";

// True when eth0 holds the static address, route and name server
// (eth0Holds), or comes to hold them within the stage's settleSeconds: at boot the
// manager may still be applying what it was given at the last start. What
// was written is applied again only where eth0 does not come to hold it.
bool holdsNow(const Stage& stage, const NetworkConfig& network);

// Whether a file may be written into `folder`: it must be a folder (not a
// link to one) that only root can write, as the managers' folders are; not
// done, and why, when it is not.
Outcome safeFolder(const std::string& folder);

// True when `path` is a regular file of root's, looked at where it stands.
bool rootsFileAt(const std::string& path);

// True when `path` is a link to /dev/null, as systemctl and networkctl mask
// a file.
bool maskedWithDevNull(const std::string& path);

// Writes `text` whole as `path`: a link or file there is replaced, never
// followed. A file that cannot be written (a full disk, a read-only file
// system) is the owner's to mend: its step is said on the console too, as
// rewriteOwn's is.
Outcome writeOwn(const std::string& path, const std::string& text);

Outcome removeOwn(const std::string& path);

// Rewrites the file `path` in place to `text` (see rewriteInPlace), its copy
// kept in the machine's settings folder, which the unit lets a start write
// where the managers' folders are read-only.
Outcome rewriteOwn(const Stage& stage, const std::string& path, const std::string& text);

// Makes `server` the only name server in the machine's resolv.conf: the file
// rewritten in place (rewriteOwn), as it keeps its inode, or written whole
// where there is none. A link there is resolvconf's or systemd-resolved's,
// which keep the file themselves: it is left alone.
Outcome writeNameServer(const Stage& stage, const std::string& server);

// Runs `steps` in order up to the first that fails.
template <typename... Steps>
Outcome inOrder(Steps... steps) {
  Outcome outcome;
  (void)((outcome = steps(), outcome.done) && ...);
  return outcome;
}

// A DHCP road: the steps that remove Tonewell's part, then those that give
// eth0 back to DHCP, each run up to the first that fails; what the road did
// is said as it was.
template <typename Removal, typename GiveBack>
Applied takenBack(Removal removal, GiveBack given) {
  if (Outcome failed = removal(); !failed.done)
    return {true, failed, false};
  return {true, given(), true};
}
