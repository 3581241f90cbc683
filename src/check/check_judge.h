// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "check/tuning_state.h"

// Whether the machine is tuned as a start leaves it: every USB host-controller
// interrupt on the USB interrupt CPU alone, and every thread of the player on
// the player CPU alone and real-time (round-robin, or first-in first-out for
// the threads the player made real-time itself), run by the player account.
// A player that runs as root, on a machine without the account, differs, as
// does an entry for the account that a start cannot use, and an account in a
// group that is a way to the whole machine (root, shadow, disk, sudo, adm,
// kmem).

bool usbInterruptInPlace(const UsbInterrupt& interrupt);
bool playerThreadInPlace(const PlayerThread& thread, const PlayerAccount& account);

// A thread's user as --check shows it: the account's name, root, or the
// number; "real/effective" when the two differ; "?" when unknown.
std::string threadUser(const PlayerThread& thread, const PlayerAccount& account);

// What differs from a tuned machine, one short phrase each, in table order;
// empty when the tuning is in place. The settings files are shown, not judged.
std::vector<std::string> tuningDifferences(const TuningState& state);

// The one closing line: what is in place, or every difference.
std::string summaryLine(const TuningState& state, const std::vector<std::string>& differences);
