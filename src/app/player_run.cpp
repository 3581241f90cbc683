// SPDX-License-Identifier: MIT
#include "app/player_run.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>

#include "appliance/config.h"
#include "appliance/earlier_settings.h"
#include "appliance/player_account.h"
#include "appliance/player_lookup.h"
#include "appliance/player_record.h"
#include "player/player_command.h"
#include "player/player_dialogue.h"
#include "player/player_settings.h"
#include "start/launch.h"
#include "start/supervise.h"
#include "util/read_text.h"
#include "util/whole_file.h"

namespace {

// The record's folder, made when missing; used only when it is a folder of
// this program's own account that no other account may write to, so that
// nobody else can feed it a record or a link.
bool recordFolderIsOurs() {
  (void)mkdir(kPlayerRecordFolder, 0755);
  struct stat folder {};
  return lstat(kPlayerRecordFolder, &folder) == 0 && S_ISDIR(folder.st_mode) &&
         folder.st_uid == geteuid() && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void keepRecord(bool kept, const PlayerRecord& record) {
  if (kept)
    (void)writeWholeFile(kPlayerRecordPath, playerRecordText(record));
}

// Waits `seconds`, or less when something is created in /dev/snd (or, on a
// machine with no sound device yet, in /dev): a DAC that arrives is played at
// once. Returns whether a device cut the pause short.
bool pauseUntilSoundDevice(long seconds) {
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch >= 0 && inotify_add_watch(watch, "/dev/snd", IN_CREATE) < 0)
    (void)inotify_add_watch(watch, "/dev", IN_CREATE);
  pollfd event{watch, POLLIN, 0};
  const int ready = poll(&event, watch >= 0 ? 1 : 0, static_cast<int>(seconds * 1000));
  if (watch >= 0)
    close(watch);
  return ready > 0;
}

// Waits until process `pid`, which is not this program's child, has gone.
void watchUntilGone(pid_t pid) {
  const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (handle >= 0) {
    pollfd gone{handle, POLLIN, 0};
    while (poll(&gone, 1, -1) < 0 && errno == EINTR) {
    }
    close(handle);
    return;
  }
  // A kernel older than 5.3 has no process handles: ask once a second.
  while (kill(pid, 0) == 0 || errno == EPERM)
    sleep(1);
}

// The player settings as a start reads them; with no file, the defaults that
// a first start nobody answers plays with.
PlayerConfig storedPlayerSettings(const DebugLog& log) {
  PlayerConfig player;
  readEarlierSettingsWhereMissing(player.configFile, log);
  if (fileExists(player.configFile)) {
    loadPlayerSettings(player, log);
  } else {
    std::istringstream none;
    std::ostringstream unseen;
    (void)askPlayerSettings({}, none, unseen, player);
  }
  return player;
}

// How the player that `start` left ended, and its process id (0 when it
// never ran detached). The player detaches from its shell, and as the
// subreaper this program is its parent: the first child that ends is the
// player. With no child at all, the player ended before it detached and the
// shell's end is its own; but should the detached player, for whatever
// reason, not be this program's child, it is looked up and watched.
struct EndedPlayer {
  pid_t pid = 0;
  PlayerEnd end;
};
EndedPlayer awaitPlayerEnd(const PlayerStart& start, const PlayerAccount& account) {
  int status;
  pid_t ended;
  while ((ended = waitpid(-1, &status, 0)) >= 0 || errno == EINTR) {
    if (ended > 0)
      return {ended, playerEnd(status)};
  }
  const bool detached = WIFEXITED(start.shellStatus) && WEXITSTATUS(start.shellStatus) == 0;
  if (detached) {
    if (const std::optional<pid_t> pid = findPlayer(account)) {
      watchUntilGone(*pid);
      return {*pid, unknownPlayerEnd()};
    }
  }
  return {0, playerEnd(start.shellStatus)};
}

// Tells systemd, when it runs this program with a notification socket (a
// unit of Type=notify), that the player's start is done: the unit counts as
// started only then. One datagram, as sd_notify(3) sends it; an address
// beginning with "@" is in the abstract namespace.
void notifyStarted() {
  const char* path = std::getenv("NOTIFY_SOCKET");
  sockaddr_un address{};
  if (path == nullptr || (path[0] != '/' && path[0] != '@') ||
      std::strlen(path) >= sizeof address.sun_path)
    return;
  const size_t length = std::strlen(path);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path, length);
  if (path[0] == '@')
    address.sun_path[0] = '\0';
  const int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket < 0)
    return;
  static const char kReady[] = "READY=1";
  (void)sendto(socket, kReady, sizeof kReady - 1, 0, reinterpret_cast<const sockaddr*>(&address),
               static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length));
  close(socket);
}

void sayEnd(const DebugLog& log, pid_t pid, long seconds, const PlayerEnd& end) {
  std::cerr << playerEndedLine(pid, seconds, end) << std::endl;
  debugLog(log, kSupervisedEndLine + std::to_string(pid) + ", " + std::to_string(seconds) + " s, " +
                    end.text);
}

}  // namespace

int runSupervisedPlayer(const DebugLog& log) {
  // The player detaches from the shell that starts it; as the subreaper this
  // program stays its parent and learns how it ended.
  (void)prctl(PR_SET_CHILD_SUBREAPER, 1);
  // A SIGCHLD ignored by whoever started this program would leave no child
  // to wait for.
  (void)signal(SIGCHLD, SIG_DFL);
  const bool kept = recordFolderIsOurs();
  PlayerRecord record = kept ? readPlayerRecord() : PlayerRecord{};
  const PlayerAccount& account = playerAccount();

  // A player may already run: a start's own, or one whose supervisor alone
  // was killed. Once this supervision has seen its last player end, the
  // record knows that none does, and the next one starts without a lookup.
  const bool lastEnded = record.births > 0 && !record.running;
  const std::optional<pid_t> running = lastEnded ? std::nullopt : findPlayer(account);
  if (running) {
    debugLog(log, kSupervisedAdoptLine + std::to_string(*running));
    watchUntilGone(*running);
    const PlayerEnd end = unknownPlayerEnd();
    sayEnd(log, *running, -1, end);
    record = recordEnd(record, end, bootSeconds());
    keepRecord(kept, record);
  }

  if (const long pause = pauseBeforeBirth(record); pause > 0) {
    debugLog(log, kSupervisedPauseLine + std::to_string(pause) + " s");
    if (pauseUntilSoundDevice(pause))
      debugLog(log, kSupervisedPauseCutLine);
  }
  const PlayerConfig player = storedPlayerSettings(log);
  record = recordBirth(record, bootSeconds());
  keepRecord(kept, record);
  debugLog(log, kSupervisedStartLine + std::to_string(record.births));
  const PlayerStart start = bearTunedPlayer(buildCommand(player, log), player, log);
  notifyStarted();

  const EndedPlayer ended = awaitPlayerEnd(start, account);
  const long now = bootSeconds();
  sayEnd(log, ended.pid, now - record.bornAt, ended.end);
  record = recordEnd(record, ended.end, now);
  if (quickEndsAreDue(record)) {
    const std::string told = quickEndsLine(record, player.configFile);
    std::cout << told << std::endl;
    debugLog(log, kSupervisedToldLine + told);
    record.said = true;
  }
  keepRecord(kept, record);
  return 0;
}

int leavePlayerToSupervisor(const DebugLog& log, bool silent) {
  std::cout << kPlayerSupervisedLine << std::endl;
  debugLog(log, kPlayerSupervisedDebugLine);
  if (silent)
    sleep(kSilentLineSeconds);
  return 0;
}
