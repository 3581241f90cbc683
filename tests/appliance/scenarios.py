#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Boots the appliance image under qemu and checks what Tonewell does to a
real machine whose sound card is a USB DAC on the xHCI bus: first start with
an operator at the serial console, a later start after a reboot, a DHCP
start, a two-CPU machine, the debug log, the same first and later start on
Debian's real-time kernel, a DAC that is plugged in only after the start,
with and without the player's option that lets it wait, a first start
answered by tonewell.txt on the boot partition, and a first start that
nobody answers.

Usage: scenarios.py IMAGE_DIR WORK_DIR

TONEWELL_SCENARIOS, when set, names the scenarios to run (words of the
functions' names after "scenario_", for example "first_and_later dhcp");
every scenario runs when it is unset.

Prints one PASS/FAIL line per check and ends with "N passed, N failed",
the format of the shell scripts' checks (scripts/lib/checks.sh). The exit
status is 1 when any check failed.
"""

import os
import re
import sys
import threading
import time

from checks import (BOOT_ANSWERS, DEFAULTS_COMMAND, DEVICE, DEVICE_PROMPT, boot_answers_lines,
                    DHCP_NETWORK_FILE, FIRST_KEY_SECONDS, NETWORK_ANSWERS, NO_KEY_LINE, NOT_RUNNING_LINE, PLAYER_FILE,
                    PLAYER_PROMPTS, STATIC_NETWORK_FILE, USB11_BUSY, Results, check_audio_interrupt, check_dac_row,
                    check_debug_log, check_longest_wait, check_machine, check_no_leftovers, check_player,
                    check_player_account, check_second_start, check_settings_files, check_setuid_probe,
                    check_static_network, check_static_start, check_thread_follows,
                    check_tuned_player, check_tuning_report, check_untuned_interrupt, check_usb_irqs, dac_choice, no_prompt,
                    player_command, player_file, report_end)
from machine import RUN_TIMEOUT, Machine, boot_disk_names, make_boot_disk, make_disk, read_disk_file
from supervision import scenario_supervision
import plays

# The reason lines of the player questions, in the order of PLAYER_PROMPTS:
# each says what is wanted before its question comes again, in lines that
# fit an 80-column console.
PLAYER_REASONS = (
    "Please type an address or host name, optionally with :port (such as\n"
    "192.168.1.10:3483), or leave it empty to autodiscover.",
    "Please type up to four parts such as 40:4::0: numbers, a format of 16, 24,\n"
    "24_3 or 32, mmap 0 or 1, each may be empty; or leave it empty for 40:4::0.",
    "Please type two sizes in kB such as 4096:3072, or leave it empty for 4096:3072.",
    "Please type a whole number from 1 to 99, or leave it empty for 45.",
    "Please type at most 1000 characters without control characters, or leave it\n"
    "empty to skip.",
)


# What the operator types at the player questions, one tuple a question in the
# order of PLAYER_PROMPTS: every answer but the last of a tuple is refused.
def player_answers(server=("",), alsa=("",), buffer=("",), priority=("",), options=("",)):
    return (server, alsa, buffer, priority, options)


# The player's option that lets it start without its device: it names the
# sample rates itself instead of asking the device, and opens the device
# once it is there (qemu's DAC plays 48 kHz).
WAIT_OPTION = "-r 48000"

BOOT_TIMEOUT = 150      # from qemu start to the console job
PROMPT_TIMEOUT = 60     # between two prompts


def run_machine(image, disk, log_path, results, scenario, cpus=4, dialogue=False, options=(),
                late_dac=False, answers=player_answers(), during=None, limit=RUN_TIMEOUT):
    """Boots, answers the dialogues when asked to, plugs the DAC in when the
    guest asks for it, and returns (facts, console text, seconds). `during`,
    when given, is called with the machine once the start-up program runs;
    `limit` is the hard limit of the run."""
    if late_dac:
        options = (*options, "--no-dac", "--append", "appliance.dac=late")
    m = Machine(image, disk, log_path, cpus, options, limit=limit)
    booted = m.expect_fact("boot-ready", BOOT_TIMEOUT)
    results.check(scenario, "machine boots to the console job", booted,
                  f"no console job within {BOOT_TIMEOUT}s, see {log_path} and {m.qemu_log_path}")
    # The console from its beginning: what came before the console job holds
    # no prompt, and the console may lag behind the report port.
    start = m.pos
    if booted and dialogue:
        answer_dialogues(m, results, scenario, answers)
    if booted and during:
        during(m)
    if booted and late_dac and m.expect_fact("plug-dac", limit):
        m.monitor_command("device_add usb-audio,id=dac,bus=xhci.0,audiodev=snd0")
    m.expect_fact("facts-end", limit)
    seconds = m.finish(30)
    return m.facts(), m.since(start), seconds


def answer_dialogues(m, results, scenario, answers, network=True):
    """Answers both dialogues (the player's alone without `network`);
    `answers` as player_answers gives them, each refused answer followed by
    its reason line and the question again."""
    for prompt, answer in NETWORK_ANSWERS if network else ():
        if not results.check(scenario, f"prompt '{prompt[:40]}'", m.expect(prompt, PROMPT_TIMEOUT)):
            break
        m.type_line(answer)
    if not results.check(scenario, "device menu shown", m.expect(DEVICE_PROMPT, PROMPT_TIMEOUT)):
        return
    menu_start = m.pos
    # The menu lines come right after the prompt; wait for the DAC's.
    m.expect(DEVICE, PROMPT_TIMEOUT)
    time.sleep(1)
    menu = [l for l in m.since(menu_start).splitlines() if re.match(r"^\d+ -", l)]
    choice = dac_choice(menu)
    results.check(scenario, f"the menu offers the USB DAC {DEVICE}", choice is not None, f"menu: {menu!r}")
    m.type_line(choice or "1")
    for prompt, reason, typed in zip(PLAYER_PROMPTS, PLAYER_REASONS, answers):
        if not results.check(scenario, f"prompt '{prompt[:40]}'", m.expect(prompt, PROMPT_TIMEOUT)):
            break
        for n, answer in enumerate(typed):
            if n > 0:
                asked = m.expect(reason, PROMPT_TIMEOUT) and m.expect(prompt, PROMPT_TIMEOUT)
                results.check(scenario, f"'{typed[n - 1]}' refused with the reason line, the question asked again",
                              asked)
            m.type_line(answer)


class Run:
    """What every scenario needs: the image, its architecture, the work folder, the results."""

    def __init__(self, image, arch, work, results):
        self.image, self.arch, self.work, self.results = image, arch, work, results
        self.timings = []
        self.lock = threading.Lock()

    def machine(self, scenario, disk, log_name, **kwargs):
        facts, text, secs = run_machine(self.image, disk, os.path.join(self.work, log_name),
                                        self.results, scenario, **kwargs)
        with self.lock:
            self.timings.append((scenario, secs))
        return facts, text

    def disk(self, name, files=None):
        path = os.path.join(self.work, name)
        make_disk(path, files)
        return path


def scenario_first_and_later(run):
    disk = run.disk("settings-std.img")
    results = run.results

    s = "a first start"
    # Each answer that reaches the player's command line is first given in a
    # form the player would refuse (or the shell would run), then corrected:
    # the corrections are what plays.
    answers = player_answers(server=("10.0.2.2;touch /tmp/pwned #", ""),
                             alsa=("40:4:20:0", "80:4:16:0"),
                             buffer=("4096 3072", "2048:1536"),
                             priority=("high", "50"),
                             options=("-C\t5", ""))
    played = dict(priority="50", alsa="80:4:16:0", buffer="2048:1536")
    facts, _ = run.machine(s, disk, "first-start.log", dialogue=True, answers=answers)
    check_static_start(results, s, facts, disk, run.arch, **played)

    s = "b later start"
    # The later start also shows where the DAC's interrupt lands before
    # Tonewell has run; once it has, a second tonewell is started on the
    # running appliance and must change nothing. The kernel keeps its
    # scheduler statistics from boot, so that --check shows each player
    # thread's longest wait for its CPU.
    facts, text = run.machine(s, disk, "later-start.log",
                              options=("--append", "appliance.before=dac", "--append", "appliance.again=yes",
                                       "--append", "schedstats=enable"))
    no_prompt(results, s, text)
    check_static_start(results, s, facts, disk, run.arch, longest_kept=True, **played)
    check_longest_wait(results, s, facts)
    check_untuned_interrupt(results, s, facts)
    check_second_start(results, s, facts, text)
    # The log is the first start's: the second one did not touch it.
    check_debug_log(results, "e debug log", disk, facts, **played)


def scenario_real_time(run):
    """The first and a later start on Debian's real-time kernel. The owner
    answers the player's waiting option at the first start; the later start
    boots without the DAC, which is plugged in after Tonewell has run: its
    line, idle since the steering, fires then."""
    disk = run.disk("settings-rt.img")
    results = run.results
    rt = ("--kernel", "rt")

    s = "f rt first start"
    facts, _ = run.machine(s, disk, "rt-first-start.log", dialogue=True, options=rt,
                           answers=player_answers(options=(WAIT_OPTION,)))
    check_static_start(results, s, facts, disk, run.arch, "real-time", WAIT_OPTION)

    s = "g rt later start, DAC plugged in after"
    facts, text = run.machine(s, disk, "rt-later-start.log", options=rt, late_dac=True)
    no_prompt(results, s, text)
    results.check(s, "the DAC appears after the start", facts.get("dac-present") == "yes",
                  repr(facts.get("dac-present")))
    check_static_start(results, s, facts, disk, run.arch, "real-time", WAIT_OPTION)
    check_thread_follows(results, s, facts)
    check_debug_log(results, s, disk, facts, "45", WAIT_OPTION)


def scenario_dhcp(run):
    s = "c DHCP start"
    # The owner names the music server; it streams a PCM and a FLAC track
    # through the player that Tonewell started, and the DAC's capture must
    # hold both whole.
    disk = run.disk("settings-dhcp.img", {"network.conf": DHCP_NETWORK_FILE,
                                          "tone.conf": player_file(server=plays.SERVER)})
    play = plays.Play(run.work, "dhcp-start")
    # The player is started through the probe, which runs a set-user-id root
    # program as the player is born.
    try:
        facts, text = run.machine(s, disk, "dhcp-start.log",
                                  options=("--append", "appliance.probe=setuid", *play.boot_options()))
    finally:
        play.close()
    results = run.results
    play.check(results, s, facts)
    no_prompt(results, s, text)
    check_machine(results, s, facts)
    results.check(s, "tonewell exit status 0", facts.get("tonewell-exit") == "0", repr(facts.get("tonewell-exit")))
    results.check(s, "eth0 keeps the DHCP address 10.0.2.15/24", facts.get("addr") == "10.0.2.15/24",
                  repr(facts.get("addr")))
    alive = [u for u in facts["udhcpc"] if len(u) > 1 and u[1] != "Z"]
    results.check(s, "udhcpc still running", bool(alive), f"{facts['udhcpc']}")
    check_usb_irqs(results, s, facts)
    check_tuned_player(results, s, facts, command=player_command(server=plays.SERVER))
    results.check(s, "network settings file unchanged", read_disk_file(disk, "network.conf") == DHCP_NETWORK_FILE)
    check_tuning_report(results, s, facts, "0")
    check_player_account(results, s, facts)
    check_setuid_probe(results, s, facts)


def scenario_two_cpus(run):
    s = "d two-CPU machine"
    disk = run.disk("settings-2cpu.img", {"network.conf": STATIC_NETWORK_FILE, "tone.conf": PLAYER_FILE})
    facts, _ = run.machine(s, disk, "two-cpus.log", cpus=2)
    results = run.results
    check_machine(results, s, facts, cpus="2")
    results.check(s, "tonewell exit status 1", facts.get("tonewell-exit") == "1", repr(facts.get("tonewell-exit")))
    if check_player(results, s, facts):
        tasks = facts["task"]
        pinned = [t for t in tasks if t[1] != "3"]
        results.check(s, "player unpinned (every thread on mask 3, both CPUs)", tasks and not pinned, f"{pinned}")
        main = [t for t in tasks if t[0] == facts["player-pids"].split()[0]]
        results.check(s, "player's main thread not real-time", main and main[0][2] == "SCHED_OTHER", f"{main}")
    check_tuning_report(results, s, facts, "1")
    # Without a CPU 2 the kernel keeps its own choice of CPUs for each USB
    # line, and the debug log says so.
    log = read_disk_file(disk, "debug.log") or ""
    applied = [line for line in log.splitlines() if "usbaffinity-->" in line]
    # The kernel reads a mask naming CPU 2 as too large for a two-CPU machine.
    refused = " not applied: Value too large for defined data type; mask reads 3"
    results.check(s, f"the debug log says no USB mask was applied: '{refused}'",
                  applied and all(line.endswith(refused) for line in applied), f"{applied}")
    # A set naming only a CPU the machine lacks is refused by the kernel.
    pinning = "#setProcessAffinity# pinning refused: Invalid argument"
    results.check(s, f"the debug log gives the kernel's reason: '{pinning}'", pinning in log.splitlines(),
                  f"{log.splitlines()[-4:]}")


def scenario_late_dac(run):
    """The DAC appears after the start; the player as the owner's settings
    start it, without the waiting option."""
    s = "h late DAC"
    disk = run.disk("settings-late.img", {"network.conf": STATIC_NETWORK_FILE, "tone.conf": PLAYER_FILE})
    facts, text = run.machine(s, disk, "late-dac.log", late_dac=True, options=("--append", "appliance.player=ends"))
    results = run.results
    results.check(s, "the DAC appears after the start", facts.get("dac-present") == "yes",
                  repr(facts.get("dac-present")))
    # Without its device the player ends within a second of its start
    # ("unable to open output device", status 0, said after it has left the
    # console) and does not come back when the DAC appears. What Tonewell
    # says depends on who is first: status 1 and the console line when the
    # player had gone before the lookup, status 1 and only the debug log's
    # pinning error when it went between lookup and pinning, status 0 when
    # Tonewell pinned and scheduled it before it went.
    results.check(s, "the player has ended before the DAC appears", facts.get("player-before-dac", "") == "",
                  repr(facts.get("player-before-dac")))
    status = facts.get("tonewell-exit")
    results.check(s, f"tonewell ends (exit status {status}"
                  f"{', the console line' if NOT_RUNNING_LINE in text else ''})", status in ("0", "1"), repr(status))
    results.check(s, "no player once the DAC is there", facts.get("player-pids", "") == "",
                  repr(facts.get("player-pids")))


def scenario_late_dac_waiting(run):
    """The DAC appears after the start, and the player is told to wait for it."""
    s = "i late DAC, player waits"
    disk = run.disk("settings-late-wait.img", {"network.conf": STATIC_NETWORK_FILE,
                                               "tone.conf": player_file(options=WAIT_OPTION)})
    facts, _ = run.machine(s, disk, "late-dac-waiting.log", late_dac=True)
    results = run.results
    results.check(s, "the DAC appears after the start", facts.get("dac-present") == "yes",
                  repr(facts.get("dac-present")))
    results.check(s, "the player waits for its device", facts.get("player-before-dac", "") != "",
                  repr(facts.get("player-before-dac")))
    check_static_start(results, s, facts, disk, run.arch, options=WAIT_OPTION)


def scenario_no_account_files(run):
    """An image built by hand without account files: the player runs as
    root, is tuned all the same, and --check names it as a difference."""
    s = "k no account files"
    disk = run.disk("settings-no-accounts.img", {"network.conf": STATIC_NETWORK_FILE, "tone.conf": PLAYER_FILE})
    facts, _ = run.machine(s, disk, "no-account-files.log", options=("--append", "appliance.accounts=none"))
    results = run.results
    results.check(s, "tonewell exit status 0", facts.get("tonewell-exit") == "0", repr(facts.get("tonewell-exit")))
    check_tuned_player(results, s, facts)
    results.check(s, "the player runs as root", facts.get("player-Uid") == "0 0 0 0", repr(facts.get("player-Uid")))
    check_audio_interrupt(results, s, facts, run.arch)
    check_tuning_report(results, s, facts, "1", user="root")
    last = (facts["check-line"] or [""])[-1]
    results.check(s, "its summary names 'player runs as root' as the one difference",
                  last == "Tuning differs: player runs as root.", repr(last))


def scenario_priority_out_of_range(run):
    """A priority written into the settings file by hand that the player refuses."""
    s = "j Priority=100 by hand"
    disk = run.disk("settings-priority.img", {"network.conf": STATIC_NETWORK_FILE,
                                              "tone.conf": player_file(priority="100")})
    facts, text = run.machine(s, disk, "priority-100.log")
    results = run.results
    no_prompt(results, s, text)
    # Debian's player refuses it itself, prints its usage and ends (status 1).
    results.check(s, "the player says 'Error: invalid priority: 100'", "Error: invalid priority: 100" in text)
    results.check(s, "no player runs", facts.get("player-pids", "") == "", repr(facts.get("player-pids")))
    results.check(s, f"the console says '{NOT_RUNNING_LINE}'", NOT_RUNNING_LINE in text)
    results.check(s, "tonewell exit status 1", facts.get("tonewell-exit") == "1", repr(facts.get("tonewell-exit")))
    check_usb_irqs(results, s, facts)
    check_tuning_report(results, s, facts, "1")
    check_static_network(results, s, facts)
    check_no_leftovers(results, s, facts)


def usb11_dac(run, s, board, kinds, log_name):
    """A later start on a PC whose DAC sits behind a USB 1.1 host controller,
    the last of `kinds`: its line is steered, and while the player holds the
    DAC open it fires on CPU 2 only."""
    disk = run.disk(f"settings-{board}.img", {"network.conf": DHCP_NETWORK_FILE, "tone.conf": PLAYER_FILE})
    facts, text = run.machine(s, disk, log_name, options=("--board", board))
    results = run.results
    no_prompt(results, s, text)
    check_machine(results, s, facts)
    results.check(s, "tonewell exit status 0", facts.get("tonewell-exit") == "0", repr(facts.get("tonewell-exit")))
    check_usb_irqs(results, s, facts, kinds=kinds)
    check_tuned_player(results, s, facts)
    # Counted from just before the start: qemu's OHCI controller fires
    # mostly as the stream begins (a few hundred times) and then only now and
    # then, so two readings 3 s apart may see one or two; the UHCI one fires
    # hundreds of times a second throughout.
    check_audio_interrupt(results, s, facts, run.arch, kinds[-1], busy_at=USB11_BUSY, since="boot")
    check_dac_row(results, s, facts, kinds[-1])
    check_tuning_report(results, s, facts, "0")


def scenario_ohci(run):
    usb11_dac(run, "l DAC behind OHCI", "ohci", ("ohci_hcd",), "ohci.log")


def scenario_q35_uhci(run):
    usb11_dac(run, "m DAC behind a UHCI companion (q35)", "q35", ("ehci", "uhci_hcd"), "q35-uhci.log")


def scenario_raspi3b(run):
    """A Raspberry Pi 3 (qemu's raspi3b): the DAC behind the board's dwc2
    controller, whose interrupt the board routes to CPU 0 and will not let be
    steered. First and later start; it has no network card, so the static
    address changes nothing there, and the start says so."""
    disk = run.disk("settings-raspi3b.img")
    results = run.results
    board = ("--board", "raspi3b")
    refused = " kept by the board (Input/output error), counted on CPU 0"
    no_card = "no eth0: no wired card found; the network was left as it was"
    for s, log_name, dialogue in (("n Raspberry Pi 3 first start", "raspi3b-first.log", True),
                                  ("n Raspberry Pi 3 later start", "raspi3b-later.log", False)):
        facts, text = run.machine(s, disk, log_name, dialogue=dialogue, options=board)
        if not dialogue:
            no_prompt(results, s, text)
        results.check(s, f"the console says '{no_card}'", no_card in text, "not on the console")
        check_machine(results, s, facts)
        results.check(s, "tonewell exit status 0", facts.get("tonewell-exit") == "0",
                      repr(facts.get("tonewell-exit")))
        # The kernel refuses the mask: it still reads f, every CPU.
        check_usb_irqs(results, s, facts, mask="f", kinds=("dwc2_hsotg",))
        check_tuned_player(results, s, facts)
        check_audio_interrupt(results, s, facts, run.arch, "dwc2_hsotg", cpus=(0,))
        check_dac_row(results, s, facts, "dwc2_hsotg")
        dwc2 = [i[1] for i in facts["irq"]]
        check_tuning_report(results, s, facts, "0", board=dwc2)
        summary = (facts["check-line"] or [""])[-1]
        why = [f"IRQ {n} kept by the board on CPU 0 (off the player's CPU 3)" for n in dwc2]
        results.check(s, f"tonewell --check says why: {why}", dwc2 and all(w in summary for w in why), summary)
        if dialogue:
            log = read_disk_file(disk, "debug.log") or ""
            lines = [f"#setIrqUsbAffinity# debug usbaffinity-->{n}{refused}" for n in dwc2]
            results.check(s, f"the debug log says {lines}", dwc2 and all(f"{l}\n" in log for l in lines), repr(log))
        else:
            check_debug_log(results, s, disk, facts, "45", applied=refused, network=["#setStaticIP --> " + no_card])
        check_settings_files(results, s, disk, STATIC_NETWORK_FILE)
        check_no_leftovers(results, s, facts)


def scenario_headless(run):
    """A first start prepared on the boot partition: tonewell.txt, written on
    a PC, on a FAT disk the machine mounts at /boot; nobody at the console."""
    s = "o headless first start, tonewell.txt"
    disk = run.disk("settings-headless.img")
    boot = os.path.join(run.work, "boot-headless.img")
    make_boot_disk(boot, {"tonewell.txt": BOOT_ANSWERS.encode()})
    facts, text = run.machine(s, disk, "headless.log", options=("--boot-disk", boot))
    results = run.results
    no_prompt(results, s, text)
    for line in boot_answers_lines("/boot"):
        results.check(s, f"the console says '{line}'", line in text, "not on the console")
    check_static_start(results, s, facts, disk, run.arch, priority="50")
    names = boot_disk_names(boot)
    results.check(s, "the boot partition holds tonewell.txt.done and no tonewell.txt",
                  names == ["tonewell.txt.done"], f"{names}")


def scenario_silent_first_start(run):
    """A first start nobody answers: the questions wait FIRST_KEY_SECONDS for
    a key, then the start goes on as one whose console closed."""
    s = "p silent first start"
    disk = run.disk("settings-silent.img")
    results = run.results
    waited = []

    def wait_for_the_line(m):
        began = time.monotonic()
        if m.expect(NO_KEY_LINE, FIRST_KEY_SECONDS + PROMPT_TIMEOUT):
            waited.append(time.monotonic() - began)

    facts, text = run.machine(s, disk, "silent.log", during=wait_for_the_line, limit=FIRST_KEY_SECONDS + RUN_TIMEOUT)
    results.check(s, "the console says how to configure without a screen", bool(waited), "not on the console")
    # From the console job's report to the line: the wait itself, the device
    # listing and the slack of a loaded host.
    results.check(s, f"the line comes after the {FIRST_KEY_SECONDS} s wait, within {PROMPT_TIMEOUT} s more",
                  bool(waited) and FIRST_KEY_SECONDS - 5 <= waited[0] <= FIRST_KEY_SECONDS + PROMPT_TIMEOUT,
                  f"after {waited[0]:.0f}s" if waited else "never")
    results.check(s, "the questions were asked", NETWORK_ANSWERS[0][0] in text, "no question on the console")
    check_machine(results, s, facts)
    results.check(s, "tonewell exit status 0", facts.get("tonewell-exit") == "0", repr(facts.get("tonewell-exit")))
    for name in ("network.conf", "tone.conf"):
        got = read_disk_file(disk, name)
        results.check(s, f"no {name} stored", got is None, repr(got))
    results.check(s, "eth0 keeps the DHCP address 10.0.2.15/24", facts.get("addr") == "10.0.2.15/24",
                  repr(facts.get("addr")))
    alive = [u for u in facts["udhcpc"] if len(u) > 1 and u[1] != "Z"]
    results.check(s, "udhcpc still running", bool(alive), f"{facts['udhcpc']}")
    check_usb_irqs(results, s, facts)
    check_tuned_player(results, s, facts, command=DEFAULTS_COMMAND)
    check_no_leftovers(results, s, facts)


def guarded(scenario, run):
    """Runs one scenario; a harness error counts as a failed check."""
    try:
        scenario(run)
    except Exception as e:  # noqa: BLE001 - reported as a failure
        run.results.check(scenario.__name__, "scenario ran to its end", False, f"{type(e).__name__}: {e}")


# Each entry boots its machines one after the other; two entries run at a
# time, the longest first. An entry in WAITING runs beside them from the
# start: its machine mostly waits, idle.
SCENARIOS = (scenario_first_and_later, scenario_real_time, scenario_raspi3b,
             scenario_late_dac_waiting, scenario_headless, scenario_dhcp, scenario_late_dac, scenario_two_cpus, scenario_no_account_files,
             scenario_priority_out_of_range, scenario_ohci, scenario_q35_uhci, scenario_silent_first_start,
             scenario_supervision)
# The supervised player's boot mostly waits too (the late DAC, the pauses of
# its crash loop, the stop).
WAITING = (scenario_silent_first_start, scenario_supervision)
# The boards that only one architecture's image boots; the others boot both.
# The silent first start waits 300 s whatever the machine: it runs on arm64,
# the headless boards' architecture; the x86 systemd tier boots the same
# wait on tty1 beside its other boots, where it costs no wall time.
ARCHITECTURES = {scenario_raspi3b: "arm64", scenario_ohci: "amd64", scenario_q35_uhci: "amd64",
                 scenario_silent_first_start: "arm64"}


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    image, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    try:
        with open(os.path.join(image, "arch")) as f:
            arch = f.read().strip()
    except FileNotFoundError:
        arch = "amd64"
    run = Run(image, arch, work, Results())
    began = time.monotonic()
    wanted = os.environ.get("TONEWELL_SCENARIOS", "").split()
    queue = [s for s in SCENARIOS if (not wanted or s.__name__.removeprefix("scenario_") in wanted)
             and ARCHITECTURES.get(s, arch) == arch]
    queue_lock = threading.Lock()

    def worker():
        while True:
            with queue_lock:
                if not queue:
                    return
                scenario = queue.pop(0)
            guarded(scenario, run)

    waiting = [s for s in queue if s in WAITING]
    queue = [s for s in queue if s not in WAITING]
    workers = [threading.Thread(target=guarded, args=(s, run)) for s in waiting]
    workers += [threading.Thread(target=worker) for _ in range(2)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    return report_end(run.timings, "all machines", began, f"console logs in {work}", run.results)


if __name__ == "__main__":
    sys.exit(main())
