// SPDX-License-Identifier: MIT
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/args.h"
#include "app/start_lock.h"
#include "appliance/config.h"

// `tonewell --configure`: the first start's questions asked on the terminal
// the owner runs it on (over SSH or a serial console), stored in the two
// settings files for the next start. Nothing else is changed: no interrupt,
// no network setting, no player.

// What a finished --configure says, then how to use what it stored.
inline constexpr const char* kConfigureStored = "Stored ";
inline constexpr const char* kConfigureRestart =
    "The next start uses these settings: sudo systemctl restart tonewell";
// After kConfigureRestart once a static address was stored.
inline constexpr const char* kConfigureSshWarning =
    "The restart gives eth0 the new address: an SSH session to the old one ends\n"
    "there; reconnect to the new address.";
// What --configure says when the answers ended before the last question,
// followed by the settings file it left as it was.
inline constexpr const char* kConfigureEnded =
    "The answers ended before the last question; left as it was: ";
// What --configure says when a file could not be stored, followed by its
// path, ": " and why.
inline constexpr const char* kConfigureNotStored = "Not stored: ";
// The line after startRunningLine when a start holds the lock.
inline constexpr const char* kConfigureBesideAStart =
    "A start is asking on the console or setting the appliance up: answer it there, or stop it "
    "with sudo systemctl stop tonewell and run tonewell --configure again.";
// The line when no lock could be had, followed by why.
inline constexpr const char* kConfigureNoLock =
    "tonewell --configure must make sure that no start runs and could not (run it as root); "
    "nothing was changed: ";

// The lines --configure prints, before any question, for a lock that is not
// its own; empty when `lock` is taken and the questions may come.
std::vector<std::string> configureRefusal(const StartLock& lock);

// Runs the dialogues of `part` over `in` and `out` with the device lines the
// player listed, network first; each file is stored only when all its
// questions were answered, the player's questions only once the network's
// were. The other part's file is left as it is. The values in the files now
// are offered as the answers (Enter keeps each). Says on `out` what was stored
// and how to use it (with kConfigureSshWarning for a static address). Returns
// true when the files of `part` were stored.
bool configureSettings(NetworkConfig& network, PlayerConfig& player,
                       const std::vector<std::string>& deviceLines, std::istream& in,
                       std::ostream& out, ConfigurePart part = ConfigurePart::both);

// The whole run of --configure on the program's terminal: the lock, the
// player's device listing, the dialogues of `part`. Returns the exit status: 0
// when the files of `part` were stored, else 1.
int configureOnTerminal(ConfigurePart part = ConfigurePart::both);
