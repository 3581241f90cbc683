// SPDX-License-Identifier: MIT
#include "network/manager_apply.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include "common/in_place_file.h"
#include "common/read_text.h"
#include "common/shell.h"
#include "common/text.h"
#include "common/whole_file.h"
#include "network/eth0_facts.h"
#include "network/eth0_state.h"
#include "network/manager_commands.h"
#include "network/manager_texts.h"
#include "network/static_ip.h"

namespace {

// A step that failed: what it was (the command, or what was done to which
// file) and why.
struct Failed {
  std::string step;
  std::string why;
  bool said = false;  // the owner must act: the reason is on the console too
};
using StepResult = std::optional<Failed>;

// The failed step as the debug log names it.
std::string stepText(const Failed& failed) {
  return failed.step + ": " + failed.why;
}

// What a road did: whether it changed anything, and the step that failed.
struct Applied {
  bool changed = true;
  StepResult failure;
  bool removed = false;  // on the DHCP road: Tonewell's part is gone
};

std::string ownNetworkFile() {
  return std::string(kNetworkdFolder) + "/" + kOwnNetworkFileName;
}

// The time the network stage's manager commands may still take.
struct Stage {
  std::chrono::steady_clock::time_point end =
      std::chrono::steady_clock::now() + std::chrono::seconds(kNetworkStageSeconds);
};

// The seconds the next command of `stage` may take: kManagerCommandSeconds,
// or what is left of the stage when that is less.
int secondsLeft(const Stage& stage) {
  const auto left =
      std::chrono::duration_cast<std::chrono::seconds>(stage.end - std::chrono::steady_clock::now())
          .count();
  return static_cast<int>(std::min<long long>(left, kManagerCommandSeconds));
}

// Runs one of the manager's commands, for its time at most. What it printed
// is shown on the console only when it fails, and then goes into the reason
// too.
StepResult run(const Stage& stage, const std::string& command) {
  const int seconds = secondsLeft(stage);
  if (seconds <= 0)
    return Failed{command, kStageTimeUpText};
  const ShellRun ran = runShellBounded(command + " 2>&1", seconds);
  if (ran.outcome.done)
    return std::nullopt;
  std::cerr << ran.output << std::flush;
  return Failed{command, ran.outcome.reason + "; " + stepMessage(ran.output)};
}

// What a query of the machine's state prints; empty when it fails or gives
// no answer in time.
std::string outputOf(const Stage& stage, const std::string& query) {
  const int seconds = secondsLeft(stage);
  if (seconds <= 0)
    return {};
  const ShellRun ran = runShellBounded(query + " 2>/dev/null", seconds);
  return ran.outcome.done ? ran.output : std::string();
}

// What Tonewell's NetworkManager profile holds now; empty when there is none.
std::string nmProfileNow(const Stage& stage) {
  return outputOf(stage, nmProfileQuery());
}

constexpr const char* kResolvConf = "/etc/resolv.conf";

// True when eth0 holds the static address, route and name server
// (eth0Holds), or comes to hold them within kSettleSeconds: at boot the
// manager may still be applying what it was given at the last start. What
// was written is applied again only where eth0 does not come to hold it.
bool holdsNow(const Stage& stage, const NetworkConfig& network) {
  const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(kSettleSeconds);
  for (;;) {
    struct stat st {};
    const bool kept = ::lstat(kResolvConf, &st) == 0 && S_ISLNK(st.st_mode);
    const std::string addresses = outputOf(stage, eth0AddressQuery());
    const std::string routes = outputOf(stage, defaultRouteQuery());
    if (eth0Holds(network, addresses, routes,
                  kept ? std::nullopt : std::optional(readText(kResolvConf).value_or(""))))
      return true;
    if (std::chrono::steady_clock::now() >= settled || secondsLeft(stage) <= 0)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

// Why a file may not be written into `folder`: it must be a folder (not a
// link to one) that only root can write, as the managers' folders are;
// nothing when it is.
std::optional<std::string> unsafeFolder(const std::string& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0)
    return failedWith(errno).reason;
  if (!S_ISDIR(st.st_mode))
    return "the folder is no folder";
  if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return "the folder is not root's alone";
  return std::nullopt;
}

// True when `path` is a regular file of root's, looked at where it stands.
bool rootsFileAt(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// True when `path` is a link to /dev/null, as systemctl and networkctl mask
// a file.
bool maskedWithDevNull(const std::string& path) {
  char target[16] = {};
  const ssize_t got = ::readlink(path.c_str(), target, sizeof target - 1);
  return got > 0 && std::string(target, static_cast<size_t>(got)) == "/dev/null";
}

// Writes `text` whole as `path`: a link or file there is replaced, never
// followed.
StepResult writeOwn(const std::string& path, const std::string& text) {
  if (const std::optional<std::string> unsafe = unsafeFolder(folderOf(path)))
    return Failed{"write " + path, *unsafe};
  const Outcome written = writeWholeFile(path, text);
  return written.done ? std::nullopt : StepResult(Failed{"write " + path, written.reason});
}

StepResult removeOwn(const std::string& path) {
  if (!rootsFileAt(path))
    return Failed{"remove " + path, "not a file of root's"};
  if (::unlink(path.c_str()) != 0)
    return Failed{"remove " + path, failedWith(errno).reason};
  return std::nullopt;
}

// The owner's interfaces file as it is meant: the file a link there points
// to (the link stays a link), in a folder that only root can write, or why
// it cannot be written.
StepResult interfacesTarget(std::string& target) {
  const std::string step = std::string("edit ") + kInterfacesFile;
  char* resolved = ::realpath(kInterfacesFile, nullptr);
  if (resolved == nullptr)
    return Failed{step, failedWith(errno).reason};
  target = resolved;
  ::free(resolved);
  if (const std::optional<std::string> unsafe = unsafeFolder(folderOf(target)))
    return Failed{step + " (" + target + ")", *unsafe};
  if (!rootsFileAt(target))
    return Failed{step + " (" + target + ")", "not a file of root's"};
  return std::nullopt;
}

// A new text for an owner's file, written whole beside it with the file's
// mode, owner and group, to be renamed over it by putInPlace once the
// manager is ready for it. Nothing is changed before then.
struct NextText {
  std::string path;    // the file it replaces
  std::string beside;  // where it waits; empty once in place or gone
};

StepResult writeBeside(NextText& next, const std::string& text, const std::string& like) {
  const std::optional<FileOwnership> owner = ownershipOf(like);
  if (!owner)
    return Failed{"write " + next.path, failedWith(errno).reason};
  const MadePath written = writeFileBesideAs(next.path, text, *owner);
  if (!written.outcome.done)
    return Failed{"write " + next.path, written.outcome.reason};
  next.beside = written.path;
  return std::nullopt;
}

StepResult putInPlace(NextText& next) {
  const Outcome renamed = replaceFile(next.beside, next.path);
  next.beside.clear();
  return renamed.done ? std::nullopt : StepResult(Failed{"write " + next.path, renamed.reason});
}

// A new text that never went into place is not left behind.
void dropUnused(const NextText& next) {
  if (!next.beside.empty())
    (void)::unlink(next.beside.c_str());
}

// Rewrites the file `path` in place to `text` (see rewriteInPlace).
StepResult rewriteOwn(const char* path, const std::string& text) {
  const Outcome written = rewriteInPlace(path, text);
  return written.done ? std::nullopt
                      : StepResult(Failed{std::string("write ") + path, written.reason});
}

// ifupdown's static method writes no name server: with its client stopped,
// resolv.conf would keep the lease's for ever. Once eth0 is up with the
// static stanza, the gateway becomes the name server, as the script makes
// it, in the file itself. A link there is resolvconf's or systemd-resolved's,
// which take the stanza's dns-nameservers: it is left alone.
StepResult nameServerOfStaticStanza(const NetworkConfig& network) {
  struct stat st {};
  if (::lstat(kResolvConf, &st) == 0 && S_ISLNK(st.st_mode))
    return std::nullopt;
  return rewriteOwn(kResolvConf, "nameserver " + network.defaultRoute + "\n");
}

// Back on DHCP, the name server the static stanza's start wrote is taken out
// of resolv.conf (left empty), so that none of the static address's stays
// where the lease brings none; the DHCP client writes the lease's. Anything
// else there (a link, the owner's or the client's text) is left alone.
StepResult takeBackNameServer(const std::optional<std::string>& written) {
  if (!written || !rootsFileAt(kResolvConf) || readText(kResolvConf) != *written)
    return std::nullopt;
  return rewriteOwn(kResolvConf, "");
}

// Runs `steps` in order up to the first that fails.
template <typename... Steps>
StepResult inOrder(Steps... steps) {
  StepResult failure;
  (void)((failure = steps(), !failure) && ...);
  return failure;
}

// A DHCP road: the steps that remove Tonewell's part, then those that give
// eth0 back to DHCP, each run up to the first that fails; what the road did
// is said as it was.
template <typename Removal, typename GiveBack>
Applied takenBack(Removal removal, GiveBack given) {
  if (const StepResult failed = removal())
    return {true, failed, false};
  return {true, given(), true};
}

Applied nmStatic(const Stage& stage, const NetworkConfig& network) {
  const std::string report = nmProfileNow(stage);
  if (report == nmProfileReport(network))
    return holdsNow(stage, network) ? Applied{false, std::nullopt}
                                    : Applied{true, run(stage, nmUpCommand())};
  const std::string change = report.empty() ? nmAddCommand(network) : nmModifyCommand(network);
  return {true,
          inOrder([&] { return run(stage, change); }, [&] { return run(stage, nmUpCommand()); })};
}

Applied networkdStatic(const Stage& stage, const NetworkConfig& network) {
  const std::string text = networkdFileText(network).value_or("");
  const auto apply = [&] {
    return inOrder([&] { return run(stage, networkdReloadCommand()); },
                   [&] { return run(stage, networkdReconfigureCommand()); });
  };
  // A link of the owner's to /dev/null there masks Tonewell's file: it is
  // left as the owner made it.
  if (maskedWithDevNull(ownNetworkFile()))
    return {true, Failed{"write " + ownNetworkFile(),
                         "the owner masked it with a link to /dev/null; it is left so", true}};
  // systemd-networkd applies the first file in name order that matches.
  const std::vector<std::string> matching = networkdFilesForEth0();
  if (!matching.empty() && matching.front() != ownNetworkFile() &&
      matching.front().substr(matching.front().rfind('/') + 1) < kOwnNetworkFileName)
    return {true, Failed{"write " + ownNetworkFile(),
                         matching.front() +
                             " matches eth0 and comes before it: systemd-networkd applies that "
                             "file, not Tonewell's",
                         true}};
  if (rootsFileAt(ownNetworkFile()) && readText(ownNetworkFile()) == text)
    return holdsNow(stage, network) ? Applied{false, std::nullopt} : Applied{true, apply()};
  return {true, inOrder([&] { return writeOwn(ownNetworkFile(), text); }, apply)};
}

Applied dhcpcdStatic(const Stage& stage, const NetworkConfig& network) {
  const std::optional<std::string> conf = readText(kDhcpcdConf);
  if (!conf)
    return {true, Failed{std::string("read ") + kDhcpcdConf, "it cannot be read"}};
  const std::string wanted = withOwnBlock(*conf, dhcpcdBlockText(network).value_or(""));
  if (wanted == *conf)
    return holdsNow(stage, network) ? Applied{false, std::nullopt}
                                    : Applied{true, run(stage, dhcpcdRebindCommand())};
  // In two steps where an older block (or what is left of one) is there:
  // first the owner's text alone, then the new block after it. With the
  // block at the end, each step only cuts the file short or adds to it, so
  // an interruption leaves the owner's text with no block, a part of the
  // new one that the DHCP road recognises, or the whole.
  const std::string owners = withOwnBlock(*conf, "");
  const bool onlyAdds = wanted.compare(0, conf->size(), *conf) == 0;
  return {true, inOrder([&] { return onlyAdds ? StepResult() : rewriteOwn(kDhcpcdConf, owners); },
                        [&] { return rewriteOwn(kDhcpcdConf, wanted); },
                        [&] { return run(stage, dhcpcdRebindCommand()); })};
}

Applied ifupdownStatic(const Stage& stage, const NetworkConfig& network) {
  std::string target;
  if (const StepResult unusable = interfacesTarget(target))
    return {true, unusable};
  removeUnfinishedWrites(target);
  removeUnfinishedWrites(kInterfacesOriginal);
  const std::optional<std::string> current = readText(target);
  if (!current)
    return {true, Failed{std::string("read ") + kInterfacesFile, "it cannot be read"}};
  // The file as it is now, the owner's later edits in it, gets the static
  // stanza: in place of the owner's dhcp one, or of Tonewell's own.
  const std::string stanza = staticStanzaText(network);
  const std::optional<std::string> fromDhcp = withEth0Stanza(*current, "dhcp", stanza);
  const std::optional<std::string> wanted = fromDhcp ? fromDhcp
                                            : rootsFileAt(kInterfacesOriginal)
                                                ? withEth0Stanza(*current, "static", stanza)
                                                : std::nullopt;
  if (!wanted)
    return {true, Failed{std::string("edit ") + kInterfacesFile,
                         "it holds no \"iface eth0 inet dhcp\" stanza"}};
  if (*current == *wanted)
    return holdsNow(stage, network)
               ? Applied{false, std::nullopt}
               : Applied{true, inOrder([&] { return run(stage, ifdownCommand()); },
                                       [&] { return run(stage, ifupCommand()); },
                                       [&] { return nameServerOfStaticStanza(network); })};
  // The owner's dhcp stanza is kept aside for the DHCP road, with the file's
  // own mode; the new text is written whole before anything is taken down,
  // and put in place once eth0 is down: taken down while its stanza still
  // says how, which stops the DHCP client. Its release cannot reach the DHCP
  // server from this confined start, so the lease's address is taken off
  // eth0 here.
  NextText copy{kInterfacesOriginal, {}}, next{target, {}};
  const StepResult failure =
      inOrder([&] { return fromDhcp ? writeBeside(copy, *current, target) : StepResult(); },
              [&] { return writeBeside(next, *wanted, target); },
              [&] { return copy.beside.empty() ? StepResult() : putInPlace(copy); },
              [&] { return run(stage, ifdownCommand()); },
              [&] { return run(stage, eth0FlushCommand()); }, [&] { return putInPlace(next); },
              [&] { return run(stage, ifupCommand()); },
              [&] { return nameServerOfStaticStanza(network); });
  dropUnused(copy);
  dropUnused(next);
  return {true, failure};
}

// ifupdown's DHCP road: Tonewell's static stanza in the file as it is now
// becomes the owner's dhcp stanza kept aside again; everything else in the
// file stays as the owner has it now.
Applied ifupdownDhcp(const Stage& stage, bool managing) {
  std::string target;
  if (const StepResult unusable = interfacesTarget(target))
    return {true, unusable};
  removeUnfinishedWrites(target);
  const std::optional<std::string> current = readText(target);
  const std::optional<std::string> kept = readText(kInterfacesOriginal);
  const std::optional<std::string> owners = kept ? eth0StanzaText(*kept, "dhcp") : std::nullopt;
  const std::optional<std::string> wanted =
      current && owners ? withEth0Stanza(*current, "static", *owners) : std::nullopt;
  if (!wanted)
    return {true, Failed{std::string("edit ") + kInterfacesFile,
                         "no static stanza of Tonewell's and dhcp stanza of the owner's to "
                         "put back"}};
  const std::optional<std::string> written = staticStanzaResolvText(*current);
  NextText next{target, {}};
  Applied applied = takenBack(
      [&] {
        return inOrder([&] { return writeBeside(next, *wanted, target); },
                       [&] { return managing ? run(stage, ifdownCommand()) : StepResult(); },
                       [&] { return takeBackNameServer(written); },
                       [&] { return putInPlace(next); });
      },
      [&] {
        return inOrder([&] { return removeOwn(kInterfacesOriginal); },
                       [&] { return managing ? run(stage, ifupDhcpCommand()) : StepResult(); });
      });
  dropUnused(next);
  return applied;
}

Applied handOver(const Eth0Finding& finding, const NetworkConfig& network) {
  const Stage stage;
  switch (finding.manager) {
    case Eth0Manager::networkManager: return nmStatic(stage, network);
    case Eth0Manager::networkd: return networkdStatic(stage, network);
    case Eth0Manager::dhcpcd: return dhcpcdStatic(stage, network);
    default: return ifupdownStatic(stage, network);
  }
}

// The DHCP road of each manager; nothing when nothing of Tonewell's is there.
std::optional<Applied> giveBack(const Eth0Finding& finding) {
  const Stage stage;
  switch (finding.manager) {
    case Eth0Manager::networkManager:
      if (nmProfileNow(stage).empty())
        return std::nullopt;
      return takenBack([&] { return run(stage, nmDeleteCommand()); },
                       [&] { return run(stage, nmFallbackCommand()); });
    case Eth0Manager::networkd: {
      struct stat st {};
      // A link there is refused by removeOwn; the owner's mask is not ours.
      if (::lstat(ownNetworkFile().c_str(), &st) != 0 || maskedWithDevNull(ownNetworkFile()))
        return std::nullopt;
      return takenBack([&] { return removeOwn(ownNetworkFile()); },
                       [&] {
                         return inOrder([&] { return run(stage, networkdReloadCommand()); },
                                        [&] { return run(stage, networkdReconfigureCommand()); });
                       });
    }
    case Eth0Manager::dhcpcd: {
      const std::optional<std::string> conf = readText(kDhcpcdConf);
      if (!conf || withoutOwnBlock(*conf) == *conf)
        return std::nullopt;
      const std::string owners = withoutOwnBlock(*conf);
      return takenBack([&] { return rewriteOwn(kDhcpcdConf, owners); },
                       [&] { return run(stage, dhcpcdRebindCommand()); });
    }
    case Eth0Manager::ifupdown:
      if (!finding.ownStanza || !rootsFileAt(kInterfacesOriginal))
        return std::nullopt;
      return ifupdownDhcp(stage, true);
    default: return std::nullopt;
  }
}

// A part of Tonewell's left with a manager that does not manage eth0 now
// (the owner switched managers between starts).
struct Leftover {
  Eth0Manager manager;
  const char* name;  // the manager as the console names it
  std::string path;  // the file that holds it
};

std::vector<Leftover> leftoversBesides(Eth0Manager current) {
  std::vector<Leftover> found;
  struct stat st {};
  if (current != Eth0Manager::networkManager && ::lstat(kNmProfileFile, &st) == 0)
    found.push_back({Eth0Manager::networkManager, "NetworkManager", kNmProfileFile});
  if (current != Eth0Manager::networkd && ::lstat(ownNetworkFile().c_str(), &st) == 0 &&
      !maskedWithDevNull(ownNetworkFile()))
    found.push_back({Eth0Manager::networkd, "systemd-networkd", ownNetworkFile()});
  const std::optional<std::string> conf = readText(kDhcpcdConf);
  if (current != Eth0Manager::dhcpcd && conf && withoutOwnBlock(*conf) != *conf)
    found.push_back({Eth0Manager::dhcpcd, "dhcpcd", kDhcpcdConf});
  if (current != Eth0Manager::ifupdown && rootsFileAt(kInterfacesOriginal))
    found.push_back({Eth0Manager::ifupdown, "ifupdown", kInterfacesFile});
  return found;
}

// Takes a leftover back from its file; its manager, which does not run, is
// not asked to do anything.
StepResult takeBack(const Stage& stage, const Leftover& leftover) {
  switch (leftover.manager) {
    case Eth0Manager::dhcpcd: {
      const std::optional<std::string> conf = readText(kDhcpcdConf);
      return conf ? rewriteOwn(kDhcpcdConf, withoutOwnBlock(*conf))
                  : Failed{std::string("read ") + kDhcpcdConf, "it cannot be read"};
    }
    case Eth0Manager::ifupdown: return ifupdownDhcp(stage, false).failure;
    default: return removeOwn(leftover.path);
  }
}

std::string leftoverText(const Leftover& leftover, const char* what) {
  return "Tonewell's static address for " + std::string(leftover.name) + " in " + leftover.path +
         what;
}

}  // namespace

void handToManager(const Eth0Finding& finding, const NetworkConfig& network, const DebugLog& log) {
  const Applied applied = handOver(finding, network);
  const std::string found = findingText(finding) + (applied.failure   ? kNotAppliedText
                                                    : applied.changed ? kHandedText
                                                                      : kAlreadyHeldText);
  std::cout << found << std::endl;
  if (applied.failure && applied.failure->said)
    std::cout << printableText(stepText(*applied.failure)) << std::endl;
  debugLog(log, kStaticIpFindingLine + found);
  if (applied.failure)
    debugLog(log, kStaticStepFailedLine + stepText(*applied.failure));
}

void nameLeftovers(const Eth0Finding& finding, const DebugLog& log) {
  for (const Leftover& leftover : leftoversBesides(finding.manager)) {
    const std::string line = leftoverText(leftover, kLeftoverKeptText);
    std::cout << line << std::endl;
    debugLog(log, kStaticIpFindingLine + line);
  }
}

void giveEth0BackToDhcp(const DebugLog& log) {
  const Eth0Finding finding = findEth0Manager(readEth0Facts());
  const std::optional<Applied> applied = giveBack(finding);
  const std::vector<Leftover> leftovers = leftoversBesides(finding.manager);
  if (applied || !leftovers.empty())
    debugLog(log, kDhcpStartLine);
  const Stage stage;
  for (const Leftover& leftover : leftovers) {
    const StepResult failed = takeBack(stage, leftover);
    const std::string line =
        leftoverText(leftover, failed ? kLeftoverNotRemovedText : kLeftoverRemovedText);
    std::cout << line << std::endl;
    debugLog(log, kDhcpFindingLine + line);
    if (failed)
      debugLog(log, kDhcpStepFailedLine + stepText(*failed));
  }
  if (!applied)
    return;
  const std::string found = findingText(finding) + (!applied->failure  ? kGivenBackText
                                                    : applied->removed ? kRemovedNotGivenBackText
                                                                       : kNotGivenBackText);
  std::cout << found << std::endl;
  debugLog(log, kDhcpFindingLine + found);
  if (applied->failure)
    debugLog(log, kDhcpStepFailedLine + stepText(*applied->failure));
}
