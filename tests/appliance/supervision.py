# SPDX-License-Identifier: MIT
"""The supervised player on the appliance image (BusyBox init): the start as
the package's inittab example runs it (`tonewell --supervised`), then init's
respawn entry running `tonewell --player` (the guest's supervised-player and
supervision scripts). One boot without the DAC, in this order: the DAC
plugged in 60 s after the start; the player killed with SIGKILL ten times,
then SIGSEGV, then SIGTERM (on which it ends with status 0); the DAC removed
for 20 s and plugged in again; two minutes of a player that refuses its
settings; the respawn entry stopped. The guest times every step by its own
clock; the host only plugs and unplugs. The stand-in music server streams
throughout (plays.py, restarted for each player that connects): after the
tenth kill -9 and after the DAC's return the music must come back."""

import re
import time

from checks import PLAYER_FILE, STATIC_NETWORK_FILE
from machine import Machine
import plays

DAC = "usb-audio,id=dac,bus=xhci.0,audiodev=snd0"
LATE_DAC_SECONDS = 60   # from the start's end to the DAC's arrival
RESTART_BOUND = 5.0     # a killed player's successor is born within it
# The same on the arm64 machines: a Cortex-A53 under TCG took 3.1 to 5.6 s
# under systemd on a loaded host (load 17 on 15 cores), and 6.0 s under
# BusyBox on a quiet two-core host (four emulated CPUs on two cores), most
# of it the player's own start (its 140 libraries linked under emulation)
# after init's pause; the supervision's own part is said beside it.
EMULATED_RESTART_BOUND = 10.0
# A successor holds the DAC RUNNING within it, on both machines: its own
# start is the emulated machine's work (0.4 s on a quiet host, 1.8 s with
# the host loaded some twice over), not the supervision's.
RUNNING_BOUND = 10.0
DAC_BOUND = 10.0        # a player holds an arriving DAC within it
# The crash loop's CPU time (init's own, its children's, the supervisor's)
# is at most a quarter of one CPU over its seconds (the first starts come
# close together): a loop without pauses would take all of it. The two
# seconds that the whole two minutes may take natively rest on the
# sandbox's figure (SupervisedPlayerTest.ATryOfAPlayerThatCannotStartCostsLittleCpu
# prints it: 10 to 20 ms a try, six tries); qemu's emulation makes each try
# some fifty times dearer here (about 0.5 s), and more on a loaded host, so
# the appliance is held to the quarter and the cost of a try is said.
CRASH_LOOP_SECONDS = 120
# The starts of two minutes of quick ends: two at once, then one after
# each pause of 1, 4, 16 and 60 s.
STARTS_IN_TWO_MINUTES = 6
SUPERVISION_LIMIT = 720  # hard limit of the boot
SUPERVISION_TRACK_SECONDS = 20
TOLD = "Squeezelite keeps ending at once"


def supervision_facts(lines):
    """The report's "@@ KEY ..." lines as a list of (KEY, words) pairs, and
    a map of the whole text after each key (the last one)."""
    pairs = []
    for line in lines:
        if line.startswith("@@ "):
            key, _, rest = line[3:].rstrip("\n").partition(" ")
            pairs.append((key, rest))
    return pairs, dict(pairs)


def plug_and_unplug(m, play=None):
    """The host's part of the DAC's 20 s away: removed and plugged in again
    when the guest asks (the play's capture kept before the return)."""
    if m.expect_fact("unplug-dac", 900):
        m.monitor_command("device_del dac")
        if m.expect_fact("plug-dac", 120):
            if play:
                play.before_return()
            m.monitor_command(f"device_add {DAC}")


def supervision_play(folder):
    """The play of the supervised player's steps: tracks long enough to
    outlast the restarts the guest waits on and the DAC's 20 s away."""
    return plays.Play(folder, "supervised", seconds=SUPERVISION_TRACK_SECONDS, restart=True)


def check_restart(r, s, label, words, bound, born_bound=None):
    """One "restart" or "late-dac" report: a new player, soon enough, tuned.
    With `born_bound`, a "restart" report (its last word the new player's
    own start) is also held to it from the end to the new player's birth."""
    ok = len(words) >= 5 and words[2] != "none"
    if born_bound is not None:
        born = float(words[3]) - float(words[5]) if ok and len(words) == 6 else None
        r.check(s, f"{label}: a new player is started within {born_bound:g} s",
                born is not None and born <= born_bound, f"{words}")
    r.check(s, f"{label}: a new player holds the DAC RUNNING within {bound:g} s",
            ok and float(words[3]) <= bound, f"{words}")
    r.check(s, f"{label}: every thread of it on CPU 3, real-time, as its account",
            ok and words[4] == "yes", f"{words}")


def scenario_supervision(run):
    s = "q supervised player"
    r = run.results
    # The settings of a later start, the DAC named as the first start stores it.
    disk = run.disk("settings-supervised.img", {"network.conf": STATIC_NETWORK_FILE, "tone.conf": PLAYER_FILE})
    play = supervision_play(run.work)
    try:
        m = Machine(run.image, disk, f"{run.work}/supervision.log", 4,
                    ("--no-dac", "--append", "appliance.supervise=yes", *play.boot_options()),
                    limit=SUPERVISION_LIMIT)
        start = m.pos
        booted = m.expect_fact("boot-ready", 150)
        r.check(s, "machine boots to the console job", booted, f"see {m.log.name}")
        if booted and m.expect_fact("supervised-ready", 120):
            time.sleep(LATE_DAC_SECONDS)
            m.monitor_command(f"device_add {DAC}")
            plug_and_unplug(m, play)
        ended = m.expect_fact("supervision-end", SUPERVISION_LIMIT)
        r.check(s, "the guest's steps ran to their end", ended, f"see {m.log.name}")
        seconds = m.finish(30)
    finally:
        play.close()
    with run.lock:
        run.timings.append((s, seconds))
    pairs, last = supervision_facts(m.report_lines())
    console = m.since(start)

    r.check(s, "tonewell --supervised exit status 0", last.get("tonewell-exit") == "0", repr(last.get("tonewell-exit")))
    late = last.get("late-dac", "").split()
    check_restart(r, s, f"DAC plugged in {LATE_DAC_SECONDS} s after the start",
                  ["", "", "player", *late] if len(late) == 2 else late, DAC_BOUND)
    check_supervision(r, s, pairs, RESTART_BOUND if run.arch != "arm64" else EMULATED_RESTART_BOUND)
    play.check_restarts(r, s, last)
    # Once in each run of quick ends: the late DAC's and the crash loop's.
    told = [w for k, w in pairs if k == "told-line"]
    r.check(s, "the owner's line reaches the console once for each time the debug log tells it",
            told and console.count(TOLD) == len(told), f"{console.count(TOLD)} times, {len(told)} in the debug log")


def check_supervision(r, s, pairs, restart_bound=RESTART_BOUND):
    """What both inits' supervision must show, from the guest's supervision
    steps (`pairs` as supervision_facts or the systemd tier's sections give
    them)."""
    pairs = [(k, v.rstrip("\n")) for k, v in pairs]
    last = dict(pairs)
    restarts = [w.split() for k, w in pairs if k == "restart"]
    labels = [f"kill-9-{n}" for n in range(1, 11)] + ["segv", "term"]
    r.check(s, "ten kill -9, a SIGSEGV and a SIGTERM reported", [w[0] for w in restarts] == labels,
            f"{[w[0] for w in restarts]}")
    for words in restarts:
        check_restart(r, s, words[0], words, RUNNING_BOUND, restart_bound)
    timed = [w for w in restarts if len(w) == 6 and w[2] != "none"]
    if timed:
        print(f"NOTE {s}: seconds from the end to a new player holding the DAC (of them its own start): "
              + ", ".join(f"{w[3]} ({w[5]})" for w in timed), flush=True)
    ends = [w for k, w in pairs if k == "end-line"]
    for how, count in (("killed by signal 9 (SIGKILL)", 10), ("killed by signal 11 (SIGSEGV)", 1),
                       ("exit status 0", 1)):
        got = sum(1 for e in ends if how in e)
        r.check(s, f"the debug log names {count} end(s) '{how}'", got >= count, f"{ends}")

    away = last.get("dac-away", "").split()
    if away:
        kept = len(away) == 2 and away[0] == away[1]
        print(f"NOTE {s}: DAC removed for 20 s: the player {'kept running' if kept else 'was replaced'}: {away}",
              flush=True)
    back = last.get("dac-back", "").split()
    check_restart(r, s, "DAC back after 20 s away",
                  ["", back[1], back[2], back[0], back[3]] if len(back) == 4 else back, DAC_BOUND)
    checked = [w for k, w in pairs if k == "check-line"]
    r.check(s, "tonewell --check shows the starts, restarts, running time and last end",
            len(checked) == 1 and re.fullmatch(
                r"Supervised player: started (\d+) times since boot \((\d+) restarts\); running for [0-9hmins ]+; "
                r"last end: .+\.", checked[0]) is not None, f"{checked}")

    loop = last.get("crash-loop", "").split()
    if r.check(s, "the crash loop reported", len(loop) == 6, repr(loop)):
        starts, ticks, hz, told, _, seconds = (int(x) for x in loop)
        print(f"NOTE {s}: a player refusing its settings for {seconds} s: {starts} starts, "
              f"{ticks * 1000 // hz} ms of CPU under emulation ({ticks * 1000 // hz // max(starts, 1)} ms a start)",
              flush=True)
        r.check(s, f"the crash loop is bounded: {starts} starts in {seconds} s (growing pauses)",
                3 <= starts <= 10, repr(starts))
        # A loop shorter than the two minutes holds their close first starts
        # alone: it is judged by its starts' cost, as the two minutes' six
        # starts would add up.
        if seconds >= CRASH_LOOP_SECONDS:
            r.check(s, f"the crash loop burns no CPU: {ticks / hz:.2f} s in {seconds} s, under a quarter of one CPU",
                    ticks < seconds * hz // 4, repr(ticks))
        r.check(s, f"the crash loop burns no CPU: {ticks / hz / max(starts, 1):.2f} s a start, under a quarter of one "
                f"CPU over the {STARTS_IN_TWO_MINUTES} starts of two minutes",
                starts and ticks * STARTS_IN_TWO_MINUTES < starts * CRASH_LOOP_SECONDS * hz // 4, repr(ticks))
        r.check(s, "the owner is told once why it keeps ending", told == 1, repr(told))
    stopped = last.get("after-stop")
    r.check(s, "30 s after the supervision is stopped and what it ran killed: no player, no supervisor",
            stopped is not None and stopped.strip() == "", repr(stopped))
