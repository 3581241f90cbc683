# SPDX-License-Identifier: MIT
"""What the appliance must show, and the checks that compare it.

The texts Tonewell prints and writes (prompts, console lines, settings
files, the player's command line), Results (the PASS and FAIL lines and
their counts, in the format of scripts/lib/checks.sh) and the checks: each
check_* function takes the facts a machine reported (machine.parse_facts)
or its settings disk and prints one line per thing it checks.
"""

import os
import re
import threading
import time

from machine import parse_facts, read_disk_file

# What the operator types at the first start.
NETWORK_ANSWERS = (
    ("Enter the IP address: (type DHCP if you want it automatically assigned, recommended)", "10.0.2.20"),
    ("Enter the Netmask address:", "255.255.255.0"),
    ("Enter the Broadcast address:", "10.0.2.255"),
    ("Enter the default route:", "10.0.2.2"),
)
RUNNING_LINE = "Squeezelite is already running (process {}): nothing was changed."
NOT_RUNNING_LINE = "Squeezelite is not running: check its settings in /tonewell/config/tone.conf"
DEVICE_PROMPT = "Select one output device: [type 0 if you want to add it manually later]"
PLAYER_PROMPTS = (
    "Write the server ip address (ip_address:port)[leave empty to autodiscover]:",
    "Write ALSA parameters (buffer:period_count:sample_format:mmap) [leave empty to set default values 40:4::0]:",
    "Write squeezelite buffer parameters (stream:output)[kB] [leave empty to set default values 4096:3072]:",
    "Write squeezelite process priority (1-99) [leave empty to set default value 45]:",
    "Write if you want additional squeezelite options (pay attention to the syntax!) [leave empty and press enter to skip]:",
)
# The appliance's sound card: qemu's USB audio device on the xHCI bus, as the
# player lists it.
DEVICE = "hw:CARD=Audio,DEV=0"
STATIC_NETWORK_FILE = "IP=10.0.2.20\nNetmask=255.255.255.0\nBroadcast=10.0.2.255\nDefaultRoute=10.0.2.2\n"
DHCP_NETWORK_FILE = "IP=DHCP\n"


def dac_choice(lines):
    """The number the device menu's lines ("N - name ...") give DEVICE, or
    None when no entry names it."""
    choice = None
    for line in lines:
        entry = re.match(r"^(\d+) -\s*(\S+)", line)
        if entry and entry.group(2) == DEVICE:
            choice = entry.group(1)
    return choice


def player_file(priority="45", options="", alsa="40:4::0", buffer="4096:3072", server=""):
    return (f"Output={DEVICE}\nPlayerName=Tonewell\nModelName=Tonewell\nServer={server}\n"
            f"AlsaParams={alsa}\nBuffer={buffer}\nPriority={priority}\n"
            + (f"AdditionalOptions={options}\n" if options else ""))


def player_command(priority="45", options="", alsa="40:4::0", buffer="4096:3072", server=""):
    return (f"squeezelite -z -D -n Tonewell -M Tonewell -a {alsa} -b {buffer} -p {priority} "
            f"-o {DEVICE}" + (f" -s {server}" if server else "") + (f" {options}" if options else ""))


PLAYER_FILE = player_file()
PLAYER_COMMAND = player_command()
# A first start that nobody answers plays with the defaults and no device
# named: the player takes ALSA's default.
DEFAULTS_COMMAND = "squeezelite -z -D -n Tonewell -M Tonewell -a 40:4::0 -b 4096:3072 -p 45"
# How long the first start's questions wait for the first key, and what the
# console says when none came (three lines).
FIRST_KEY_SECONDS = 300
NO_KEY_LINE = ("No key pressed for 5 minutes: the player starts with the defaults and nothing\n"
               "is stored. To configure without a screen, put tonewell.txt on the boot\n"
               "partition or run sudo tonewell --configure (see man tonewell).")
# The answers an owner writes on a PC into tonewell.txt on the boot partition
# (Windows line ends, a comment, the DAC by its card name, Priority given,
# the other player values left empty for their defaults), and what the start
# says of the file. The stored files are STATIC_NETWORK_FILE and
# player_file(priority="50").
BOOT_ANSWERS = ("# the living room's player\r\nIP=10.0.2.20\r\nNetmask=255.255.255.0\r\nBroadcast=10.0.2.255\r\n"
                "DefaultRoute=10.0.2.2\r\nOutput=Audio\r\nServer=\r\nAlsaParams=\r\nBuffer=\r\nPriority=50\r\n"
                "AdditionalOptions=\r\n")


def manual_example():
    """The tonewell.txt example of tonewell(8), as an owner copies it: the
    one example block of the manual that gives an Output line."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging",
                           "tonewell.8"), encoding="utf-8") as f:
        blocks = re.findall(r"^\.nf\n(.*?)^\.fi$", f.read(), re.M | re.S)
    example = [b for b in blocks if "\nOutput=" in b]
    assert len(example) == 1, "tonewell(8) has one tonewell.txt example"
    return example[0].replace("\\-", "-")


def refused_file_lines(folder, why):
    """The console's lines on a tonewell.txt that cannot be used."""
    path = f"{folder}/tonewell.txt"
    return (f"Not used, nothing changed: {path}: {why}",
            f"Nothing was asked or stored: the player starts with the defaults. Why: {path}.error")


def boot_answers_lines(folder):
    """The console's two lines on a used tonewell.txt in the boot partition
    mounted at `folder`: read, then renamed."""
    return (f"Answers read from {folder}/tonewell.txt", f"Read once, renamed to {folder}/tonewell.txt.done")


def facts_of(pairs):
    """The facts of a report's (key, value) pairs, as parse_facts reads them."""
    return parse_facts("".join(f"@@ {k} {v}\n" for k, v in pairs))


def values(pairs, key):
    return [v for k, v in pairs if k == key]


class Results:
    def __init__(self):
        self.passed = 0
        self.failed = 0
        self.lock = threading.Lock()

    def check(self, scenario, name, ok, detail=""):
        """One PASS or FAIL line."""
        with self.lock:
            if ok:
                self.passed += 1
                print(f"PASS {scenario}: {name}", flush=True)
            else:
                self.failed += 1
                print(f"FAIL {scenario}: {name}" + (f" -- {detail}" if detail else ""), flush=True)
        return ok


def report_end(timings, what, began, where, results):
    """The closing lines of a run: each machine's time, the whole time, the
    counts; returns the exit status."""
    for name, secs in timings:
        print(f"time {name}: {secs:.0f}s")
    print(f"time {what}: {time.monotonic() - began:.0f}s; {where}")
    print(f"{results.passed} passed, {results.failed} failed")
    return 1 if results.failed else 0


def check_player(results, scenario, facts, command=None):
    pids = facts.get("player-pids", "").split()
    results.check(scenario, "the player is running", bool(pids), "no squeezelite process")
    results.check(scenario, "exactly one player", len(pids) == 1, f"pids {pids}")
    # squeezelite splits its -a and -b values in place (":" becomes NUL), so
    # its argument vector is compared with ":" and the separators alike.
    def words(text):
        return [w for w in re.split(r"[|:]+", text) if w]
    argv = facts.get("player-argv", "")
    expected = command or PLAYER_COMMAND
    results.check(scenario, "player started with the configured command line",
                  words(argv) == words(expected.replace(" ", "|")), repr(argv))
    return bool(pids)


def check_tuned_player(results, scenario, facts, priority="45", command=None):
    if not check_player(results, scenario, facts, command):
        return
    # task: tid, mask, policy, priority, CPU last run on, name
    tasks = facts["task"]
    bad_mask = [t for t in tasks if t[1] != "8"]
    results.check(scenario, f"all {len(tasks)} player threads pinned to CPU 3 (mask 8)", tasks and not bad_mask,
                  f"threads off mask 8: {bad_mask}")
    fifo = [t for t in tasks if t[2] == "SCHED_FIFO"]
    other = [t for t in tasks if t[2] != "SCHED_FIFO"]
    results.check(scenario, f"the player's output thread keeps SCHED_FIFO {priority} and runs on CPU 3",
                  len(fifo) == 1 and fifo[0][3] == priority and fifo[0][4] == "3", f"SCHED_FIFO threads: {fifo}")
    policy, below = others_policy(priority)
    bad = [t for t in other if t[2] != policy or t[3] != below]
    results.check(scenario, f"every other player thread is {policy} {below}, below the output thread",
                  other and not bad, f"threads not {policy} {below}: {bad}")


def others_policy(priority):
    """The policy and priority of the player's threads but its output thread:
    round-robin one step below the output thread's, the normal policy below
    priority 1."""
    return ("SCHED_OTHER", "0") if priority == "1" else ("SCHED_RR", str(int(priority) - 1))


def thread_order_lines(facts):
    """--check's table of the player's threads and the lines below it, from
    its header line THREAD to the summary."""
    lines = facts["check-line"][:-1]
    heads = [i for i, line in enumerate(lines) if line.split()[:1] == ["THREAD"]]
    return lines[heads[0]:] if heads else []


def check_thread_order(results, scenario, facts, longest_kept=False):
    """--check's table of the player's threads, against the guest's /proc:
    the one FIFO thread the output thread above, the main thread and the
    others below; every thread's total wait kept (Debian's kernels keep
    schedstat), the longest only where schedstats were enabled. Shows the
    table's lines."""
    rows = {}
    for line in thread_order_lines(facts):
        print(f"NOTE {scenario}: --check: {line}", flush=True)
        words = line.split()
        if len(words) == 5 and words[0].isdigit():
            rows[words[0]] = words[1:]
    pid = (facts.get("player-pids") or "").split()[:1]
    expected = {t[0]: ["output", "above"] if t[2] == "SCHED_FIFO" else ["main" if [t[0]] == pid else "other", "below"]
                for t in facts["task"]}
    got = {tid: row[:2] for tid, row in rows.items()}
    results.check(scenario, "--check's table of the player's threads: the output thread above, the others below",
                  got == expected, f"--check {got}, /proc {expected}")
    ms = re.compile(r"^[0-9]+\.[0-9]{3}ms$")
    unkept = [tid for tid, row in rows.items() if not ms.match(row[3])]
    results.check(scenario, "it shows each thread's total wait for a CPU", rows and not unkept, f"{rows}")
    if longest_kept:
        bad = [tid for tid, row in rows.items() if not ms.match(row[2]) and row[2] != "unsure"]
    else:
        bad = [tid for tid, row in rows.items() if row[2] != "unkept"]
    results.check(scenario, "and its longest wait" if longest_kept else "and says its longest wait is unkept",
                  rows and not bad, f"{rows}")


def check_longest_wait(results, scenario, facts):
    """With schedstats on: the kernel's wait_max for the output thread, read
    after --check, is at least the longest wait --check showed for it, or,
    where --check says unsure, more than the thread's whole wait
    (schedstat's second field, in ns)."""
    tid = facts.get("sched-tid")
    kept = [float(line.split(":", 1)[1]) for line in facts["sched-line"]
            if line.split(":", 1)[0].strip() in ("wait_max", "se.statistics.wait_max")]
    whole = (facts.get("schedstat") or "").split()
    shown = [line.split()[3] for line in thread_order_lines(facts) if line.split()[:1] == [tid]]
    if shown == ["unsure"]:
        ok = bool(kept and len(whole) == 3 and kept[0] > int(whole[1]) / 1e6)
    else:
        ok = bool(kept and shown and shown[0].endswith("ms") and float(shown[0][:-2]) <= kept[0] + 0.0005)
    results.check(scenario, f"the kernel keeps the output thread's wait_max ({kept[:1]} ms, its whole wait "
                  f"{whole[1:2]} ns), and --check's longest ({shown[:1]}) agrees", ok,
                  f"thread {tid}, sched {facts['sched-line']}")


def check_machine(results, scenario, facts, cpus="4", kernel="standard"):
    """What the machine itself must offer, whatever Tonewell does."""
    results.check(scenario, f"machine has {cpus} CPUs", facts.get("cpus") == cpus, repr(facts.get("cpus")))
    rt = "-rt-" in facts.get("kernel", "")
    results.check(scenario, f"runs Debian's {kernel} kernel", rt == (kernel == "real-time"), repr(facts.get("kernel")))
    results.check(scenario, "the USB DAC is the only sound card", facts.get("sound-cards") == "1",
                  repr(facts.get("sound-cards")))
    listed = facts["listed-device"]
    results.check(scenario, f"the player lists the USB DAC {DEVICE}", DEVICE in listed, f"listing: {listed}")


def check_usb_irqs(results, scenario, facts, mask="4", kinds=("ehci", "xhci")):
    irqs = facts["irq"]
    found = {i[0] for i in irqs}
    results.check(scenario, f"{' and '.join(kinds)} interrupts present", found == set(kinds), f"irqs {irqs}")
    bad = [i for i in irqs if i[2] != mask]
    results.check(scenario, f"every USB interrupt's smp_affinity reads {mask}", irqs and not bad, f"{bad}")


def readings(facts):
    """{label: {line: [count on CPU 0, CPU 1, ...]}} from the USB lines' count readings."""
    found = {}
    for label, line, *counts in facts["irq-count"]:
        found.setdefault(label, {})[line] = [int(c) for c in counts]
    return found


def count_growth(facts, first, second):
    """{line: [growth on CPU 0, CPU 1, ...]} between two readings."""
    all_readings = readings(facts)
    one, two = all_readings.get(first, {}), all_readings.get(second, {})
    return {line: [b - a for a, b in zip(one[line], two[line])] for line in two if line in one}


def busiest_line(growth):
    """The line whose count grew most, and its growth per CPU; (None, []) when none grew."""
    if not growth:
        return None, []
    line = max(growth, key=lambda n: sum(growth[n]))
    return (line, growth[line]) if sum(growth[line]) > 0 else (None, [])


def dac_line(facts, kind="xhci"):
    """The line of the DAC's host controller kind that serves the DAC: of the
    xHCI host's vectors only the first one fires (enumeration, then the audio
    stream), of q35's UHCI companions only the DAC's, so the one that counted
    most by the last reading."""
    lines = [i[1] for i in facts["irq"] if i[0] == kind]
    last = readings(facts).get("2", {})
    counted = [n for n in lines if sum(last.get(n, [])) > 0]
    return max(counted, key=lambda n: sum(last[n])) if counted else None


# Readings are 3 s apart and qemu's DAC asks for data a thousand times a second.
BUSY = 100
# From just before the start to the last reading, as the player's stream
# begins and goes on (about 260 on qemu's OHCI, thousands on UHCI).
USB11_BUSY = 100


def check_audio_interrupt(results, scenario, facts, arch, kind="xhci", busy_at=BUSY, cpus=(2,), since="1"):
    """While the player holds the DAC open, the DAC's interrupt is served on
    `cpus` only: CPU 2, where it is steered, unless the board keeps it. The
    growth is counted from the reading `since` to the last one."""
    dac = dac_line(facts, kind)
    line, growth = busiest_line(count_growth(facts, since, "2"))
    busy = results.check(scenario, f"the DAC keeps its {kind} line {dac} busy while the player holds it open",
                         line is not None and line == dac and sum(growth) >= busy_at,
                         f"busiest line {line}, growth per CPU {growth}")
    if busy:
        # x86 moves an MSI when it next fires, so one interrupt already on
        # its way may still land on the old CPU; the GIC moves it at once.
        # Counted from before the steering (since="boot"), the other CPUs
        # are judged from the first reading after the start on: an IO-APIC
        # line moves as it fires, and what fired before it moved stays
        # counted where it landed.
        stray = 1 if arch == "amd64" else 0
        settled = growth if since == "1" else count_growth(facts, "1", "2").get(line, [])
        others = [g for cpu, g in enumerate(settled) if cpu not in cpus]
        where = " and ".join(str(c) for c in cpus)
        results.check(scenario, f"its count grows on CPU {where} and on no other (line {line}: {growth}"
                      + ("" if since == "1" else f" from before the start, {settled} in the last 3 s") + ")",
                      len(growth) > max(cpus) and sum(growth[c] for c in cpus) >= busy_at
                      and len(settled) > max(cpus) and all(g <= stray for g in others), f"{growth}, {settled}")
    pids = facts.get("player-pids", "").split()
    # The kernel names the thread that opened the device; it is one of the player's.
    tids = {t[0] for t in facts["task"]}
    states = facts["pcm-state"]
    results.check(scenario, "the player holds the DAC open and running",
                  bool(pids) and plays_on(states, tids), f"{states}")


def plays_on(states, tids):
    """The readings of the player's open DAC (state, owner thread, hardware
    pointer) show it running: RUNNING throughout, or, where a starved
    emulated machine made it underrun, RUNNING again after the XRUN with the
    hardware pointer moved on from where the underrun left it."""
    held = [(st[0], int(st[2])) for st in states if len(st) == 3 and st[1] in tids and st[2].isdigit()]
    if not any(state == "RUNNING" for state, _ in held):
        return False
    for i, (state, pointer) in enumerate(held):
        if state != "RUNNING" and not any(s == "RUNNING" and p != pointer for s, p in held[i + 1:]):
            return False
    return True


def check_untuned_interrupt(results, scenario, facts):
    """Before Tonewell, the player on the DAC: its interrupt lands on a CPU other than 2."""
    line, growth = busiest_line(count_growth(facts, "before-1", "before-2"))
    dac = dac_line(facts)
    results.check(scenario, f"before Tonewell the DAC's line {line} serves the playing DAC "
                  f"elsewhere (growth per CPU {growth})",
                  line is not None and line == dac and sum(growth) >= BUSY and growth[2] == 0,
                  f"line {line} (the DAC's {dac}), growth {growth}")


def irq_thread(facts, label, line):
    threads = [t for t in facts["irq-thread"] if t[0] == label and t[1] == line]
    return threads[0] if len(threads) == 1 else None


# The start puts the USB host controllers' interrupt threads this far above
# the other interrupt threads on CPU 2 and the player's priority, at most 99.
IRQ_THREAD_LEAD = 10


def others_on_usb_cpu(facts, label):
    """The highest real-time priority of the other interrupt threads that may
    run on CPU 2."""
    prios = [int(t[5]) for t in facts["irq-other"]
             if t[0] == label and len(t) > 5 and t[4] in ("SCHED_FIFO", "SCHED_RR") and t[5].isdigit()
             and int(t[3], 16) & 4]
    return max(prios, default=0)


def usb_thread_priority(facts, label, priority):
    return str(min(99, max(others_on_usb_cpu(facts, label), int(priority)) + IRQ_THREAD_LEAD))


def usb_thread_lines(facts, priority):
    """The debug lines of a start that raised the USB interrupt threads, in the
    order of their ids."""
    threads = sorted((t for t in facts["irq-thread"] if t[0] == "now"), key=lambda t: int(t[2]))
    prio = usb_thread_priority(facts, "now", priority)
    return [f"#raiseIrqThreads# {' '.join(t[6:])} on CPU 2, FIFO {prio}" for t in threads]


def check_irq_thread(results, scenario, facts, priority="45"):
    """Real-time kernel: the DAC line's handler thread runs on CPU 2 only,
    SCHED_FIFO above the other interrupt threads there and the player, and
    tonewell --check shows it so."""
    line = dac_line(facts)
    thread = irq_thread(facts, "now", line)
    prio = usb_thread_priority(facts, "now", priority)
    top = others_on_usb_cpu(facts, "now")
    results.check(scenario, f"the DAC's interrupt thread irq/{line}-xhci_hcd runs on CPU 2 only (mask 4), "
                  f"SCHED_FIFO {prio}, above the other interrupt threads on CPU 2 ({top})",
                  thread is not None and thread[3:6] == ["4", "SCHED_FIFO", prio] and int(prio) > top,
                  f"{thread}, others {[t for t in facts['irq-other'] if t[0] == 'now']}")
    rows = [r.split(None, 8) for r in facts["check-line"]]
    shown = [r for r in rows if r[0] == "irq-thread" and thread is not None and r[1] == thread[2]]
    results.check(scenario, f"tonewell --check shows it on CPU 2, FIFO {prio}, ok",
                  len(shown) == 1 and shown[0][2:6] == ["2", "4", "FIFO", prio] and shown[0][7] == "ok",
                  f"{shown}")


def check_thread_follows(results, scenario, facts, priority="45"):
    """Real-time kernel, DAC plugged in after the start: the DAC line's
    thread, idle since the steering, was pinned by the start already, and
    stays so once the line fires."""
    line = dac_line(facts)
    idle, now = irq_thread(facts, "idle", line), irq_thread(facts, "now", line)
    prio = usb_thread_priority(facts, "idle", priority)
    results.check(scenario, f"while its line was idle the thread irq/{line}-xhci_hcd was already on CPU 2 "
                  f"only (mask 4), SCHED_FIFO {prio}: the start pinned it",
                  idle is not None and idle[3:6] == ["4", "SCHED_FIFO", prio], f"{idle}")
    results.check(scenario, f"once the DAC's arrival fired the line, its thread runs on CPU 2 only (mask 4), "
                  f"SCHED_FIFO {prio}", now is not None and now[3:6] == ["4", "SCHED_FIFO", prio], f"{now}")


POLICIES = {"SCHED_RR": "RR", "SCHED_FIFO": "FIFO", "SCHED_OTHER": "OTHER"}
# The player's account in the image, its ids and its group audio.
PLAYER_ACCOUNT, PLAYER_UID, AUDIO_GID = "squeezelite", "100", "29"


def check_player_account(results, scenario, facts):
    """The player runs as its account, without capabilities; with its ids it
    cannot write the settings folder nor read the password file."""
    results.check(scenario, f"the player's real, effective, saved and file system user is {PLAYER_UID}",
                  facts.get("player-Uid") == " ".join([PLAYER_UID] * 4), repr(facts.get("player-Uid")))
    results.check(scenario, f"its group ids are audio ({AUDIO_GID}), its groups audio alone",
                  facts.get("player-Gid") == " ".join([AUDIO_GID] * 4) and facts.get("player-Groups") == AUDIO_GID,
                  f"Gid {facts.get('player-Gid')!r}, Groups {facts.get('player-Groups')!r}")
    results.check(scenario, "it has no effective capabilities", facts.get("player-CapEff") == "0000000000000000",
                  repr(facts.get("player-CapEff")))
    results.check(scenario, "it cannot gain privileges: NoNewPrivs 1", facts.get("player-NoNewPrivs") == "1",
                  repr(facts.get("player-NoNewPrivs")))
    for field, what in (("CapInh", "inheritable"), ("CapBnd", "bounding"), ("CapAmb", "ambient")):
        results.check(scenario, f"its {what} capability set is empty",
                      facts.get(f"player-{field}") == "0000000000000000", repr(facts.get(f"player-{field}")))
    print(f"NOTE {scenario}: the player locked {facts.get('player-VmLck')} (peak size {facts.get('player-VmPeak')})",
          flush=True)
    results.check(scenario, "its memory is locked (mlockall within its limit)",
                  facts.get("player-VmLck", "0 kB") != "0 kB", repr(facts.get("player-VmLck")))
    runs = facts.get("player-account-runs") == "yes"
    results.check(scenario, "with its ids, a command runs", runs, repr(facts.get("player-account-runs")))
    results.check(scenario, "with its ids, the settings folder cannot be written",
                  runs and facts.get("player-writes-config") == "no", repr(facts.get("player-writes-config")))
    results.check(scenario, "with its ids, /etc/shadow cannot be read",
                  runs and facts.get("player-reads-shadow") == "no", repr(facts.get("player-reads-shadow")))


def dumped(lines, field):
    """A field of setpriv --dump's lines ("euid: 0"), or None."""
    for line in lines:
        key, _, value = line.partition(": ")
        if key == field:
            return value
    return None


def check_setuid_probe(results, scenario, facts):
    """The image's set-user-id root copy of setpriv, run as the account: by su
    (no no_new_privs) it runs with euid 0, which shows the copy works; run by
    a process born as the player, it gets the account's ids and nothing
    else."""
    su_lines, player_lines = facts.get("setuid-by-su", []), facts.get("setuid-by-player", [])
    results.check(scenario, "the set-user-id root program run as the account by su gets euid 0",
                  dumped(su_lines, "euid") == "0", repr(su_lines))
    results.check(scenario, f"run by a process born as the player it keeps euid {PLAYER_UID}, no_new_privs 1",
                  dumped(player_lines, "uid") == PLAYER_UID and dumped(player_lines, "euid") == PLAYER_UID
                  and dumped(player_lines, "no_new_privs") == "1", repr(player_lines))
    results.check(scenario, "and its inheritable, ambient and bounding capabilities are none",
                  all(dumped(player_lines, f) == "[none]" for f in
                      ("Inheritable capabilities", "Ambient capabilities", "Capability bounding set")),
                  repr(player_lines))


def check_tuning_report(results, scenario, facts, status, user=PLAYER_ACCOUNT, board=(), settings="/tonewell/config",
                        longest_kept=False):
    """tonewell --check: its status, and its tables as the guest's own /proc
    has it; the lines in `board` are shown as the board's, whatever their
    masks; each thread's longest wait shown where `longest_kept`."""
    if not results.check(scenario, "tonewell --check ran", "check-exit" in facts):
        return
    results.check(scenario, f"tonewell --check exit status {status}", facts["check-exit"] == status,
                  f"{facts['check-exit']}: {facts['check-line'][-1:]}")
    rows = [line.split(None, 8) for line in facts["check-line"][1:-1]]
    irqs = sorted((r[1], r[3], r[7]) for r in rows if r[0] == "irq")
    # It says ok for a mask of 4 whose line fired on CPU 2 in its window, idle
    # for one that did not fire, and differs for any other mask: the playing
    # DAC's line, on CPU 2 from its counts.
    dac = dac_line(facts) if plays_on(facts["pcm-state"], {t[0] for t in facts["task"]}) else None
    expected = sorted((i[1], i[2], "board" if i[1] in board else "ok" if i[2] == "4" and i[1] == dac
                       else ("ok", "idle") if i[2] == "4" else "differs") for i in facts["irq"])
    matched = len(irqs) == len(expected) and all(
        got[:2] == want[:2] and (got[2] in want[2] if isinstance(want[2], tuple) else got[2] == want[2])
        for got, want in zip(irqs, expected))
    results.check(scenario, "its USB interrupt rows are /proc's lines and masks"
                  + (f", the DAC's line {dac} ok: on CPU 2 from its counts" if dac else ""), matched,
                  f"--check {irqs}, /proc {expected}")
    threads = sorted((r[1], r[3], r[4], r[5]) for r in rows if r[0] == "thread")
    expected = sorted((t[0], t[1], POLICIES.get(t[2], t[2]), t[3]) for t in facts["task"])
    results.check(scenario, "its player thread rows are /proc's threads, masks, policies and priorities",
                  threads == expected, f"--check {threads}, /proc {expected}")
    if facts["task"]:
        check_thread_order(results, scenario, facts, longest_kept)
    users = {r[6] for r in rows if r[0] == "thread"}
    results.check(scenario, f"its player thread rows name the player's user {user}", users <= {user},
                  f"{users}")
    files = sorted((r[8], r[7]) for r in rows if r[0] == "settings")
    results.check(scenario, "it finds both settings files",
                  files == [(f"{settings}/network.conf", "present"), (f"{settings}/tone.conf", "present")],
                  f"{files}")


def check_static_network(results, scenario, facts):
    results.check(scenario, "eth0 has 10.0.2.20/24", facts.get("addr") == "10.0.2.20/24", repr(facts.get("addr")))
    results.check(scenario, "default route via 10.0.2.2", facts.get("route-default") == "10.0.2.2",
                  repr(facts.get("route-default")))
    results.check(scenario, "/etc/resolv.conf names 10.0.2.2", facts["resolv"] == ["nameserver 10.0.2.2"],
                  repr(facts["resolv"]))


def check_settings_files(results, scenario, disk, network_file, player=None):
    got = read_disk_file(disk, "network.conf")
    results.check(scenario, "network settings file holds what was answered", got == network_file, repr(got))
    got = read_disk_file(disk, "tone.conf")
    expected = player or PLAYER_FILE
    results.check(scenario, "player settings file holds what was answered", got == expected, repr(got))


def check_no_leftovers(results, scenario, facts):
    left = facts["tmp-file"]
    results.check(scenario, "nothing left in /tmp", not left, f"{left}")


def no_prompt(results, scenario, text):
    asked = [p for p in (NETWORK_ANSWERS[0][0], DEVICE_PROMPT) if p in text]
    results.check(scenario, "no prompt appears", not asked, f"asked: {asked}")


# Logged when the kernel's random numbers were not ready as the player was
# about to start: the start waited for them (the x86 real-time machine).
RANDOM_WAIT_LINE = "#waitForRandomPool# kernel random numbers not ready, waiting"


def expected_debug_log(facts, pid, priority, options="", waited=False, applied=" applied", network=(), **player):
    entries = [i[1] for i in facts["irq"]]
    lines = ["tone_well started with debug option", "#setIrqUsbAffinity# init"]
    lines += [f"#setIrqUsbAffinity# debug irqusb-->{e}" for e in entries]
    lines += [f"#setIrqUsbAffinity# debug usbaffinity-->{e}{applied}" for e in entries]
    lines += ["### Load network config start", "IP=10.0.2.20", "Netmask=255.255.255.0",
              "Broadcast=10.0.2.255", "DefaultRoute=10.0.2.2", "###setStaticIP start"]
    lines += list(network)
    lines += usb_thread_lines(facts, priority)
    lines += ["#buildCommand (Config &config)# " + player_command(priority, options, **player)]
    lines += [RANDOM_WAIT_LINE] if waited else []
    lines += [f"#setProcessAffinity# debug squeezelite pid-->{pid}",
              f"#setScheduler# --> applying RR scheduler to squeezelite with priority {int(priority) - 1} "
              f"below its output thread's {priority}"]
    return lines


def check_static_start(results, s, facts, disk, arch, kernel="standard", options="", priority="45",
                       longest_kept=False, **player):
    """What every start with the static settings must show, first or later."""
    check_machine(results, s, facts, kernel=kernel)
    results.check(s, "tonewell exit status 0", facts.get("tonewell-exit") == "0", repr(facts.get("tonewell-exit")))
    check_usb_irqs(results, s, facts)
    check_tuned_player(results, s, facts, priority, player_command(priority, options, **player))
    check_player_account(results, s, facts)
    check_audio_interrupt(results, s, facts, arch)
    if kernel == "real-time":
        check_irq_thread(results, s, facts, priority)
    check_tuning_report(results, s, facts, "0", longest_kept=longest_kept)
    check_static_network(results, s, facts)
    check_settings_files(results, s, disk, STATIC_NETWORK_FILE, player_file(priority, options, **player))
    check_no_leftovers(results, s, facts)


def check_debug_log(results, s, disk, facts, priority, options="", applied=" applied", network=(), **player):
    """The whole debug log of a later start with the static settings; `network`
    holds the lines after "###setStaticIP start" where the address was not
    applied."""
    log = read_disk_file(disk, "debug.log")
    pid = (facts.get("player-pids", "").split() or ["?"])[0]
    if not results.check(s, "debug log written", log is not None, "no debug.log on the settings disk"):
        return
    got = log.split("\n")
    # Whether the kernel's random numbers were ready depends on the machine;
    # the wait line may stand only in its one place.
    waited = RANDOM_WAIT_LINE in got
    print(f"NOTE {s}: the start {'waited' if waited else 'did not wait'} for the kernel's random numbers",
          flush=True)
    expected = expected_debug_log(facts, pid, priority, options, waited, applied, network, **player)
    results.check(s, "debug log ends with a line feed", log.endswith("\n"), repr(log[-40:]))
    if got and got[-1] == "":
        got.pop()
    for n, want in enumerate(expected, 1):
        have = got[n - 1] if n <= len(got) else None
        results.check(s, f"line {n}: {want}", have == want, f"got {have!r}")
    results.check(s, f"no lines beyond the {len(expected)} expected", len(got) <= len(expected),
                  f"extra: {got[len(expected):]!r}")


def check_second_start(results, s, facts, text):
    """A second tonewell on the running appliance: status 1, its one line, the
    same player before and after it (one player, tuned: check_static_start)."""
    before = facts.get("player-before-again", "")
    results.check(s, "a player ran before the second tonewell", bool(before.split()), repr(before))
    results.check(s, "the second tonewell exit status 1", facts.get("again-exit") == "1",
                  repr(facts.get("again-exit")))
    line = RUNNING_LINE.format(before)
    results.check(s, f"the second tonewell says '{line}'", line in text, "not on the console")
    results.check(s, "the player that ran before it still runs, alone", facts.get("player-pids", "") == before,
                  f"before {before!r}, after {facts.get('player-pids')!r}")


def check_dac_row(results, scenario, facts, kind):
    """tonewell --check marks the line of the DAC's host controller, and no other."""
    dac = dac_line(facts, kind)
    marked = sorted(line.split()[1] for line in facts["check-line"][1:-1]
                    if line.startswith("irq ") and line.endswith("(DAC hw:CARD=Audio)"))
    results.check(scenario, f"tonewell --check marks the {kind} line {dac} as the DAC's", dac and marked == [dac],
                  f"marked {marked}")
