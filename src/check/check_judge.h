// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "check/tuning_state.h"

// Whether the machine is tuned as a start leaves it: every USB host-controller
// interrupt on the USB interrupt CPU alone, and every thread of the player on
// the player CPU alone and real-time (round-robin, or first-in first-out for
// the threads the player made real-time itself; the normal policy for the
// others where the output thread has the lowest real-time priority, see
// otherThreadsPolicy), run by the player account, its output thread (where
// it has one) above every other thread of it.
// A player that runs as root, on a machine without the account, differs, as
// does an entry for the account that a start cannot use, and an account in a
// group that is a way to the whole machine (root, shadow, disk, sudo, adm,
// kmem).

bool usbInterruptInPlace(const UsbInterrupt& interrupt);
// On the player CPU alone, under a policy a start leaves, run by the account.
bool playerThreadInPlace(const PlayerThread& thread, const TuningState& state);

// A player thread's role, as far as the outside tells it: the thread the
// player made first-in first-out real-time itself (its output thread), its
// main thread (the player's control connection to its server), and the
// others (the stream and the decoder, which look alike from outside).
enum class ThreadRole { output, main, other };
ThreadRole threadRole(const PlayerThread& thread, const TuningState& state);
std::string roleName(ThreadRole role);

// Whether `thread` stands where the order puts it: an output thread above
// every other thread of the player, any other thread below every output
// thread. A thread of the normal policy stands below every real-time one.
// Nothing where the player has no output thread (it could not make one
// real-time: without the privilege, or with too low an RLIMIT_RTPRIO, which a
// start logs): the order cannot be told then, and is no departure.
std::optional<bool> threadOrderInPlace(const PlayerThread& thread, const TuningState& state);

// A thread's user as --check shows it: the account's name, root, or the
// number; "real/effective" when the two differ; "?" when unknown.
std::string threadUser(const PlayerThread& thread, const PlayerAccount& account);

// What differs from a tuned machine, one short phrase each, in table order;
// empty when the tuning is in place. The settings files are shown, not judged.
std::vector<std::string> tuningDifferences(const TuningState& state);

// The one closing line: what is in place, or every difference.
std::string summaryLine(const TuningState& state, const std::vector<std::string>& differences);
