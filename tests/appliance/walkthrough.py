# SPDX-License-Identifier: MIT
"""The README's Raspberry Pi OS walkthrough, run on the arm64 systemd tier's
machine command by command, in its order, as an owner over SSH types them.

The commands are read from the README's section itself (its code blocks
and the inline code that begins with a program's name), so that what the
tier runs is what the owner reads. WALKTHROUGH names each of them in the
README's order, with where the tier runs it or why it does not; the README
must hold exactly these commands in this order, so that a command added to
or changed in the walkthrough fails here until the tier runs it too.

The machine's own three boots carry them: after the later start's `apt-get
purge tonewell` the rest of the removal (the profile deleted, Debian's
player unmasked and started), so that the boot after it is a Raspberry Pi
OS machine as the walkthrough begins (Debian's player running, eth0 by
DHCP); that boot then runs the walkthrough from the install to the end of
the removal (the agent's walkthrough)."""

import os
import re

from checks import DEVICE, boot_answers_lines, facts_of, values
from scenarios import answer_dialogues, player_answers

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
SECTION = "### No screen: a Raspberry Pi OS walkthrough"
# The programs an owner's command begins with; other inline code is a name.
PROGRAMS = ("sudo", "journalctl", "tonewell", "ip", "squeezelite")
FIRMWARE = "/boot/firmware"
WALKTHROUGH_FILE = "/usr/libexec/appliance/walkthrough"
# The deb is copied to root's home, where the owner's `apt install ./…` runs.
DEB_FOLDER = "/root"
# A Raspberry Pi OS kernel line, as its cmdline.txt holds it.
CMDLINE = "console=serial0,115200 console=tty1 root=PARTUUID=4e639091-02 rootfstype=ext4 fsck.repair=yes rootwait\n"

# (the README's command, the agent's name for it or None when the tier does
# not run it, why not). The commands the agent runs in the boot after the
# purge, in this order; nm-delete, unmask and start-player-service also
# right after the purge of the boot before.
WALKTHROUGH = (
    ("sudo apt install ./tonewell_<version>_arm64.deb", "install", ""),
    ("sudo systemctl mask --now squeezelite", "mask", ""),
    ("sudo apt purge irqbalance", None, "the machine has no irqbalance (checked)"),
    ("ip -br link", "link", ""),
    ("sudo sed -i '1s/$/ net.ifnames=0/' /boot/firmware/cmdline.txt", "ifnames", ""),
    ("squeezelite -l", "list", ""),
    ("sudo cp /usr/share/doc/tonewell/examples/tonewell.txt /boot/firmware/tonewell.txt", "template", ""),
    ("sudo nano /boot/firmware/tonewell.txt", None, "an editor: the agent's sed makes the owner's edit"),
    ("sudo tonewell --check-answers /boot/firmware/tonewell.txt", "test-file", ""),
    ("sudo tonewell --configure", None, "the other road of step 2: the x86 tier's silent first start runs it"),
    ("sudo tonewell --configure player", None, "the other road of step 2: run in step 4"),
    ("sudo systemctl enable tonewell", "enable", ""),
    ("sudo systemctl restart tonewell", "restart", ""),
    ("journalctl -u tonewell -b", "journal", ""),
    ("tonewell --check", "check", ""),
    ("sudo tonewell --configure player", "configure-player", ""),
    ("sudo systemctl restart tonewell", "restart-player", ""),
    ("sudo apt purge tonewell", "purge", ""),
    ("sudo nmcli connection delete tonewell-eth0 && sudo nmcli device connect eth0", "nm-delete", ""),
    ("sudo tonewell --configure network", None, "the other road for the profile: nm-delete is run"),
    ("sudo systemctl restart tonewell", None, "the other road for the profile: nm-delete is run"),
    ("sudo systemctl unmask squeezelite", "unmask", ""),
    ("sudo systemctl start squeezelite", "start-player-service", ""),
    ("sudo deluser --system squeezelite", "deluser", ""),
    ("sudo sed -i 's/ net.ifnames=0//' /boot/firmware/cmdline.txt", "ifnames-off", ""),
    ("sudo rm /boot/firmware/tonewell.txt.done", "rm-done", ""),
)


def readme_commands(text):
    """The commands of the README's walkthrough section, in their order: each
    line of its code blocks, and each inline code that begins with a
    program's name (a span the paragraph wrapped counts whole)."""
    start = text.index(SECTION)
    end = text.find("\n### ", start + len(SECTION))
    section = text[start:end if end >= 0 else len(text)]
    found = []
    for block, inline in re.findall(r"```\n(.*?)```|`([^`]+)`", section, re.S):
        if block:
            found += [line.strip() for line in block.splitlines() if line.strip()]
        else:
            words = inline.split()
            if len(words) > 1 and words[0] in PROGRAMS:
                found.append(" ".join(words))
    return found


def check_readme(results):
    """The README holds the walkthrough's commands, these and no others, in
    this order."""
    with open(README, encoding="utf-8") as f:
        got = readme_commands(f.read())
    want = [command for command, _, _ in WALKTHROUGH]
    extra = [c for c in got if c not in want]
    missing = [c for c in want if c not in got]
    return results.check("walkthrough", "the README's walkthrough gives the commands the tier runs, in its order",
                         got == want, f"not in the tier: {extra}; not in the README: {missing}; README: {got}")


def commands_file(deb_name):
    """The agent's file of the commands it runs: "NAME<TAB>COMMAND" a line,
    the package's file name in place of the README's placeholder."""
    version = deb_name[len("tonewell_"):-len("_arm64.deb")]
    return "".join(f"{name}\t{command.replace('<version>', version)}\n"
                   for command, name, _ in WALKTHROUGH if name)


def prepare(disk, deb, write_root_file):
    """Puts the walkthrough's commands, the package and a Raspberry Pi OS
    kernel line on the boot partition's folder into the machine's disk."""
    name = os.path.basename(deb)
    write_root_file(disk, WALKTHROUGH_FILE, commands_file(name))
    with open(deb, "rb") as f:
        write_root_file(disk, f"{DEB_FOLDER}/{name}", f.read())
    write_root_file(disk, f"{FIRMWARE}/cmdline.txt", CMDLINE)


def configure_player(results, s):
    """The `during` of the boot that runs the walkthrough: the player part
    of `tonewell --configure player` answered on the serial console, as
    over SSH (the priority shows that the restart plays it)."""
    def answer(m):
        if results.check(s, "the agent hands the serial console over", m.expect_fact("configure-ready", 900)):
            answer_dialogues(m, results, s, player_answers(priority=("60",)), network=False)
    return answer


def owner_facts(pairs):
    """{name: exit status} and {name: [output lines]} of the owner's
    commands in a section, the status followed by the time it took."""
    exits, lines = {}, {}
    for key, value in pairs:
        name, _, rest = value.partition(" ")
        if key == "owner-exit":
            exits[name] = rest.strip()
        elif key == "owner-line":
            lines.setdefault(name, []).append(rest.rstrip("\n"))
    return exits, lines


def check_ran(results, s, exits, lines, names):
    """Each named command's status 0; its time as a NOTE."""
    for name in names:
        command = next(c for c, n, _ in WALKTHROUGH if n == name)
        status, _, took = exits.get(name, "").partition(" ")
        if took:
            print(f"NOTE {s}: `{command}` took {took}", flush=True)
        results.check(s, f"`{command}` succeeds", status == "0", f"{exits.get(name)!r}: {lines.get(name, [])[-5:]}")


def player_service(values, when):
    """The player-service fact of `when`: (is-enabled, is-active, pids)."""
    for v in values:
        words = v.split()
        if words and words[0] == when:
            return words[1], words[2], words[3:]
    return "", "", []


def check_removal(tier, pairs, s):
    """What the purge left, taken away: the profile, the mask."""
    r = tier.results
    exits, lines = owner_facts(pairs)
    facts = facts_of(pairs)
    check_ran(r, s, exits, lines, ("nm-delete", "unmask", "start-player-service"))
    r.check(s, "NetworkManager's own DHCP profile takes eth0 again: 10.0.2.15/24", facts.get("addr") == "10.0.2.15/24",
            repr(facts.get("addr")))
    enabled, active, pids = player_service(values(pairs, "player-service"), "started")
    r.check(s, "Debian's player service is enabled and runs again", (enabled, active) == ("enabled", "active")
            and len(pids) == 1, f"{enabled} {active} {pids}")


def check_walkthrough(tier, found, deb_name):
    """The boot after the purge, the walkthrough from its first command."""
    r = tier.results
    s = "walkthrough"
    pairs = found.get("walkthrough", [])
    if not r.check(s, "the agent ran the walkthrough", bool(pairs), f"sections {list(found)}"):
        return
    exits, lines = owner_facts(pairs)
    facts = facts_of(pairs)
    services = values(pairs, "player-service")
    _, active, pids = player_service(services, "at-boot")
    r.check(s, "before the install Debian's player runs, eth0 by DHCP",
            active == "active" and len(pids) == 1 and facts.get("addr") == "10.0.2.15/24",
            f"{active} {pids} {facts.get('addr')!r}")
    check_ran(r, s, exits, lines, ("install", "mask", "link", "ifnames", "list", "template", "test-file", "enable",
                                   "restart"))
    r.check(s, f"apt installs {deb_name}", facts.get("unit-files") == "1", repr(facts.get("unit-files")))
    enabled, active, pids = player_service(services, "masked")
    r.check(s, "mask --now stops Debian's player and masks it", (enabled, active, pids) == ("masked", "inactive", []),
            f"{enabled} {active} {pids}")
    r.check(s, "irqbalance is not installed here (its purge is left out)", facts.get("irqbalance", "") in ("", "un"),
            repr(facts.get("irqbalance")))
    r.check(s, "ip -br link shows eth0", any(line.split()[:1] == ["eth0"] for line in lines.get("link", [])),
            f"{lines.get('link')}")
    r.check(s, "the kernel line ends with net.ifnames=0, once",
            values(pairs, "cmdline")[:1] == [CMDLINE.rstrip("\n") + " net.ifnames=0"], f"{values(pairs, 'cmdline')}")
    r.check(s, f"squeezelite -l lists {DEVICE}", any(DEVICE in line for line in lines.get("list", [])),
            f"{lines.get('list')}")
    said = lines.get("test-file", [])
    r.check(s, "tonewell --check-answers says what a first start would store",
            f"{FIRMWARE}/tonewell.txt: a first start would ask nothing and store" in said and
            all(f"  {line}" in said for line in ("IP=10.0.2.20", f"Output={DEVICE}", "Priority=50")), f"{said}")

    s = "walkthrough restart"
    pairs = found.get("walkthrough-started", [])
    if r.check(s, "the agent reported the start", bool(pairs), f"sections {list(found)}"):
        exits, lines = owner_facts(pairs)
        # The address moved from DHCP's to the file's: over SSH, the session
        # to the old one ends here.
        tier.check_start(s, pairs, at_boot=False, priority="50")
        check_ran(r, s, exits, lines, ("journal", "check"))
        journal = lines.get("journal", [])
        for line in boot_answers_lines(FIRMWARE):
            r.check(s, f"journalctl -u tonewell -b holds '{line[:60]}'", any(line in j for j in journal),
                    f"{journal[-10:]}")
        first = (lines.get("check") or [""])[0]
        r.check(s, "tonewell --check's first line says the first start from the file",
                first.startswith(f"Last start: first start, from {FIRMWARE}/tonewell.txt") and
                first.endswith("(this boot)"), repr(first))
        files = sorted(values(pairs, "boot-file"))
        r.check(s, "the file is renamed tonewell.txt.done", files == ["cmdline.txt", "tonewell.txt.done"], f"{files}")

    s = "walkthrough --configure player"
    pairs = found.get("walkthrough-player", [])
    if r.check(s, "the agent reported the restart", bool(pairs), f"sections {list(found)}"):
        exits, lines = owner_facts(pairs)
        check_ran(r, s, exits, lines, ("configure-player", "restart-player"))
        tier.check_start(s, pairs, at_boot=False, priority="60")

    s = "walkthrough removal"
    pairs = found.get("walkthrough-removal", [])
    if r.check(s, "the agent reported the removal", bool(pairs), f"sections {list(found)}"):
        exits, lines = owner_facts(pairs)
        facts = facts_of(pairs)
        check_ran(r, s, exits, lines, ("purge", "deluser", "ifnames-off", "rm-done"))
        r.check(s, "the purge leaves no tonewell.service", facts.get("unit-files") == "0",
                repr(facts.get("unit-files")))
        check_removal(tier, pairs, s)
        r.check(s, "no account squeezelite is left", facts.get("account", "") == "", repr(facts.get("account")))
        r.check(s, "the kernel line is as it was", values(pairs, "cmdline") == [CMDLINE.rstrip("\n")],
                f"{values(pairs, 'cmdline')}")
        files = sorted(values(pairs, "boot-file"))
        r.check(s, "the boot partition's folder holds cmdline.txt alone", files == ["cmdline.txt"], f"{files}")

