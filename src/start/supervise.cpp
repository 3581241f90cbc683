// SPDX-License-Identifier: MIT
#include "start/supervise.h"

#include <sys/wait.h>

#include <csignal>
#include <cstring>

PlayerEnd playerEnd(int status) {
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const char* name = sigabbrev_np(signal);
    PlayerEnd end{"killed by signal " + std::to_string(signal), true};
    // sigabbrev_np gives null for a signal without an abbreviation, such as a real-time one; the
    // text then keeps the number alone.
    if (name != nullptr)
      end.text += std::string(" (SIG") + name + ")";
    // A crash such as SIGSEGV still counts as the player's own end, so it can lengthen the run of
    // quick ends.
    end.onItsOwn = signal != SIGKILL && signal != SIGTERM && signal != SIGINT && signal != SIGHUP;
    return end;
  }
  return {"exit status " + std::to_string(WEXITSTATUS(status)), true};
}

PlayerEnd unknownPlayerEnd() {
  // Only a parent learns how its child ended; such a player is counted as
  // one that ran, so its end never makes the next start wait.
  return {"ended, how is not known", false};
}

PlayerRecord recordEnd(PlayerRecord record, const PlayerEnd& end, long now) {
  record.running = false;
  record.lastEnd = end.text;
  // Born at 100, an end at 109 is quick and one at 110 is not.
  if (end.onItsOwn && now - record.bornAt < kQuickEndSeconds) {
    ++record.quickEnds;
  } else {
    record.quickEnds = 0;
    // Clearing this lets a later run of quick ends be told afresh.
    record.said = false;
  }
  return record;
}

// Leaves quickEnds and said as they are, so that a run of quick ends spans several starts.
PlayerRecord recordBirth(PlayerRecord record, long now) {
  ++record.births;
  record.bornAt = now;
  record.running = true;
  return record;
}

long pauseBeforeBirth(const PlayerRecord& record) {
  if (record.quickEnds < 2)
    return 0;
  long pause = 1;
  // Two quick ends give 1, three 4, four 16; five reach 64, which the return cuts to 60. Stopping
  // at the limit also keeps a long run from overflowing the product.
  for (long n = 2; n < record.quickEnds && pause < kLongestPauseSeconds; ++n)
    pause *= kPauseGrowth;
  return pause < kLongestPauseSeconds ? pause : kLongestPauseSeconds;
}

bool quickEndsAreDue(const PlayerRecord& record) {
  // Until said is set, the line stays due at each further quick end.
  return record.quickEnds >= kQuickEndsToSay && !record.said;
}

std::string quickEndsLine(const PlayerRecord& record, const std::string& settingsFile) {
  return "Squeezelite keeps ending at once (" + record.lastEnd +
         "): it is started again with growing pauses, and at once when a sound "
         "device appears. Check that the DAC is connected and on, and the settings in " +
         settingsFile + ".";
}

std::string playerEndedLine(pid_t pid, long seconds, const PlayerEnd& end) {
  std::string line = "Squeezelite";
  if (pid > 0)
    line += " (process " + std::to_string(pid) + ")";
  line += " ended";
  if (seconds >= 0)
    line += " after " + std::to_string(seconds) + " s";
  return line + ": " + end.text + ".";
}
