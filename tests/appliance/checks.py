# SPDX-License-Identifier: MIT
"""What the appliance must show, and the checks that compare it.

The texts Tonewell prints and writes (prompts, console lines, settings
files, the player's command line), Results (the PASS and FAIL lines and
their counts, in the format of scripts/lib/checks.sh) and the checks: each
check_* function takes the facts a machine reported (machine.parse_facts)
or its settings disk and prints one line per thing it checks.
"""

import re
import threading
import time

from machine import read_disk_file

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


def boot_answers_lines(folder):
    """The console's two lines on a used tonewell.txt in the boot partition
    mounted at `folder`: read, then renamed."""
    return (f"Answers read from {folder}/tonewell.txt", f"Read once, renamed to {folder}/tonewell.txt.done")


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
    bad_rr = [t for t in other if t[2] != "SCHED_RR" or t[3] != priority]
    results.check(scenario, f"every other player thread is SCHED_RR {priority}", other and not bad_rr,
                  f"threads not SCHED_RR {priority}: {bad_rr}")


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


def check_irq_thread(results, scenario, facts):
    """Real-time kernel: the DAC line's handler thread runs on CPU 2 only, SCHED_FIFO 50."""
    line = dac_line(facts)
    thread = irq_thread(facts, "now", line)
    # The kernel moves the thread when its line next fires: with a player
    # that does not play, the line may have been idle since the steering.
    results.check(scenario, f"the DAC's interrupt thread irq/{line}-xhci_hcd runs on CPU 2 only (mask 4), "
                  "SCHED_FIFO 50", thread is not None and thread[3:6] == ["4", "SCHED_FIFO", "50"],
                  f"{thread}")


def check_thread_follows(results, scenario, facts):
    """Real-time kernel, DAC plugged in after the start: the DAC line's
    thread, idle since the steering, follows once the line fires."""
    line = dac_line(facts)
    idle, now = irq_thread(facts, "idle", line), irq_thread(facts, "now", line)
    results.check(scenario, f"while its line was idle the thread irq/{line}-xhci_hcd had not followed "
                  f"the steering (mask {idle[3] if idle else '?'})", idle is not None and idle[3] != "4", f"{idle}")
    results.check(scenario, "once the DAC's arrival fired the line, its thread runs on CPU 2 only (mask 4), "
                  "SCHED_FIFO 50", now is not None and now[3:6] == ["4", "SCHED_FIFO", "50"], f"{now}")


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
    results.check(scenario, "with its ids, /tonewell/config cannot be written",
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


def check_tuning_report(results, scenario, facts, status, user=PLAYER_ACCOUNT, board=()):
    """tonewell --check: its status, and its table as the guest's own /proc
    has it; the lines in `board` are shown as the board's, whatever their
    masks."""
    if not results.check(scenario, "tonewell --check ran", "check-exit" in facts):
        return
    results.check(scenario, f"tonewell --check exit status {status}", facts["check-exit"] == status,
                  f"{facts['check-exit']}: {facts['check-line'][-1:]}")
    rows = [line.split(None, 8) for line in facts["check-line"][1:-1]]
    irqs = sorted((r[1], r[3], r[7]) for r in rows if r[0] == "irq")
    # It says ok for a mask of 4 and differs otherwise.
    expected = sorted((i[1], i[2], "board" if i[1] in board else "ok" if i[2] == "4" else "differs")
                      for i in facts["irq"])
    results.check(scenario, "its USB interrupt rows are /proc's lines and masks", irqs == expected,
                  f"--check {irqs}, /proc {expected}")
    threads = sorted((r[1], r[3], r[4], r[5]) for r in rows if r[0] == "thread")
    expected = sorted((t[0], t[1], POLICIES.get(t[2], t[2]), t[3]) for t in facts["task"])
    results.check(scenario, "its player thread rows are /proc's threads, masks, policies and priorities",
                  threads == expected, f"--check {threads}, /proc {expected}")
    users = {r[6] for r in rows if r[0] == "thread"}
    results.check(scenario, f"its player thread rows name the player's user {user}", users <= {user},
                  f"{users}")
    files = sorted((r[8], r[7]) for r in rows if r[0] == "settings")
    results.check(scenario, "it finds both settings files",
                  files == [("/tonewell/config/network.conf", "present"), ("/tonewell/config/tone.conf", "present")],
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
    lines += ["#buildCommand (Config &config)# " + player_command(priority, options, **player)]
    lines += [RANDOM_WAIT_LINE] if waited else []
    lines += [f"#setProcessAffinity# debug squeezelite pid-->{pid}",
              f"#setScheduler# --> applying RR scheduler to squeezelite with priority {priority}"]
    return lines


def check_static_start(results, s, facts, disk, arch, kernel="standard", options="", priority="45", **player):
    """What every start with the static settings must show, first or later."""
    check_machine(results, s, facts, kernel=kernel)
    results.check(s, "tonewell exit status 0", facts.get("tonewell-exit") == "0", repr(facts.get("tonewell-exit")))
    check_usb_irqs(results, s, facts)
    check_tuned_player(results, s, facts, priority, player_command(priority, options, **player))
    check_player_account(results, s, facts)
    check_audio_interrupt(results, s, facts, arch)
    if kernel == "real-time":
        check_irq_thread(results, s, facts)
    check_tuning_report(results, s, facts, "0")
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
