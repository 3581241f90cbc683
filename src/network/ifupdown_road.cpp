// SPDX-License-Identifier: MIT
// ifupdown's road: eth0's stanza made static in the owner's interfaces file,
// the owner's kept aside, then ifdown and ifup.
#include "network/road.h"

#include <sys/stat.h>
#include <unistd.h>

#include "network/interfaces_d.h"
#include "network/manager_commands.h"
#include "network/manager_texts.h"
#include "util/read_text.h"

#include <cerrno>
#include <cstdlib>

#include "util/whole_file.h"

namespace {

std::optional<Eth0Finding> ifupdownDetect(const Eth0Facts& facts) {
  if (facts.ifupdownOwnStanza && facts.ifupdownMethod == "static")
    return Eth0Finding{Eth0Manager::ifupdown, "", true};
  if (facts.ifupdownMethod != "dhcp")
    return std::nullopt;
  for (const char* client : {"dhclient", "dhcpcd", "udhcpc"}) {
    if (isRunning(facts, client))
      return Eth0Finding{Eth0Manager::ifupdown, client};
  }
  // A stanza whose client is not running is not ifupdown's to apply now:
  // findUnroadedManager weighs it after the other programs.
  return std::nullopt;
}

// The owner's interfaces file as it is meant: the file a link there points
// to (the link stays a link), in a folder that only root can write, or why
// it cannot be written.
Outcome interfacesTarget(const Stage& stage, std::string& target) {
  const std::string step = std::string("edit ") + kInterfacesFile;
  char* resolved = ::realpath(onMachine(stage, kInterfacesFile).c_str(), nullptr);
  if (resolved == nullptr)
    return asStep(step, failedWith(errno));
  target = resolved;
  ::free(resolved);
  if (const Outcome safe = safeFolder(folderOf(target)); !safe.done)
    return asStep(step + " (" + target + ")", safe, true);
  if (!rootsFileAt(target))
    return failedStep(step + " (" + target + ")", "not a file of root's", true);
  return {};
}

// A new text for an owner's file, written whole beside it with the file's
// mode, owner and group, to be renamed over it by putInPlace once the
// manager is ready for it. Nothing is changed before then.
struct NextText {
  std::string path;    // the file it replaces
  std::string beside;  // where it waits; empty once in place or gone
};

Outcome writeBeside(NextText& next, const std::string& text, const std::string& like) {
  const std::optional<FileOwnership> owner = ownershipOf(like);
  if (!owner)
    return asStep("write " + next.path, failedWith(errno));
  const MadePath written = writeFileBesideAs(next.path, text, *owner);
  if (!written.outcome.done)
    return asStep("write " + next.path, written.outcome, true);
  next.beside = written.path;
  return {};
}

Outcome putInPlace(NextText& next) {
  const Outcome renamed = replaceFile(next.beside, next.path);
  next.beside.clear();
  return asStep("write " + next.path, renamed, true);
}

// A new text that never went into place is not left behind.
void dropUnused(const NextText& next) {
  if (!next.beside.empty())
    (void)::unlink(next.beside.c_str());
}

// ifupdown's static method writes no name server: with its client stopped,
// resolv.conf would keep the lease's for ever. Once eth0 is up with the
// static stanza, the gateway becomes the name server, as the script makes
// it (a link there takes the stanza's dns-nameservers).
Outcome nameServerOfStaticStanza(const Stage& stage, const NetworkConfig& network) {
  return writeNameServer(stage, network.defaultRoute);
}

// Back on DHCP, the name server the static stanza's start wrote is taken out
// of resolv.conf (left empty), so that none of the static address's stays
// where the lease brings none; the DHCP client writes the lease's. Anything
// else there (a link, the owner's or the client's text) is left alone.
Outcome takeBackNameServer(const Stage& stage, const std::optional<std::string>& written) {
  const std::string resolvConf = onMachine(stage, kResolvConf);
  if (!written || !rootsFileAt(resolvConf) || readText(resolvConf) != *written)
    return {};
  return rewriteOwn(stage, resolvConf, "");
}

// eth0 taken down and up again with the stanza as it is, for a start whose
// eth0 lost what an earlier one gave it.
Outcome upAgain(const Stage& stage, const NetworkConfig& network) {
  return inOrder([&] { return runStep(stage, ifdownCommand()); },
                 [&] { return runStep(stage, ifupCommand()); },
                 [&] { return nameServerOfStaticStanza(stage, network); });
}

Outcome noDhcpStanza() {
  return failedStep(std::string("edit ") + kInterfacesFile,
                    "it holds no \"iface eth0 inet dhcp\" stanza");
}

// True when Tonewell's stanza goes into a file of its own in interfaces.d:
// the owner's file (its text `owners`) reads the folder, the folder is
// there, and no static stanza of Tonewell's stands in the owner's file from
// a start that wrote it there.
bool inInterfacesD(const Stage& stage, const std::string& owners) {
  struct stat st {};
  return sourcesInterfacesD(owners) &&
         ::lstat(onMachine(stage, kInterfacesFolder).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         !(rootsFileAt(onMachine(stage, kInterfacesOriginal)) && eth0StanzaText(owners, "static"));
}

// The static road where the owner's file reads interfaces.d: Tonewell's
// stanza in its own file there, the owner's dhcp stanza set aside in the
// owner's file (kSetAsideLine in its place) and the owner's text kept aside
// as on the other road. Every new text is written whole beside its file
// before eth0 is taken down, while the owner's stanza still says how, and
// renamed into place once it is down: Tonewell's file first, so that an
// interruption between the two leaves both stanzas, which the next start
// sees as the owner's dhcp one to set aside again, never eth0 with none.
Applied staticInInterfacesD(const Stage& stage, const NetworkConfig& network,
                            const std::string& target, const std::string& current) {
  const std::string original = onMachine(stage, kInterfacesOriginal);
  const std::string own = onMachine(stage, kInterfacesOwnFile);
  removeUnfinishedWrites(own);
  const std::string ownText = ownInterfacesFileText(network);
  const std::optional<std::string> setAside = withDhcpStanzaSetAside(current);
  if (!setAside && !rootsFileAt(original))
    return {true, noDhcpStanza()};
  if (!setAside && rootsFileAt(own) && readText(own) == ownText)
    return holdsNow(stage, network) ? Applied{false, {}} : Applied{true, upAgain(stage, network)};
  NextText copy{original, {}}, owners{target, {}}, next{own, {}};
  const Outcome outcome =
      inOrder([&] { return asStep("write " + own, safeFolder(folderOf(own)), true); },
              [&] { return setAside ? writeBeside(copy, current, target) : Outcome(); },
              [&] { return setAside ? writeBeside(owners, *setAside, target) : Outcome(); },
              [&] { return writeBeside(next, ownText, target); },
              [&] { return copy.beside.empty() ? Outcome() : putInPlace(copy); },
              [&] { return runStep(stage, ifdownCommand()); },
              [&] { return runStep(stage, eth0FlushCommand()); }, [&] { return putInPlace(next); },
              [&] { return owners.beside.empty() ? Outcome() : putInPlace(owners); },
              [&] { return runStep(stage, ifupCommand()); },
              [&] { return nameServerOfStaticStanza(stage, network); });
  for (const NextText* unused : {&copy, &owners, &next})
    dropUnused(*unused);
  return {true, outcome, false, outcome.done ? kInterfacesDText : nullptr};
}

Applied ifupdownStatic(const Stage& stage, const NetworkConfig& network) {
  const std::string original = onMachine(stage, kInterfacesOriginal);
  std::string target;
  if (Outcome usable = interfacesTarget(stage, target); !usable.done)
    return {true, usable};
  removeUnfinishedWrites(target);
  removeUnfinishedWrites(original);
  const std::optional<std::string> current = readText(target);
  if (!current)
    return {true, failedStep(std::string("read ") + kInterfacesFile, "it cannot be read")};
  if (inInterfacesD(stage, *current))
    return staticInInterfacesD(stage, network, target, *current);
  // The file as it is now, the owner's later edits in it, gets the static
  // stanza: in place of the owner's dhcp one, or of Tonewell's own.
  const std::string stanza = staticStanzaText(network);
  const std::optional<std::string> fromDhcp = withEth0Stanza(*current, "dhcp", stanza);
  const std::optional<std::string> wanted = fromDhcp ? fromDhcp
                                            : rootsFileAt(original)
                                                ? withEth0Stanza(*current, "static", stanza)
                                                : std::nullopt;
  if (!wanted)
    return {true, noDhcpStanza()};
  if (*current == *wanted)
    return holdsNow(stage, network) ? Applied{false, {}} : Applied{true, upAgain(stage, network)};
  // The owner's dhcp stanza is kept aside for the DHCP road, with the file's
  // own mode; the new text is written whole before anything is taken down,
  // and put in place once eth0 is down: taken down while its stanza still
  // says how, which stops the DHCP client. Its release cannot reach the DHCP
  // server from this confined start, so the lease's address is taken off
  // eth0 here.
  NextText copy{original, {}}, next{target, {}};
  const Outcome outcome =
      inOrder([&] { return fromDhcp ? writeBeside(copy, *current, target) : Outcome(); },
              [&] { return writeBeside(next, *wanted, target); },
              [&] { return copy.beside.empty() ? Outcome() : putInPlace(copy); },
              [&] { return runStep(stage, ifdownCommand()); },
              [&] { return runStep(stage, eth0FlushCommand()); }, [&] { return putInPlace(next); },
              [&] { return runStep(stage, ifupCommand()); },
              [&] { return nameServerOfStaticStanza(stage, network); });
  dropUnused(copy);
  dropUnused(next);
  return {true, outcome};
}

Outcome nothingToPutBack() {
  return failedStep(std::string("edit ") + kInterfacesFile,
                    "no static stanza of Tonewell's and dhcp stanza of the owner's to put back");
}

// The DHCP road where Tonewell's stanza is in its file in interfaces.d: the
// owner's dhcp stanza kept aside goes back in place of kSetAsideLine in the
// file as it is now (where the owner has put a dhcp stanza back already, the
// file stays as it is), then Tonewell's file is removed: renamed and removed
// in this order after eth0 is taken down, so that an interruption leaves a
// stanza for eth0, and this road finds Tonewell's file at the next start.
Applied dhcpFromInterfacesD(const Stage& stage, bool managing, const std::string& target,
                            const std::string& current) {
  const std::string original = onMachine(stage, kInterfacesOriginal);
  const std::string own = onMachine(stage, kInterfacesOwnFile);
  const std::optional<std::string> kept = readText(original);
  const std::optional<std::string> owners = kept ? eth0StanzaText(*kept, "dhcp") : std::nullopt;
  const std::optional<std::string> wanted =
      owners ? withDhcpStanzaPutBack(current, *owners) : std::nullopt;
  if (!wanted && !eth0StanzaText(current, "dhcp"))
    return {true, nothingToPutBack()};
  const std::optional<std::string> written = staticStanzaResolvText(readText(own).value_or(""));
  NextText next{target, {}};
  Applied applied = takenBack(
      [&] {
        return inOrder([&] { return wanted ? writeBeside(next, *wanted, target) : Outcome(); },
                       [&] { return managing ? runStep(stage, ifdownCommand()) : Outcome(); },
                       [&] { return takeBackNameServer(stage, written); },
                       [&] { return next.beside.empty() ? Outcome() : putInPlace(next); },
                       [&] { return removeOwn(own); });
      },
      [&] {
        return inOrder([&] { return rootsFileAt(original) ? removeOwn(original) : Outcome(); },
                       [&] { return managing ? runStep(stage, ifupDhcpCommand()) : Outcome(); });
      });
  dropUnused(next);
  return applied;
}

// A road stopped with the owner's dhcp stanza in the file and the copy kept
// of it still there: a DHCP road killed once it had put the stanza back, or
// a static one killed before its stanza went in, either after eth0 was taken
// down. Only the copy's removal and eth0's way back up are left to do; the
// file stays as it is.
Applied finishGiveBack(const Stage& stage, bool managing, const std::string& original) {
  return takenBack([&] { return removeOwn(original); },
                   [&] { return managing ? runStep(stage, ifupDhcpCommand()) : Outcome(); });
}

// ifupdown's DHCP road: Tonewell's static stanza in the file as it is now
// becomes the owner's dhcp stanza kept aside again; everything else in the
// file stays as the owner has it now.
Applied ifupdownDhcp(const Stage& stage, bool managing) {
  const std::string original = onMachine(stage, kInterfacesOriginal);
  std::string target;
  if (Outcome usable = interfacesTarget(stage, target); !usable.done)
    return {true, usable};
  removeUnfinishedWrites(target);
  const std::optional<std::string> current = readText(target);
  if (current && rootsFileAt(onMachine(stage, kInterfacesOwnFile)))
    return dhcpFromInterfacesD(stage, managing, target, *current);
  const std::optional<std::string> kept = readText(original);
  const std::optional<std::string> owners = kept ? eth0StanzaText(*kept, "dhcp") : std::nullopt;
  const std::optional<std::string> wanted =
      current && owners ? withEth0Stanza(*current, "static", *owners) : std::nullopt;
  if (!wanted && current && eth0StanzaText(*current, "dhcp") && rootsFileAt(original))
    return finishGiveBack(stage, managing, original);
  if (!wanted)
    return {true, nothingToPutBack()};
  const std::optional<std::string> written = staticStanzaResolvText(*current);
  NextText next{target, {}};
  Applied applied = takenBack(
      [&] {
        return inOrder([&] { return writeBeside(next, *wanted, target); },
                       [&] { return managing ? runStep(stage, ifdownCommand()) : Outcome(); },
                       [&] { return takeBackNameServer(stage, written); },
                       [&] { return putInPlace(next); });
      },
      [&] {
        return inOrder([&] { return removeOwn(original); },
                       [&] { return managing ? runStep(stage, ifupDhcpCommand()) : Outcome(); });
      });
  dropUnused(next);
  return applied;
}

std::optional<Applied> ifupdownGiveBack(const Stage& stage, const Eth0Finding&) {
  // Tonewell's file in interfaces.d is its own whatever else the machine
  // shows (an interrupted DHCP road may have put the owner's stanza back).
  // The copy kept of the owner's file is Tonewell's too: beside Tonewell's
  // static stanza, or beside the owner's dhcp one where a road was stopped
  // half-way, which the DHCP road finishes.
  const bool kept = rootsFileAt(onMachine(stage, kInterfacesOriginal));
  if (!kept && !rootsFileAt(onMachine(stage, kInterfacesOwnFile)))
    return std::nullopt;
  return ifupdownDhcp(stage, true);
}

std::optional<std::string> ifupdownLeftover(const Stage& stage) {
  if (rootsFileAt(onMachine(stage, kInterfacesOwnFile)))
    return kInterfacesOwnFile;
  return rootsFileAt(onMachine(stage, kInterfacesOriginal))
             ? std::optional<std::string>(kInterfacesFile)
             : std::nullopt;
}

Outcome ifupdownTakeBackLeftover(const Stage& stage) {
  return ifupdownDhcp(stage, false).outcome;
}

}  // namespace

const Road kIfupdownRoad = {Eth0Manager::ifupdown,   "ifupdown",       ifupdownDetect,
                            ifupdownStatic,          ifupdownGiveBack, ifupdownLeftover,
                            ifupdownTakeBackLeftover};
