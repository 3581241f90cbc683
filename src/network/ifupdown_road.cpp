// SPDX-License-Identifier: MIT
// ifupdown's road: eth0's stanza made static in the owner's interfaces file,
// the owner's kept aside, then ifdown and ifup.
#include "network/road.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/read_text.h"
#include "network/manager_commands.h"
#include "network/manager_texts.h"

#include <cerrno>
#include <cstdlib>

#include "common/whole_file.h"

namespace {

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
    return Failed{step + " (" + target + ")", *unsafe, true};
  if (!rootsFileAt(target))
    return Failed{step + " (" + target + ")", "not a file of root's", true};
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
    return Failed{"write " + next.path, written.outcome.reason, true};
  next.beside = written.path;
  return std::nullopt;
}

StepResult putInPlace(NextText& next) {
  const Outcome renamed = replaceFile(next.beside, next.path);
  next.beside.clear();
  return renamed.done ? std::nullopt
                      : StepResult(Failed{"write " + next.path, renamed.reason, true});
}

// A new text that never went into place is not left behind.
void dropUnused(const NextText& next) {
  if (!next.beside.empty())
    (void)::unlink(next.beside.c_str());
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
               : Applied{true, inOrder([&] { return runStep(stage, ifdownCommand()); },
                                       [&] { return runStep(stage, ifupCommand()); },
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
              [&] { return runStep(stage, ifdownCommand()); },
              [&] { return runStep(stage, eth0FlushCommand()); }, [&] { return putInPlace(next); },
              [&] { return runStep(stage, ifupCommand()); },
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
                       [&] { return managing ? runStep(stage, ifdownCommand()) : StepResult(); },
                       [&] { return takeBackNameServer(written); },
                       [&] { return putInPlace(next); });
      },
      [&] {
        return inOrder([&] { return removeOwn(kInterfacesOriginal); },
                       [&] { return managing ? runStep(stage, ifupDhcpCommand()) : StepResult(); });
      });
  dropUnused(next);
  return applied;
}

std::optional<Applied> ifupdownGiveBack(const Stage& stage, const Eth0Finding& finding) {
  if (!finding.ownStanza || !rootsFileAt(kInterfacesOriginal))
    return std::nullopt;
  return ifupdownDhcp(stage, true);
}

std::optional<std::string> ifupdownLeftover() {
  return rootsFileAt(kInterfacesOriginal) ? std::optional<std::string>(kInterfacesFile)
                                          : std::nullopt;
}

StepResult ifupdownTakeBackLeftover(const Stage& stage) {
  return ifupdownDhcp(stage, false).failure;
}

}  // namespace

const Road kIfupdownRoad = {Eth0Manager::ifupdown, "ifupdown",       ifupdownStatic,
                            ifupdownGiveBack,      ifupdownLeftover, ifupdownTakeBackLeftover};
