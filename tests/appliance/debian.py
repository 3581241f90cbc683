#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The systemd tier: boots the Debian 12 machine that build-debian.sh made
(Tonewell's package installed with apt, its unit enabled, Debian's player
service masked) five times on one disk, and checks from inside each boot
what the owner's machine does:

  systemd first start       the questions answered on tty1 with the keyboard
                            (qemu's monitor sendkey), the DAC chosen from the
                            real player's menu; the start's outcome; then
                            `systemctl stop tonewell` ends the player and
                            `systemctl start tonewell` tunes a new one
  systemd later start       a later start at boot: the unit active, the player
                            in tonewell-player.service's control group on CPU 3
                            under SCHED_RR below its output
                            thread's SCHED_FIFO, the DAC's xHCI line on CPU 2,
                            `tonewell --check` 0, no error in the units'
                            journal, tty1's login prompt only after Tonewell
                            ended; then the supervised player's steps
                            (supervision.py): ten `kill -9`, SIGSEGV, SIGTERM,
                            the DAC away 20 s, two minutes of refused
                            settings, `systemctl stop tonewell`, the stand-in
                            music server streaming: after the tenth kill -9
                            and after the DAC's return the music comes back
  systemd rt later start    the same on Debian's real-time kernel; afterwards
                            Debian's player service is unmasked
  systemd player unmasked   what a boot with Debian's player service unmasked
                            does; then `apt-get purge tonewell`
  systemd after purge       the next boot reaches tty1's login prompt

Beside those, on fresh copies of the disk, one after the other while the
five boots run:

  systemd silent first start  a first boot nobody answers: the questions
                            wait 300 s for the first key, then the start goes
                            on (nothing stored, DHCP's address kept, the
                            player with the defaults, tuned, tty1's line on
                            configuring without a screen) and tty1's login
                            prompt follows within the bound
  systemd --configure         then, in the same boot, `tonewell --configure`
                            answered on the serial console (as over SSH), and
                            `systemctl restart tonewell` plays with those
                            answers
  systemd headless first start  tonewell.txt on the boot partition (a FAT
                            disk the root's fstab mounts at /boot), the
                            manual's example naming this machine's card: the
                            start asks nothing, plays within a minute, stores
                            the answers, renames the file tonewell.txt.done,
                            and the journal holds its console lines
  systemd refused boot file the manual's example as it stands (its card DAC
                            is not this machine's): nothing asked or stored,
                            the defaults played at once, tonewell.txt.error
                            beside the file; then, as the README tells the
                            owner over SSH, tonewell --check-answers, the
                            file mended, `systemctl restart tonewell`

and beside them the network managers' boots of debian_net.py, each on a
disk of its own. TONEWELL_DEBIAN_BOOTS, when set, names the lanes to run
("owner", "first-starts", "net"); all run when it is unset, on a machine
of eight cores or more. On fewer, where every boot is emulated two at a
time and the whole run would outlast its hour, it runs the owner's five
boots and each manager's first start but NetworkManager's: the first
starts without an owner (the arm64 tier runs the headless and the refused
one, the arm64 BusyBox tier the silent one), the managers' later boots and
their return to DHCP, and NetworkManager's road (the arm64 tier's) are left
out, which the tier says.

An arm64 machine (IMAGE_DIR/arch: the Raspberry Pi owner's, NetworkManager
managing eth0, no real-time kernel) is booted three times: the first start
with its stop and start, a later start followed by `apt-get purge
tonewell` and the rest of the README's removal, and the boot after the
purge, which runs the README's Raspberry Pi OS walkthrough
(walkthrough.py); beside them, on a fresh copy of
the disk, the headless first start with the boot partition at
/boot/firmware, as Raspberry Pi OS mounts it, and the refused one, whose
boot then runs the supervised player's steps (their crash loop 25 s) in
this shorter lane. The silent first start stays
on x86: its wait is the same code on every machine.

Usage: debian.py IMAGE_DIR WORK_DIR

IMAGE_DIR holds disk.img and the kernels; the disk is copied into WORK_DIR
and booted there. Prints PASS/FAIL lines and "N passed, N failed"; the exit
status is 1 when any check failed.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from checks import (DEFAULTS_COMMAND, DEVICE, DEVICE_PROMPT, FIRST_KEY_SECONDS, NETWORK_ANSWERS,
                    NO_KEY_LINE, PLAYER_FILE, PLAYER_PROMPTS,
                    STATIC_NETWORK_FILE, Results, check_audio_interrupt, check_irq_thread, check_machine,
                    check_static_network, check_tuned_player, check_tuning_report, check_usb_irqs, boot_answers_lines,
                    dac_choice, facts_of, manual_example, player_command, player_file, refused_file_lines,
                    report_end, values)
from debian_net import chains, run_jobs
from machine import Machine, boot_disk_names, make_boot_disk, read_disk_file
import plays
from scenarios import answer_dialogues, player_answers
from supervision import (EMULATED_RESTART_BOUND, RESTART_BOUND, check_supervision,
                         plug_and_unplug, supervision_play)
import walkthrough

HERE = os.path.dirname(os.path.abspath(__file__))
BOOT = os.path.join(HERE, "boot-debian.sh")

# systemd under TCG boots in about 40 s on an idle two-core host; with the
# host loaded twenty times over, a boot took up to 5 minutes to the agent's
# first report and a whole boot with apt's purge more than 12. Once in some
# twenty boots the guest's kernel hung before the agent started; a boot that
# has said nothing by FIRST_REPORT_TIMEOUT is cut off (as a power cut would)
# and booted once more, which then has BOOT_TIMEOUT.
FIRST_REPORT_TIMEOUT = 420
BOOT_TIMEOUT = 900      # qemu start to the agent's first report, booted again
PROMPT_TIMEOUT = 300    # between two questions on tty1
RUN_LIMIT = 1800        # hard limit of one boot
PLAYER_CGROUP = "/system.slice/tonewell-player.service"
# The installed package's settings folder (run-debian.sh says which package).
SETTINGS = os.environ.get("TONEWELL_TIER_SETTINGS", "/tonewell/config")
# What a first start nobody answers may take beyond its wait for the first
# key: steering, the player's device listing and its start on a loaded host.
SILENT_SLACK = 120
# The supervised player's crash loop under systemd, whose tiers' time is
# dearer than its two minutes: its first four starts (the pauses 1, 4 and
# 16 s).
SHORT_CRASH_LOOP_SECONDS = 25
# Below this many cores the x86 tier boots its shorter set (main()).
SMALL_MACHINE_CORES = 8

# qemu's key names for what an owner types here.
KEY_NAMES = {".": "dot", "-": "minus", " ": "spc", ":": "shift-semicolon", "/": "slash"}


def key_name(ch):
    if ch.isdigit() or ch.islower():
        return ch
    if ch.isupper():
        return "shift-" + ch.lower()
    return KEY_NAMES[ch]


def type_keys(m, text):
    """Types text and Enter on the machine's keyboard, as an owner would."""
    time.sleep(0.5)  # an owner reads the question before typing
    for ch in text:
        m.monitor_command(f"sendkey {key_name(ch)}")
    m.monitor_command("sendkey ret")


def screen_rows(value):
    """The rows of one screen the agent reported ("ROWS COLS chars"), or
    None."""
    parts = value.split(" ", 2)
    if len(parts) < 3 or not parts[1].isdigit():
        return None
    cols, chars = int(parts[1]), parts[2]
    return [chars[i:i + cols] for i in range(0, len(chars), cols)]


def screens(m):
    """tty1's screens as the agent reported them: a list of row lists."""
    found = []
    for line in m.report_lines():
        if line.startswith("@@ screen ") and screen_rows(line[len("@@ screen "):]) is not None:
            found.append(screen_rows(line[len("@@ screen "):]))
    return found


def wait_screen(m, needles, after, timeout):
    """Waits for a screen reported after index `after` that shows every
    needle (a line the console wrapped counts whole); returns (index, rows)
    or (None, None)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        shown = screens(m)
        for i in range(after + 1, len(shown)):
            flat = "".join(shown[i])
            if all(n in flat for n in needles):
                return i, shown[i]
        if not m.follower.is_alive():
            break
        time.sleep(0.5)
    return None, None


def last_screen(m):
    """tty1's last screen as the agent reported it, for a failure's detail."""
    shown = screens(m)
    return "\n".join(row.rstrip() for row in shown[-1]) if shown else "no screen reported"


def key_repeats(m):
    """The agent's "key-repeat DEVICE DELAY PERIOD" reports: [(device, period)]."""
    found = []
    for line in m.report_lines():
        words = line.split()
        if len(words) == 5 and words[:2] == ["@@", "key-repeat"] and words[4].isdigit():
            found.append((words[2], int(words[4])))
    return found


def answer_on_tty1(m, results, s):
    """The first start's questions, answered at tty1's keyboard; returns
    whether every question was seen and answered."""
    at = -1
    for prompt, answer in NETWORK_ANSWERS:
        at, _ = wait_screen(m, [prompt], at, PROMPT_TIMEOUT)
        if not results.check(s, f"tty1 asks '{prompt[:40]}'", at is not None, f"tty1 shows:\n{last_screen(m)}"):
            return False
        type_keys(m, answer)
    at, rows = wait_screen(m, [DEVICE_PROMPT, DEVICE], at, PROMPT_TIMEOUT)
    if not results.check(s, "tty1 shows the device menu with the USB DAC", at is not None,
                         f"tty1 shows:\n{last_screen(m)}"):
        return False
    choice = dac_choice(rows)
    results.check(s, f"the real player's menu offers {DEVICE}", choice is not None, f"screen: {rows!r}")
    type_keys(m, choice or "1")
    for prompt in PLAYER_PROMPTS:
        at, _ = wait_screen(m, [prompt], at, PROMPT_TIMEOUT)
        if not results.check(s, f"tty1 asks '{prompt[:40]}'", at is not None, f"tty1 shows:\n{last_screen(m)}"):
            return False
        type_keys(m, "")
    return True


def sections(m):
    """{name: [(key, value), ...]} of the agent's report, by its sections."""
    found, name = {}, None
    for line in m.report_lines():
        if not line.startswith("@@ "):
            continue
        key, _, value = line[3:].partition(" ")
        if key == "section":
            name = value.strip()
            found[name] = []
        elif name is not None:
            found[name].append((key, value))
    return found


def check_nm_static_network(results, s, facts):
    """The static address as NetworkManager holds it from Tonewell's profile:
    its lease from qemu's restricted network has no router, so the default
    route is the profile's; NetworkManager writes resolv.conf with a comment
    line of its own above the name server."""
    results.check(s, "NetworkManager holds eth0 with Tonewell's profile tonewell-eth0",
                  facts.get("nm-connection") == "tonewell-eth0", repr(facts.get("nm-connection")))
    results.check(s, "eth0 has 10.0.2.20/24 alone", facts.get("addr") == "10.0.2.20/24", repr(facts.get("addr")))
    results.check(s, "default route via 10.0.2.2", facts.get("route-default") == "10.0.2.2",
                  repr(facts.get("route-default")))
    servers = [line for line in facts["resolv"] if not line.startswith("#")]
    results.check(s, "/etc/resolv.conf names 10.0.2.2 alone", servers == ["nameserver 10.0.2.2"],
                  repr(facts["resolv"]))


class Tier:
    def __init__(self, image, work, results=None):
        self.image, self.work = image, work
        with open(os.path.join(image, "arch"), encoding="utf-8") as f:
            self.arch = f.read().strip()
        # On arm64 NetworkManager manages eth0, as on Raspberry Pi OS.
        self.network_manager = self.arch == "arm64"
        self.results = results or Results()
        os.makedirs(work, exist_ok=True)
        self.disk = os.path.join(work, "disk.img")
        shutil.copyfile(os.path.join(image, "disk.img"), self.disk)
        self.timings = []
        self.screens = {}
        self.last_screens = []

    def boot(self, s, log_name, step, kernel="standard", typed=False, disk=None, options=(), during=None):
        """One boot of the disk (or of `disk`, with more of boot-debian.sh's
        `options`); returns its report's sections and the last screen of
        tty1, and keeps every screen in self.screens[log_name]. `during`,
        when given, is called with the machine once the agent has reported."""
        options = ("--append", f"tier.step={step}", *options) + (("--kernel", "rt") if kernel == "real-time" else ())
        # Nothing of the boot's own step has run before the agent's first
        # report, so a boot cut off before it leaves the disk as a power cut
        # at boot would: the next boot recovers ext4's journal and goes on.
        for attempt, wait in enumerate((FIRST_REPORT_TIMEOUT, BOOT_TIMEOUT)):
            name = log_name if attempt == 0 else log_name.replace(".log", "-again.log")
            m = Machine(self.image, disk or self.disk, os.path.join(self.work, name), options=options,
                        boot=BOOT, limit=RUN_LIMIT)
            booted = m.expect_fact("boot-ready", wait)
            if booted or attempt:
                break
            print(f"NOTE {s}: no report within {wait}s (see {m.log.name}); booting again", flush=True)
            m.finish(0)
        self.results.check(s, "machine boots to the agent", booted,
                           f"no report within {wait}s, see {m.log.name} and {m.qemu_log_path}")
        # A start whose questions went unanswered waits for its answers
        # for good: that machine, like one that never reported, is not
        # waited for any longer.
        answered = not (booted and typed) or answer_on_tty1(m, self.results, s)
        if booted and answered and during:
            during(m)
        ended = booted and answered and m.expect_fact("agent-end", RUN_LIMIT)
        self.results.check(s, "the agent reports to its end and powers off", ended, f"see {m.report_path}")
        if ended and typed and self.arch == "arm64":
            # The USB keyboard's repeat is the input core's, which the
            # harness turns off; the PC's keyboard repeats by itself, and
            # qemu's never does.
            repeats = key_repeats(m)
            self.results.check(s, "the harness's USB keyboard types each key once (no key repeat)",
                               bool(repeats) and all(period == 0 for _, period in repeats), f"{repeats}")
        self.timings.append((s, m.finish(180 if booted and answered else 0)))
        shown = screens(m)
        self.screens[log_name] = shown
        self.last_screens = shown
        return sections(m), (shown[-1] if shown else [])

    def fresh_disk(self, name):
        """A copy of the image's disk, as before its first boot."""
        path = os.path.join(self.work, name)
        shutil.copyfile(os.path.join(self.image, "disk.img"), path)
        return path

    def check_start(self, s, pairs, kernel="standard", at_boot=True, priority="45", network=True, server=""):
        """What a start by the unit must show."""
        r = self.results
        facts = facts_of(pairs)
        r.check(s, "systemctl is-active tonewell says active", facts.get("unit-active") == "active",
                f"{facts.get('unit-active')!r}; the unit's journal ends: {values(pairs, 'unit-journal')}")
        r.check(s, "tonewell exit status 0", facts.get("tonewell-exit") == "0", repr(facts.get("tonewell-exit")))
        players = [v.split() for v in values(pairs, "player-cgroup")]
        r.check(s, f"one player, in {PLAYER_CGROUP}'s control group",
                len(players) == 1 and players[0][-1] == PLAYER_CGROUP, f"{players}")
        r.check(s, "systemctl is-active tonewell-player says active", facts.get("player-unit-active") == "active",
                repr(facts.get("player-unit-active")))
        check_machine(r, s, facts, kernel=kernel)
        check_usb_irqs(r, s, facts)
        check_tuned_player(r, s, facts, priority, player_command(priority, server=server))
        check_audio_interrupt(r, s, facts, self.arch)
        if kernel == "real-time":
            check_irq_thread(r, s, facts)
        check_tuning_report(r, s, facts, "0", settings=SETTINGS)
        if network and self.network_manager:
            check_nm_static_network(r, s, facts)
        elif network:
            check_static_network(r, s, facts)
        errors = values(pairs, "journal-error")
        r.check(s, "the unit's journal holds no error", not errors, f"{errors}")
        if at_boot:
            ended, getty = facts.get("tonewell-ended", ""), facts.get("getty-started", "")
            r.check(s, "tty1's login prompt started after Tonewell had ended",
                    ended.isdigit() and getty.isdigit() and 0 < int(ended) <= int(getty),
                    f"Tonewell ended at {ended}, getty@tty1 started at {getty} (µs since boot)")

    def check_settings(self, s, disk=None, player=PLAYER_FILE):
        for name, want in (("network.conf", STATIC_NETWORK_FILE), ("tone.conf", player)):
            got = read_disk_file(disk or self.disk, f"{SETTINGS.lstrip('/')}/{name}")
            self.results.check(s, f"{SETTINGS}/{name} holds what was answered", got == want, repr(got))


def first_boot(tier):
    """The first start typed on tty1, then the unit stopped and started."""
    r = tier.results
    s = "systemd first start"
    found, _ = tier.boot(s, "systemd-first.log", "first", typed=True)
    if r.check(s, "the agent reported the start", "first" in found, f"sections {list(found)}"):
        tier.check_start(s, found["first"])
    tier.check_settings(s)
    s = "systemd stop and start"
    # The agent says each command's status before the next section begins.
    first, stopped = facts_of(found.get("first", [])), facts_of(found.get("stopped", []))
    r.check(s, "systemctl stop tonewell succeeds", first.get("stop-exit") == "0", repr(first.get("stop-exit")))
    r.check(s, "the unit is inactive after the stop", stopped.get("unit-active") == "inactive",
            repr(stopped.get("unit-active")))
    r.check(s, "no player runs after the stop", stopped.get("player-pids") == "", repr(stopped.get("player-pids")))
    r.check(s, "systemctl start tonewell succeeds", stopped.get("start-exit") == "0", repr(stopped.get("start-exit")))
    if r.check(s, "the agent reported the start", "restarted" in found, f"sections {list(found)}"):
        tier.check_start(s, found["restarted"], at_boot=False)


def later_start(tier, s, log_name, step, kernel="standard", supervise=False):
    """A boot whose start reads the settings files, checked; returns the
    boot's report for the checks of the step's own work after the start.
    With `supervise`, the supervised player's steps follow the start, the
    stand-in music server streaming: the music must come back too."""
    play = supervision_play(tier.work) if supervise else None
    extra = supervision_options(tier, supervise, play)
    try:
        if play:
            with open(plays.MUSIC_SCRIPT, encoding="utf-8") as f:
                write_root_file(tier.disk, "/usr/libexec/appliance/music", f.read())
        found, _ = tier.boot(s, log_name, step, kernel=kernel, **extra)
    finally:
        if play:
            play.close()
    if tier.results.check(s, "the agent reported the start", "later" in found, f"sections {list(found)}"):
        tier.check_start(s, found["later"], kernel=kernel)
    if supervise:
        check_supervised(tier, found.get("supervision", []), play)
    return found


def check_supervised(tier, pairs, play):
    """The supervised player's steps of a boot, and the music coming back."""
    check_supervision(tier.results, "systemd supervised player", pairs,
                      RESTART_BOUND if tier.arch != "arm64" else EMULATED_RESTART_BOUND)
    play.check_restarts(tier.results, "systemd supervised player", facts_of(pairs))


def supervision_options(tier, supervise, play=None):
    """tier.boot's arguments for a boot that runs the supervised player's
    steps after its own (the agent's tier.supervise=yes), or none. The
    crash loop runs its first pauses alone (SHORT_CRASH_LOOP_SECONDS): the
    pauses are tonewell --player's own, the same under every init, and the
    BusyBox machines run their whole two minutes, on x86 and arm64, while a
    systemd tier's two minutes would cost the run's budget on a two-core
    machine (about 95 s each). With `play`, the
    stand-in music server streams to the player."""
    if not supervise:
        return {}
    seconds = SHORT_CRASH_LOOP_SECONDS
    music = play.boot_options("tier") if play else ()
    return {"options": ("--append", "tier.supervise=yes", "--append", f"tier.crash-loop={seconds}", *music),
            "during": lambda m: plug_and_unplug(m, play)}


def run(tier):
    r = tier.results
    first_boot(tier)
    later_start(tier, "systemd later start", "systemd-later.log", "later", supervise=True)
    s = "systemd rt later start"
    found = later_start(tier, s, "systemd-rt-later.log", "unmask", kernel="real-time")
    if "later" in found:
        r.check(s, "systemctl unmask squeezelite (for the next boot)",
                facts_of(found["later"]).get("unmask-exit") == "0")

    s = "systemd player unmasked"
    found, _ = tier.boot(s, "systemd-unmasked.log", "unmasked")
    pairs = found.get("unmasked", [])
    for v in values(pairs, "unit-state") + values(pairs, "journal"):
        print(f"NOTE {s}: {v}", flush=True)
    # At boot both units are wanted and conflict: systemd keeps Tonewell's
    # start and drops the player service's.
    states = {v.split()[0]: v.split()[1:] for v in values(pairs, "unit-state")}
    if r.check(s, "at boot Debian's player service stays inactive, tonewell.service starts",
               states.get("squeezelite.service", [""])[0] == "inactive", f"{states}"):
        tier.check_start(s, pairs)
    s = "systemd player service started"
    pairs = found.get("player-started", [])
    for v in values(pairs, "unit-state") + values(pairs, "player-cgroup"):
        print(f"NOTE {s}: {v}", flush=True)
    # Started later (by hand, or by its package's upgrade), the player
    # service stops tonewell.service and its tuned player.
    states = {v.split()[0]: v.split()[1:] for v in values(pairs, "unit-state")}
    players = [v.split() for v in values(pairs, "player-cgroup")]
    r.check(s, "starting it stops tonewell.service", states.get("tonewell.service", [""])[0] == "inactive"
            and states.get("squeezelite.service", [""])[0] == "active", f"{states}")
    r.check(s, "the one player left is the service's, not Tonewell's",
            len(players) == 1 and players[0][-1] == "/system.slice/squeezelite.service", f"{players}")

    check_purge(tier, found)
    check_after_purge(tier)


def check_purge(tier, found):
    """What `apt-get purge tonewell`, the agent's purge section, left."""
    r = tier.results
    s = "systemd apt purge"
    pairs = found.get("purge", [])
    facts = facts_of(pairs)
    r.check(s, "apt-get purge tonewell succeeds", facts.get("purge-exit") == "0",
            f"{facts.get('purge-exit')}: {values(pairs, 'purge-line')[-5:]}")
    for v in values(pairs, "path"):
        path, _, state = v.rpartition(" ")
        r.check(s, f"{path} is gone", state == "gone", state)
    r.check(s, "dpkg no longer knows the package as installed", facts.get("dpkg-status", "") in ("", "un", "pn"),
            repr(facts.get("dpkg-status")))


def check_after_purge(tier, during=None):
    """The boot after the purge; returns its report."""
    r = tier.results
    s = "systemd after purge"
    found, screen = tier.boot(s, "systemd-purged.log", "purged", during=during)
    # tty1 as the purged section ends, before any walkthrough's start takes it.
    screen = ([rows for rows in map(screen_rows, values(found.get("purged", []), "screen")) if rows] or [screen])[-1]
    facts = facts_of(found.get("purged", []))
    r.check(s, "systemd knows no tonewell.service", facts.get("unit-files") == "0", repr(facts.get("unit-files")))
    r.check(s, "getty@tty1 is active", facts.get("getty") == "active", repr(facts.get("getty")))
    r.check(s, "tty1 shows the login prompt", any(row.rstrip().endswith("login:") for row in screen),
            f"screen: {[row.rstrip() for row in screen if row.strip()]}")
    return found


def write_root_file(disk, path, text):
    """Puts a file of root's (text or bytes) into the ext4 root disk, in place
    of any there; its folder is made when missing."""
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "file")
        with open(src, "wb" if isinstance(text, bytes) else "w") as f:
            f.write(text)
        commands = os.path.join(tmp, "commands")
        with open(commands, "w") as f:
            f.write(f"mkdir {os.path.dirname(path)}\nrm {path}\nwrite {src} {path}\nsif {path} mode 0100644\n")
        subprocess.run(["debugfs", "-w", "-f", commands, disk], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def shows(shown, needle):
    """Whether one of tty1's screens shows needle, each of its lines (a line
    the console wrapped counts whole)."""
    return any(all(part in "".join(rows) for part in needle.split("\n")) for rows in shown)


def run_first_starts(tier):
    """First starts without an owner at tty1, each on a fresh disk."""
    r = tier.results

    s = "systemd silent first start"
    disk = tier.fresh_disk("disk-silent.img")
    # What the owner answers over the serial console; the priority shows that
    # the restart plays these answers, not the defaults.
    answers = player_answers(priority=("60",))

    def configure(m):
        # The first start's wait, the facts, the serial console's login
        # prompt stopped.
        if r.check("systemd --configure", "the agent hands the serial console over",
                   m.expect_fact("configure-ready", FIRST_KEY_SECONDS + PROMPT_TIMEOUT * 2)):
            answer_dialogues(m, r, "systemd --configure", answers)

    found, _ = tier.boot(s, "systemd-silent.log", "silent", disk=disk, during=configure)
    shown = tier.screens.get("systemd-silent.log", [])
    pairs = found.get("silent", [])
    facts = facts_of(pairs)
    if r.check(s, "the agent reported the start", "silent" in found, f"sections {list(found)}"):
        r.check(s, "tty1 asked the first question", shows(shown, NETWORK_ANSWERS[0][0]))
        r.check(s, "tty1 says how to configure without a screen", shows(shown, NO_KEY_LINE))
        started, ended = facts.get("tonewell-started", ""), facts.get("tonewell-ended", "")
        took = (int(ended) - int(started)) / 1e6 if started.isdigit() and ended.isdigit() else None
        r.check(s, f"the start waited {FIRST_KEY_SECONDS} s for a key and ended within {SILENT_SLACK} s more",
                took is not None and FIRST_KEY_SECONDS <= took <= FIRST_KEY_SECONDS + SILENT_SLACK,
                f"took {took}s")
        r.check(s, f"nothing stored in {SETTINGS}", not values(pairs, "stored"), f"{values(pairs, 'stored')}")
        r.check(s, "eth0 keeps the DHCP address 10.0.2.15/24", facts.get("addr") == "10.0.2.15/24",
                repr(facts.get("addr")))
        r.check(s, "systemctl is-active tonewell says active", facts.get("unit-active") == "active",
                repr(facts.get("unit-active")))
        r.check(s, "tonewell exit status 0", facts.get("tonewell-exit") == "0", repr(facts.get("tonewell-exit")))
        check_usb_irqs(r, s, facts)
        check_tuned_player(r, s, facts, command=DEFAULTS_COMMAND)
        getty = facts.get("getty-started", "")
        r.check(s, "tty1's login prompt started after Tonewell had ended",
                ended.isdigit() and getty.isdigit() and 0 < int(ended) <= int(getty),
                f"Tonewell ended at {ended}, getty@tty1 started at {getty} (µs since boot)")
    s = "systemd --configure"
    configured = facts_of(found.get("configured", []))
    r.check(s, "tonewell --configure exit status 0", facts.get("configure-exit") == "0",
            repr(facts.get("configure-exit")))
    r.check(s, "systemctl restart tonewell succeeds", facts.get("restart-exit") == "0",
            repr(facts.get("restart-exit")))
    if r.check(s, "the agent reported the restarted start", "configured" in found, f"sections {list(found)}"):
        tier.check_start(s, found["configured"], at_boot=False, priority="60")
        r.check(s, "the restart's player is not the first start's",
                configured.get("player-pids") != facts.get("player-pids"), repr(configured.get("player-pids")))
    tier.check_settings(s, disk, player_file(priority="60"))
    os.remove(disk)

    headless_first_start(tier, "/boot")


def headless_first_start(tier, folder, supervise=False):
    """First starts prepared by tonewell.txt on the boot partition, a FAT
    disk the root's fstab mounts at `folder`, nobody at tty1, each on a fresh
    disk: the manual's example with this machine's card named, which plays
    within a minute and is stored; then the manual's example as it stands,
    whose card DAC this machine lacks, which plays the defaults at once and
    leaves tonewell.txt.error beside the file. The first names the music
    server: its player plays a PCM and a FLAC track, and the DAC's capture
    must hold both whole. With `supervise`, the supervised player's steps
    follow the second's mended start, the stand-in music server streaming."""
    r = tier.results
    example = manual_example()
    own_card = example.replace("Output=DAC", "Output=Audio").replace("Server=\n", f"Server={plays.SERVER}\n")
    for s, text, used in (("systemd headless first start", own_card, True),
                          ("systemd refused boot file", example, False)):
        disk = tier.fresh_disk("disk-headless.img")
        boot = os.path.join(tier.work, "boot-headless.img")
        # As a PC's editor saves it.
        make_boot_disk(boot, {"tonewell.txt": text.replace("\n", "\r\n").encode()})
        # The boot partition, as an owner's machine names it in its fstab.
        write_root_file(disk, "/etc/fstab", f"/dev/vdb {folder} vfat defaults 0 0\n")
        log = "systemd-headless.log" if used else "systemd-refused.log"
        play = plays.Play(tier.work, "headless") if used else None
        watched = supervision_play(tier.work) if supervise and not used else None
        extra = supervision_options(tier, bool(watched), watched)
        if play or watched:
            with open(plays.MUSIC_SCRIPT, encoding="utf-8") as f:
                write_root_file(disk, "/usr/libexec/appliance/music", f.read())
        try:
            found, _ = tier.boot(s, log, "headless", disk=disk,
                                 options=("--boot-disk", boot, *extra.get("options", ()),
                                          *(play.boot_options("tier") if play else ())),
                                 during=extra.get("during"))
        finally:
            for each in (play, watched):
                if each:
                    each.close()
        if play:
            play.check(r, s, facts_of(found.get("headless", [])))
        if watched:
            check_supervised(tier, found.get("supervision", []), watched)
        shown = tier.screens.get(log, [])
        pairs = found.get("headless", [])
        facts = facts_of(pairs)
        journal = "\n".join(values(pairs, "start-journal"))
        if r.check(s, "the agent reported the start", "headless" in found, f"sections {list(found)}"):
            r.check(s, "tty1 shows no question", not shows(shown, NETWORK_ANSWERS[0][0]) and
                    not shows(shown, DEVICE_PROMPT))
            started, ended = facts.get("tonewell-started", ""), facts.get("tonewell-ended", "")
            took = (int(ended) - int(started)) / 1e6 if started.isdigit() and ended.isdigit() else None
            r.check(s, "the start played within a minute, nothing typed", took is not None and took < 60,
                    f"took {took}s")
            lines = (boot_answers_lines(folder) if used else
                     refused_file_lines(folder, "line 4: Output wants a device as squeezelite -l lists it"))
            for line in ("Welcome to Tonewell!",) + lines:
                # The rename and a refused file's two lines come just before
                # the player's start: the unit's end may clear tty1
                # (TTYVTDisallocate) before the agent's next look (on arm64
                # the refusal was on tty1 for 0.16 s), but the journal keeps
                # them.
                if line == "Welcome to Tonewell!" or (used and "renamed to" not in line):
                    r.check(s, f"tty1 says '{line[:60]}'", shows(shown, line))
                r.check(s, f"journalctl -u tonewell -b holds '{line[:60]}'", line in journal, journal[-600:])
            check = facts.get("check-line", [""])[0]
            r.check(s, "tonewell --check says how the start went",
                    check.startswith("Last start: first start, " + ("from " if used else "") + folder) and
                    check.endswith("(this boot)"), repr(check))
        names = boot_disk_names(boot)
        got = [read_disk_file(disk, f"{SETTINGS.lstrip('/')}/{n}") for n in ("network.conf", "tone.conf")]
        server = plays.SERVER if used else ""
        stored = ["IP=DHCP\n", player_file(priority="60", server=server)]
        if used:
            if "headless" in found:
                tier.check_start(s, found["headless"], priority="60", network=False, server=server)
            r.check(s, "the example's answers are stored", got == stored, repr(got))
            r.check(s, "the boot partition holds tonewell.txt.done and no tonewell.txt",
                    names == ["tonewell.txt.done"], f"{names}")
        elif "headless" in found:
            r.check(s, "systemctl is-active tonewell says active", facts.get("unit-active") == "active",
                    repr(facts.get("unit-active")))
            check_tuned_player(r, s, facts, command=DEFAULTS_COMMAND)
            r.check(s, "nothing stored", not values(pairs, "stored"), f"{values(pairs, 'stored')}")
            files = sorted(values(pairs, "boot-file"))
            r.check(s, "the boot partition holds tonewell.txt and tonewell.txt.error",
                    files == ["tonewell.txt", "tonewell.txt.error"], f"{files}")
            note = values(pairs, "note-line")
            r.check(s, "tonewell.txt.error names the line",
                    any(line.startswith("  line 4: Output wants") for line in note), f"{note}")
            r.check(s, "tonewell.txt.error has Windows line ends",
                    facts.get("note-lines") == facts.get("note-returns") != "0",
                    f"{facts.get('note-lines')} lines, {facts.get('note-returns')} carriage returns")
            mended(tier, s + ": mended over SSH", found.get("mended", []), folder)
            r.check(s + ": mended over SSH", "the mended file's answers are stored", got == stored, repr(got))
            r.check(s + ": mended over SSH", "the boot partition holds tonewell.txt.done alone",
                    names == ["tonewell.txt.done"], f"{names}")
        os.remove(disk)


def mended(tier, s, pairs, folder):
    """The README's road for a refused tonewell.txt, taken over SSH in the
    same boot: --check-answers names the line, the mended file passes it, and
    `systemctl restart tonewell` plays it."""
    r = tier.results
    facts = facts_of(pairs)
    if not r.check(s, "the agent reported the road", bool(pairs)):
        return
    said = values(pairs, "answers-line")
    r.check(s, "tonewell --check-answers refuses the file and names its line",
            facts.get("answers-exit") == "1" and
            any(line.startswith(f"Not used, nothing changed: {folder}/tonewell.txt: line 4: Output wants")
                for line in said), f"{facts.get('answers-exit')}: {said}")
    r.check(s, "tonewell --check-answers takes the mended file", facts.get("mended-exit") == "0",
            repr(facts.get("mended-exit")))
    r.check(s, "systemctl restart tonewell succeeds", facts.get("restart-exit") == "0",
            repr(facts.get("restart-exit")))
    tier.check_start(s, pairs, at_boot=False, priority="60", network=False)
    journal = values(pairs, "start-journal")
    for line in boot_answers_lines(folder):
        r.check(s, f"journalctl -u tonewell -b holds '{line[:60]}'", line in journal, f"{journal[-12:]}")
    files = sorted(values(pairs, "boot-file"))
    r.check(s, "the note is gone and the file renamed", files == ["tonewell.txt.done"], f"{files}")


def run_arm64(tier):
    """The Raspberry Pi owner's machine: the same starts and purge, in three
    boots (no real-time kernel, the player service's boots prove nothing
    arm64's own); the purge's boot and the one after it run the README's
    walkthrough (walkthrough.py)."""
    deb = os.environ["TONEWELL_TIER_DEB"]
    if walkthrough.check_readme(tier.results):
        walkthrough.prepare(tier.disk, deb, write_root_file)
    first_boot(tier)
    found = later_start(tier, "systemd later start", "systemd-later.log", "later-purge")
    check_purge(tier, found)
    walkthrough.check_removal(tier, found.get("removal", []), "systemd apt purge: the README's removal")
    found = check_after_purge(tier, during=walkthrough.configure_player(tier.results, "walkthrough --configure player"))
    walkthrough.check_walkthrough(tier, found, os.path.basename(deb))


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    image, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    began = time.monotonic()
    tier = Tier(image, work)
    # The five boots of the one disk, the first starts on fresh copies of
    # it, and the network managers' own disks; side by side where the host
    # has the cores. TONEWELL_DEBIAN_BOOTS, when set, names the lanes to run.
    cores = len(os.sched_getaffinity(0))
    given = os.environ.get("TONEWELL_DEBIAN_BOOTS")
    # The shorter set: x86 on a small machine, unless the lanes are named.
    shorter = cores < SMALL_MACHINE_CORES and not given and tier.arch != "arm64"
    wanted = (given or "owner first-starts net").split()
    if shorter:
        wanted = ["owner", "net"]
        print(f"NOTE systemd tier: {cores} cores, fewer than {SMALL_MACHINE_CORES}: "
              "the first starts without an owner, the managers' later boots and return to DHCP and "
              "NetworkManager's road are left out (TONEWELL_DEBIAN_BOOTS='owner first-starts net' runs them)",
              flush=True)

    def five_boots():
        run(tier)
        return tier.timings

    def first_starts():
        lane = Tier(image, os.path.join(work, "first-starts"), tier.results)
        run_first_starts(lane)
        return lane.timings

    def arm64_boots():
        run_arm64(tier)
        return tier.timings

    def arm64_headless():
        lane = Tier(image, os.path.join(work, "headless"), tier.results)
        # As on Raspberry Pi OS, the boot partition is at /boot/firmware;
        # the supervised player's steps run in this lane, the shorter.
        headless_first_start(lane, "/boot/firmware", supervise=True)
        return lane.timings

    if tier.arch == "arm64":
        # The Raspberry Pi owner's machine has its one road: NetworkManager.
        timings = run_jobs([("arm64 systemd tier", arm64_boots), ("arm64 headless first start", arm64_headless)],
                           tier.results)
        return report_end(timings, "all boots", began, f"logs in {work}", tier.results)
    jobs = [job for lane, job in (("owner", ("systemd tier", five_boots)),
                                  ("first-starts", ("systemd first starts", first_starts))) if lane in wanted]
    if "net" in wanted:
        jobs += chains(lambda folder: Tier(image, folder, tier.results), work, shorter)
    timings = run_jobs(jobs, tier.results)
    return report_end(timings, "all boots", began, f"logs in {work}", tier.results)


if __name__ == "__main__":
    sys.exit(main())
