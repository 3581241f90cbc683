#!/usr/bin/env python3
"""Boots the appliance image under qemu and checks what Tonewell does to a
real machine whose sound card is a USB DAC on the xHCI bus: first start with
an operator at the serial console, a later start after a reboot, a DHCP
start, a two-CPU machine, the debug log, the same first and later start on
Debian's real-time kernel, and a DAC that is plugged in only after the
start, with and without the player's option that lets it wait.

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
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BOOT = os.path.join(HERE, "boot-vm.sh")

# What the operator types at the first start.
NETWORK_ANSWERS = (
    ("Enter the IP address: (type DHCP if you want it automatically assigned, recommended)", "10.0.2.20"),
    ("Enter the Netmask address:", "255.255.255.0"),
    ("Enter the Broadcast address:", "10.0.2.255"),
    ("Enter the default route:", "10.0.2.2"),
)
# The reason lines of the player questions, in the order of PLAYER_PROMPTS:
# each says what is wanted before its question comes again.
PLAYER_REASONS = (
    "Please type an address or host name, optionally with :port (such as 192.168.1.10:3483), "
    "or leave it empty to autodiscover.",
    "Please type up to four parts such as 40:4::0: numbers, a format of 16, 24, 24_3 or 32, "
    "mmap 0 or 1, each may be empty; or leave it empty for 40:4::0.",
    "Please type two sizes in kB such as 4096:3072, or leave it empty for 4096:3072.",
    "Please type a whole number from 1 to 99, or leave it empty for 45.",
    "Please type at most 1000 characters without control characters, or leave it empty to skip.",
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




def player_file(priority="45", options="", alsa="40:4::0", buffer="4096:3072"):
    return (f"Output={DEVICE}\nPlayerName=Tonewell\nModelName=Tonewell\nServer=\n"
            f"AlsaParams={alsa}\nBuffer={buffer}\nPriority={priority}\n"
            + (f"AdditionalOptions={options}\n" if options else ""))


def player_command(priority="45", options="", alsa="40:4::0", buffer="4096:3072"):
    return (f"squeezelite -z -D -n Tonewell -M Tonewell -a {alsa} -b {buffer} -p {priority} "
            f"-o {DEVICE}" + (f" {options}" if options else ""))


# What the operator types at the player questions, one tuple a question in the
# order of PLAYER_PROMPTS: every answer but the last of a tuple is refused.
def player_answers(server=("",), alsa=("",), buffer=("",), priority=("",), options=("",)):
    return (server, alsa, buffer, priority, options)


PLAYER_FILE = player_file()
PLAYER_COMMAND = player_command()
# The player's option that lets it start without its device: it names the
# sample rates itself instead of asking the device, and opens the device
# once it is there (qemu's DAC plays 48 kHz).
WAIT_OPTION = "-r 48000"

BOOT_TIMEOUT = 150      # from qemu start to the console job
PROMPT_TIMEOUT = 60     # between two prompts
RUN_TIMEOUT = 300       # hard limit of one machine run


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


class Machine:
    """One qemu run whose serial console is read and typed at like a terminal,
    and whose report port carries the guest's facts ("@@ " lines).

    Three logs beside log_path (NAME.log): NAME.log the console, NAME.report
    the report port, NAME.qemu qemu's own messages. Only the console is
    typed at and searched for prompts; facts are read from the report port
    alone, so nothing the console or qemu prints can join or split them.

    boot is the script that starts qemu (boot-vm.sh's options), limit its
    hard limit in seconds (RUN_TIMEOUT unless given)."""

    def __init__(self, image, disk, log_path, cpus=4, options=(), boot=BOOT, limit=None):
        base = os.path.splitext(log_path)[0]
        self.log = open(log_path, "wb")
        self.report_path = base + ".report"
        self.qemu_log_path = base + ".qemu"
        self.monitor = base + ".monitor"
        for path in (self.monitor, self.report_path):
            if os.path.exists(path):
                os.remove(path)
        open(self.report_path, "wb").close()
        self.qemu_log = open(self.qemu_log_path, "wb")
        self.proc = subprocess.Popen(
            [boot, image, disk, "--cpus", str(cpus), "--mode", "test", "--timeout", str(limit or RUN_TIMEOUT),
             "--monitor", self.monitor, "--report", self.report_path, *options],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.qemu_log, start_new_session=True)
        self.started = time.monotonic()
        self.text = ""
        self.pos = 0
        self.report = ""
        self.report_pos = 0
        self.cond = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.follower = threading.Thread(target=self._follow_report, daemon=True)
        self.follower.start()

    def _read(self):
        while True:
            chunk = self.proc.stdout.read1(4096)
            if not chunk:
                break
            self.log.write(chunk)
            self.log.flush()
            with self.cond:
                self.text += chunk.decode("utf-8", "replace").replace("\r", "")
                self.cond.notify_all()
        with self.cond:
            self.cond.notify_all()

    def _follow_report(self):
        """Reads what qemu appends to the report file until qemu has ended."""
        with open(self.report_path, "rb") as f:
            while True:
                ended = self.proc.poll() is not None
                chunk = f.read()
                if chunk:
                    with self.cond:
                        self.report += chunk.decode("utf-8", "replace")
                        self.cond.notify_all()
                elif ended:
                    break
                else:
                    time.sleep(0.1)
        with self.cond:
            self.cond.notify_all()

    def expect(self, needle, timeout):
        """Waits for needle on the console after the current position; moves past it."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                i = self.text.find(needle, self.pos)
                if i >= 0:
                    self.pos = i + len(needle)
                    return True
                left = deadline - time.monotonic()
                if left <= 0 or (not self.reader.is_alive() and self.proc.poll() is not None):
                    return False
                self.cond.wait(min(left, 1.0))

    def expect_fact(self, key, timeout):
        """Waits for the whole report line "@@ KEY ..." after the last one
        waited for; moves past it."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                # Whether more can come, asked before looking: the follower
                # adds all it read before it ends.
                following = self.follower.is_alive()
                end = self.report.rfind("\n") + 1
                for line in self.report[self.report_pos:end].splitlines(keepends=True):
                    self.report_pos += len(line)
                    if line.startswith("@@ ") and line[3:].split(None, 1)[:1] == [key]:
                        return True
                left = deadline - time.monotonic()
                if left <= 0 or not following:
                    return False
                self.cond.wait(min(left, 1.0))

    def facts(self):
        with self.cond:
            return parse_facts(self.report)

    def since(self, start):
        with self.cond:
            return self.text[start:]

    def type_line(self, line):
        time.sleep(0.2)  # an operator reads the prompt before typing
        try:
            self.proc.stdin.write(line.encode() + b"\r")
            self.proc.stdin.flush()
        except BrokenPipeError:
            pass

    def monitor_command(self, command):
        """One command to qemu's monitor; returns what the monitor printed."""
        answer = b""
        with socket.socket(socket.AF_UNIX) as mon:
            mon.connect(self.monitor)
            mon.settimeout(5)
            mon.sendall(command.encode() + b"\n")
            try:
                # The greeting's prompt, then the one after the command's answer.
                while answer.count(b"(qemu)") < 2:
                    chunk = mon.recv(4096)
                    if not chunk:
                        break
                    answer += chunk
            except socket.timeout:
                pass
        return answer.decode("utf-8", "replace")

    def finish(self, timeout):
        try:
            self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            # timeout(1) and the qemu it runs share the session started for them.
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        self.reader.join(timeout=5)
        self.follower.join(timeout=5)
        self.log.close()
        self.qemu_log.close()
        return time.monotonic() - self.started


def parse_facts(text):
    """The facts of the report port's text: whole lines only (a line still
    being written is left out), each "@@ KEY VALUE..."."""
    lists = ("irq", "task", "udhcpc", "irq-count", "irq-thread", "pcm-state")
    facts = {key: [] for key in lists + ("resolv", "tmp-file", "listed-device", "check-line")}
    for line in text[:text.rfind("\n") + 1].splitlines():
        if not line.startswith("@@ "):
            continue
        key, _, rest = line[3:].partition(" ")
        if key in lists:
            facts[key].append(rest.split())
        elif key in ("resolv", "tmp-file", "listed-device", "check-line"):
            facts[key].append(rest)
        else:
            facts[key] = rest.strip()
    return facts


def make_disk(path, files=None):
    if os.path.exists(path):
        os.remove(path)
    with open(path, "wb") as f:
        f.truncate(16 * 1024 * 1024)
    src = None
    cmd = ["mke2fs", "-q", "-t", "ext2", "-F", "-L", "settings"]
    if files:
        src = tempfile.mkdtemp()
        for name, content in files.items():
            with open(os.path.join(src, name), "w") as f:
                f.write(content)
        cmd += ["-d", src]
    subprocess.run(cmd + [path], check=True)
    if src:
        shutil.rmtree(src)


def read_disk_file(disk, name):
    """The bytes of /name on the ext2 settings disk, or None when absent."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "f")
        subprocess.run(["debugfs", "-R", f"dump /{name} {out}", disk],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not os.path.exists(out):
            return None
        with open(out, encoding="utf-8", errors="replace") as f:
            return f.read()


def run_machine(image, disk, log_path, results, scenario, cpus=4, dialogue=False, options=(),
                late_dac=False, answers=player_answers()):
    """Boots, answers the dialogues when asked to, plugs the DAC in when the
    guest asks for it, and returns (facts, console text, seconds)."""
    if late_dac:
        options = (*options, "--no-dac", "--append", "appliance.dac=late")
    m = Machine(image, disk, log_path, cpus, options)
    booted = m.expect_fact("boot-ready", BOOT_TIMEOUT)
    results.check(scenario, "machine boots to the console job", booted,
                  f"no console job within {BOOT_TIMEOUT}s, see {log_path} and {m.qemu_log_path}")
    # The console from its beginning: what came before the console job holds
    # no prompt, and the console may lag behind the report port.
    start = m.pos
    if booted and dialogue:
        answer_dialogues(m, results, scenario, answers)
    if booted and late_dac and m.expect_fact("plug-dac", RUN_TIMEOUT):
        m.monitor_command("device_add usb-audio,id=dac,bus=xhci.0,audiodev=snd0")
    m.expect_fact("facts-end", RUN_TIMEOUT)
    seconds = m.finish(30)
    return m.facts(), m.since(start), seconds


def answer_dialogues(m, results, scenario, answers):
    """Answers both dialogues; `answers` as player_answers gives them, each
    refused answer followed by its reason line and the question again."""
    for prompt, answer in NETWORK_ANSWERS:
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
    choice = None
    for line in menu:
        entry = re.match(r"^(\d+) -\s*(\S+)", line)
        if entry and entry.group(2) == DEVICE:
            choice = entry.group(1)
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
                  pids and any(len(st) == 2 and st[0] == "RUNNING" and st[1] in tids for st in states),
                  f"{states}")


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
    results.check(scenario, f"once the DAC's arrival fired the line, its thread runs on CPU 2 only (mask 4), "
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


def expected_debug_log(facts, pid, priority, options="", waited=False, applied=" applied", **player):
    entries = [i[1] for i in facts["irq"]]
    lines = ["tone_well started with debug option", "#setIrqUsbAffinity# init"]
    lines += [f"#setIrqUsbAffinity# debug irqusb-->{e}" for e in entries]
    lines += [f"#setIrqUsbAffinity# debug usbaffinity-->{e}{applied}" for e in entries]
    lines += ["### Load network config start", "IP=10.0.2.20", "Netmask=255.255.255.0",
              "Broadcast=10.0.2.255", "DefaultRoute=10.0.2.2", "###setStaticIP start",
              "#buildCommand (Config &config)# " + player_command(priority, options, **player)]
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


def check_debug_log(results, s, disk, facts, priority, options="", applied=" applied", **player):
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
    expected = expected_debug_log(facts, pid, priority, options, waited, applied, **player)
    results.check(s, "debug log ends with a line feed", log.endswith("\n"), repr(log[-40:]))
    if got and got[-1] == "":
        got.pop()
    for n, want in enumerate(expected, 1):
        have = got[n - 1] if n <= len(got) else None
        results.check(s, f"line {n}: {want}", have == want, f"got {have!r}")
    results.check(s, f"no lines beyond the {len(expected)} expected", len(got) <= len(expected),
                  f"extra: {got[len(expected):]!r}")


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
    # running appliance and must change nothing.
    facts, text = run.machine(s, disk, "later-start.log",
                              options=("--append", "appliance.before=dac", "--append", "appliance.again=yes"))
    no_prompt(results, s, text)
    check_static_start(results, s, facts, disk, run.arch, **played)
    check_untuned_interrupt(results, s, facts)
    check_second_start(results, s, facts, text)
    # The log is the first start's: the second one did not touch it.
    check_debug_log(results, "e debug log", disk, facts, **played)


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
    disk = run.disk("settings-dhcp.img", {"network.conf": DHCP_NETWORK_FILE, "tone.conf": PLAYER_FILE})
    facts, text = run.machine(s, disk, "dhcp-start.log")
    results = run.results
    no_prompt(results, s, text)
    check_machine(results, s, facts)
    results.check(s, "tonewell exit status 0", facts.get("tonewell-exit") == "0", repr(facts.get("tonewell-exit")))
    results.check(s, "eth0 keeps the DHCP address 10.0.2.15/24", facts.get("addr") == "10.0.2.15/24",
                  repr(facts.get("addr")))
    alive = [u for u in facts["udhcpc"] if len(u) > 1 and u[1] != "Z"]
    results.check(s, "udhcpc still running", bool(alive), f"{facts['udhcpc']}")
    check_usb_irqs(results, s, facts)
    check_tuned_player(results, s, facts)
    results.check(s, "network settings file unchanged", read_disk_file(disk, "network.conf") == DHCP_NETWORK_FILE)
    check_tuning_report(results, s, facts, "0")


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


def check_dac_row(results, scenario, facts, kind):
    """tonewell --check marks the line of the DAC's host controller, and no other."""
    dac = dac_line(facts, kind)
    marked = sorted(line.split()[1] for line in facts["check-line"][1:-1]
                    if line.startswith("irq ") and line.endswith("(DAC hw:CARD=Audio)"))
    results.check(scenario, f"tonewell --check marks the {kind} line {dac} as the DAC's", dac and marked == [dac],
                  f"marked {marked}")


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
    address changes nothing there."""
    disk = run.disk("settings-raspi3b.img")
    results = run.results
    board = ("--board", "raspi3b")
    refused = " not applied: Input/output error; mask reads f"
    for s, log_name, dialogue in (("n Raspberry Pi 3 first start", "raspi3b-first.log", True),
                                  ("n Raspberry Pi 3 later start", "raspi3b-later.log", False)):
        facts, text = run.machine(s, disk, log_name, dialogue=dialogue, options=board)
        if not dialogue:
            no_prompt(results, s, text)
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
        why = [f"IRQ {n} fixed by the board on CPU 0 (off the player's CPU 3)" for n in dwc2]
        results.check(s, f"tonewell --check says why: {why}", dwc2 and all(w in summary for w in why), summary)
        if dialogue:
            log = read_disk_file(disk, "debug.log") or ""
            lines = [f"#setIrqUsbAffinity# debug usbaffinity-->{n}{refused}" for n in dwc2]
            results.check(s, f"the debug log says {lines}", dwc2 and all(f"{l}\n" in log for l in lines), repr(log))
        else:
            check_debug_log(results, s, disk, facts, "45", applied=refused)
        check_settings_files(results, s, disk, STATIC_NETWORK_FILE)
        check_no_leftovers(results, s, facts)


def guarded(scenario, run):
    """Runs one scenario; a harness error counts as a failed check."""
    try:
        scenario(run)
    except Exception as e:  # noqa: BLE001 - reported as a failure
        run.results.check(scenario.__name__, "scenario ran to its end", False, f"{type(e).__name__}: {e}")


# Each entry boots its machines one after the other; two entries run at a
# time, the longest first.
SCENARIOS = (scenario_first_and_later, scenario_real_time, scenario_raspi3b, scenario_late_dac_waiting,
             scenario_dhcp, scenario_late_dac, scenario_two_cpus, scenario_no_account_files,
             scenario_priority_out_of_range, scenario_ohci, scenario_q35_uhci)
# The boards that only one architecture's image boots; the others boot both.
ARCHITECTURES = {scenario_raspi3b: "arm64", scenario_ohci: "amd64", scenario_q35_uhci: "amd64"}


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

    workers = [threading.Thread(target=worker) for _ in range(2)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    return report_end(run.timings, "all machines", began, f"console logs in {work}", run.results)


def report_end(timings, what, began, where, results):
    """The closing lines of a run: each machine's time, the whole time, the
    counts; returns the exit status."""
    for name, secs in timings:
        print(f"time {name}: {secs:.0f}s")
    print(f"time {what}: {time.monotonic() - began:.0f}s; {where}")
    print(f"{results.passed} passed, {results.failed} failed")
    return 1 if results.failed else 0


if __name__ == "__main__":
    sys.exit(main())
