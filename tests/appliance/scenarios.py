#!/usr/bin/env python3
"""Boots the appliance image under qemu and checks what Tonewell does to a
real machine: first start with an operator at the serial console, a later
start after a reboot, a DHCP start, a two-CPU machine, and the debug log.

Usage: scenarios.py IMAGE_DIR WORK_DIR

Prints one PASS/FAIL line per check and ends with "N passed, N failed".
The exit status is 1 when any check failed.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BOOT = os.path.join(HERE, "boot-vm.sh")

# What the operator types at the first start.
NETWORK_ANSWERS = [
    ("Enter the IP address: (type DHCP if you want it automatically assigned, recommended)", "10.0.2.20"),
    ("Enter the Netmask address:", "255.255.255.0"),
    ("Enter the Broadcast address:", "10.0.2.255"),
    ("Enter the default route:", "10.0.2.2"),
]
DEVICE_PROMPT = "Select one output device: [type 0 if you want to add it manually later]"
PLAYER_PROMPTS = [
    "Write the server ip address (ip_address:port)[leave empty to autodiscover]:",
    "Write ALSA parameters (buffer:period_count:sample_format:mmap) [leave empty to set default values 40:4::0]:",
    "Write squeezelite buffer parameters (stream:output)[kB] [leave empty to set default values 4096:3072]:",
    "Write squeezelite process priority (1-99) [leave empty to set default value 45]:",
    "Write if you want additional squeezelite options (pay attention to the syntax!) [leave empty and press enter to skip]:",
]
# The first output device of the player's listing, by the image's
# architecture: the dummy sound card, or on arm64, whose Debian kernel has no
# snd-dummy, the loopback card.
DEVICES = {"amd64": "hw:CARD=Dummy,DEV=0", "arm64": "hw:CARD=Loopback,DEV=0"}
STATIC_NETWORK_FILE = "IP=10.0.2.20\nNetmask=255.255.255.0\nBroadcast=10.0.2.255\nDefaultRoute=10.0.2.2\n"
DHCP_NETWORK_FILE = "IP=DHCP\n"


def use_device(device):
    """Sets the expected output device and what follows from it; called once, before any machine runs."""
    global DEVICE, PLAYER_FILE, PLAYER_COMMAND
    DEVICE = device
    PLAYER_FILE = (
        f"Output={device}\nPlayerName=Tonewell\nModelName=Tonewell\nServer=\n"
        "AlsaParams=40:4::0\nBuffer=4096:3072\nPriority=45\n"
    )
    PLAYER_COMMAND = ("squeezelite -z -D -n Tonewell -M Tonewell -a 40:4::0 -b 4096:3072 -p 45 "
                      f"-o {device}")


use_device(DEVICES["amd64"])

BOOT_TIMEOUT = 150      # from qemu start to the console job
PROMPT_TIMEOUT = 60     # between two prompts
RUN_TIMEOUT = 300       # hard limit of one machine run


class Results:
    def __init__(self):
        self.passed = 0
        self.failed = 0
        self.lock = threading.Lock()

    def check(self, scenario, name, ok, detail=""):
        with self.lock:
            if ok:
                self.passed += 1
                print(f"PASS {scenario}: {name}", flush=True)
            else:
                self.failed += 1
                print(f"FAIL {scenario}: {name}" + (f" -- {detail}" if detail else ""), flush=True)
        return ok


class Machine:
    """One qemu run whose serial console is read and typed at like a terminal."""

    def __init__(self, image, disk, log_path, cpus=4):
        self.log = open(log_path, "wb")
        self.proc = subprocess.Popen(
            [BOOT, image, disk, "--cpus", str(cpus), "--mode", "test", "--timeout", str(RUN_TIMEOUT)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.started = time.monotonic()
        self.text = ""
        self.pos = 0
        self.cond = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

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

    def expect(self, needle, timeout):
        """Waits for needle after the current position; moves past it."""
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

    def finish(self, timeout):
        try:
            self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.reader.join(timeout=5)
        self.log.close()
        return time.monotonic() - self.started


def parse_facts(text):
    facts = {"irq": [], "task": [], "udhcpc": [], "resolv": [], "tmp-file": [], "listed-device": []}
    for line in text.splitlines():
        if not line.startswith("@@ "):
            continue
        key, _, rest = line[3:].partition(" ")
        if key in ("irq", "task", "udhcpc"):
            facts[key].append(rest.split())
        elif key in ("resolv", "tmp-file", "listed-device"):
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


def run_machine(image, disk, log_path, cpus=4, dialogue=False, results=None, scenario=""):
    """Boots, answers the dialogues when asked to, and returns (facts, console text, seconds)."""
    m = Machine(image, disk, log_path, cpus)
    booted = m.expect("@@ boot-ready", BOOT_TIMEOUT)
    results.check(scenario, "machine boots to the console job", booted,
                  f"no console job within {BOOT_TIMEOUT}s, see {log_path}")
    start = m.pos
    if booted and dialogue:
        answer_dialogues(m, results, scenario)
    m.expect("@@ facts-end", RUN_TIMEOUT)
    seconds = m.finish(30)
    text = m.since(start)
    return parse_facts(text), text, seconds


def answer_dialogues(m, results, scenario):
    for prompt, answer in NETWORK_ANSWERS:
        if not results.check(scenario, f"prompt '{prompt[:40]}'", m.expect(prompt, PROMPT_TIMEOUT)):
            break
        m.type_line(answer)
    menu_start = m.pos
    if not results.check(scenario, "device menu shown", m.expect(DEVICE_PROMPT, PROMPT_TIMEOUT)):
        return
    menu_start = m.pos
    # The menu lines come right after the prompt; wait for the first one.
    m.expect(DEVICE, PROMPT_TIMEOUT)
    time.sleep(1)
    menu = [l for l in m.since(menu_start).splitlines() if re.match(r"^\d+ -", l)]
    choice = None
    if menu:
        first = re.match(r"^(\d+) -\s*(\S+)", menu[0])
        if first and first.group(2) == DEVICE:
            choice = first.group(1)
    results.check(scenario, f"first device of the player's listing is {DEVICE}", choice == "1",
                  f"menu: {menu!r}")
    m.type_line(choice or "1")
    for prompt in PLAYER_PROMPTS:
        if not results.check(scenario, f"prompt '{prompt[:40]}'", m.expect(prompt, PROMPT_TIMEOUT)):
            break
        m.type_line("")


def check_player(results, scenario, facts):
    pids = facts.get("player-pids", "").split()
    results.check(scenario, "the player is running", bool(pids), "no squeezelite process")
    results.check(scenario, "exactly one player", len(pids) == 1, f"pids {pids}")
    # squeezelite splits its -a and -b values in place (":" becomes NUL), so
    # its argument vector is compared with ":" and the separators alike.
    def words(text):
        return [w for w in re.split(r"[|:]+", text) if w]
    argv = facts.get("player-argv", "")
    results.check(scenario, "player started with the configured command line",
                  words(argv) == words(PLAYER_COMMAND.replace(" ", "|")), repr(argv))
    return bool(pids)


def check_tuned_player(results, scenario, facts):
    if not check_player(results, scenario, facts):
        return
    tasks = facts["task"]
    bad_mask = [t for t in tasks if t[1] != "8"]
    results.check(scenario, f"all {len(tasks)} player threads pinned to CPU 3 (mask 8)", tasks and not bad_mask,
                  f"threads off mask 8: {bad_mask}")
    fifo = [t for t in tasks if t[2] == "SCHED_FIFO"]
    other = [t for t in tasks if t[2] != "SCHED_FIFO"]
    results.check(scenario, "the player's output thread keeps SCHED_FIFO 45",
                  len(fifo) == 1 and fifo[0][3] == "45", f"SCHED_FIFO threads: {fifo}")
    bad_rr = [t for t in other if t[2] != "SCHED_RR" or t[3] != "45"]
    results.check(scenario, "every other player thread is SCHED_RR 45", other and not bad_rr,
                  f"threads not SCHED_RR 45: {bad_rr}")


def check_machine(results, scenario, facts, cpus="4"):
    """What the machine itself must offer, whatever Tonewell does."""
    results.check(scenario, f"machine has {cpus} CPUs", facts.get("cpus") == cpus, repr(facts.get("cpus")))
    listed = facts["listed-device"]
    results.check(scenario, f"the player lists {DEVICE} first (after null)", listed[:1] == [DEVICE], f"listing: {listed}")


def check_usb_irqs(results, scenario, facts, mask="4"):
    irqs = facts["irq"]
    kinds = {i[0] for i in irqs}
    results.check(scenario, "ehci and xhci interrupts present", kinds == {"ehci", "xhci"}, f"irqs {irqs}")
    bad = [i for i in irqs if i[2] != mask]
    results.check(scenario, f"every USB interrupt's smp_affinity reads {mask}", irqs and not bad, f"{bad}")


def check_static_network(results, scenario, facts):
    results.check(scenario, "eth0 has 10.0.2.20/24", facts.get("addr") == "10.0.2.20/24", repr(facts.get("addr")))
    results.check(scenario, "default route via 10.0.2.2", facts.get("route-default") == "10.0.2.2",
                  repr(facts.get("route-default")))
    results.check(scenario, "/etc/resolv.conf names 10.0.2.2", facts["resolv"] == ["nameserver 10.0.2.2"],
                  repr(facts["resolv"]))


def check_settings_files(results, scenario, disk, network_file):
    got = read_disk_file(disk, "network.conf")
    results.check(scenario, "network settings file holds what was answered", got == network_file, repr(got))
    got = read_disk_file(disk, "tone.conf")
    results.check(scenario, "player settings file holds what was answered", got == PLAYER_FILE, repr(got))


def check_no_leftovers(results, scenario, facts):
    left = [f for f in facts["tmp-file"] if f != "/tmp/devices.txt"]
    results.check(scenario, "no short-lived files left in /tmp", not left, f"{left}")


def no_prompt(results, scenario, text):
    asked = [p for p in (NETWORK_ANSWERS[0][0], DEVICE_PROMPT) if p in text]
    results.check(scenario, "no prompt appears", not asked, f"asked: {asked}")


def expected_debug_log(facts, pid):
    entries = [i[1] for i in facts["irq"]]
    lines = ["tone_well started with debug option", "#setIrqUsbAffinity# init"]
    lines += [f"#setIrqUsbAffinity# debug irqusb-->{e}" for e in entries]
    lines += [f"#setIrqUsbAffinity# debug usbaffinity-->{e} applied" for e in entries]
    lines += ["### Load network config start", "IP=10.0.2.20", "Netmask=255.255.255.0",
              "Broadcast=10.0.2.255", "DefaultRoute=10.0.2.2", "###setStaticIP start",
              "#buildCommand (Config &config)# " + PLAYER_COMMAND,
              f"#setProcessAffinity# debug squeezelite pid-->{pid}",
              "#setScheduler# --> applying RR scheduler to squeezelite with priority 45"]
    return lines


def check_static_start(results, s, facts, disk):
    """What every start with the static settings must show, first or later."""
    check_machine(results, s, facts)
    results.check(s, "tonewell exit status 0", facts.get("tonewell-exit") == "0", repr(facts.get("tonewell-exit")))
    check_usb_irqs(results, s, facts)
    check_tuned_player(results, s, facts)
    check_static_network(results, s, facts)
    check_settings_files(results, s, disk, STATIC_NETWORK_FILE)
    check_no_leftovers(results, s, facts)


def scenario_first_and_later(image, work, results, timings):
    disk = os.path.join(work, "settings-first.img")
    make_disk(disk)

    s = "a first start"
    facts, text, secs = run_machine(image, disk, os.path.join(work, "first-start.log"),
                                    dialogue=True, results=results, scenario=s)
    timings.append((s, secs))
    check_static_start(results, s, facts, disk)

    s = "b later start"
    facts, text, secs = run_machine(image, disk, os.path.join(work, "later-start.log"),
                                    results=results, scenario=s)
    timings.append((s, secs))
    no_prompt(results, s, text)
    check_static_start(results, s, facts, disk)

    s = "e debug log"
    log = read_disk_file(disk, "debug.log")
    pid = (facts.get("player-pids", "").split() or ["?"])[0]
    expected = expected_debug_log(facts, pid)
    if not results.check(s, "debug log written", log is not None, "no debug.log on the settings disk"):
        return
    got = log.split("\n")
    results.check(s, "debug log ends with a line feed", log.endswith("\n"), repr(log[-40:]))
    if got and got[-1] == "":
        got.pop()
    for n, want in enumerate(expected, 1):
        have = got[n - 1] if n <= len(got) else None
        results.check(s, f"line {n}: {want}", have == want, f"got {have!r}")
    results.check(s, f"no lines beyond the {len(expected)} expected", len(got) <= len(expected),
                  f"extra: {got[len(expected):]!r}")


def scenario_dhcp(image, work, results, timings):
    s = "c DHCP start"
    disk = os.path.join(work, "settings-dhcp.img")
    make_disk(disk, {"network.conf": DHCP_NETWORK_FILE, "tone.conf": PLAYER_FILE})
    facts, text, secs = run_machine(image, disk, os.path.join(work, "dhcp-start.log"), results=results, scenario=s)
    timings.append((s, secs))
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


def scenario_two_cpus(image, work, results, timings):
    s = "d two-CPU machine"
    disk = os.path.join(work, "settings-2cpu.img")
    make_disk(disk, {"network.conf": STATIC_NETWORK_FILE, "tone.conf": PLAYER_FILE})
    facts, text, secs = run_machine(image, disk, os.path.join(work, "two-cpus.log"), cpus=2,
                                    results=results, scenario=s)
    timings.append((s, secs))
    check_machine(results, s, facts, cpus="2")
    results.check(s, "tonewell exit status 1", facts.get("tonewell-exit") == "1", repr(facts.get("tonewell-exit")))
    if check_player(results, s, facts):
        tasks = facts["task"]
        pinned = [t for t in tasks if t[1] != "3"]
        results.check(s, "player unpinned (every thread on mask 3, both CPUs)", tasks and not pinned, f"{pinned}")
        main = [t for t in tasks if t[0] == facts["player-pids"].split()[0]]
        results.check(s, "player's main thread not real-time", main and main[0][2] == "SCHED_OTHER", f"{main}")


def guarded(scenario, image, work, results, timings):
    """Runs one scenario; a harness error counts as a failed check."""
    try:
        scenario(image, work, results, timings)
    except Exception as e:  # noqa: BLE001 - reported as a failure
        results.check(scenario.__name__, "scenario ran to its end", False, f"{type(e).__name__}: {e}")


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
    use_device(DEVICES[arch])
    results = Results()
    timings = []
    began = time.monotonic()
    # Two machines at a time: the reboot pair on one side, the two
    # independent starts one after the other on the other.
    first = threading.Thread(target=guarded, args=(scenario_first_and_later, image, work, results, timings))
    first.start()
    guarded(scenario_dhcp, image, work, results, timings)
    guarded(scenario_two_cpus, image, work, results, timings)
    first.join()
    for name, secs in timings:
        print(f"time {name}: {secs:.0f}s")
    print(f"time all machines: {time.monotonic() - began:.0f}s; console logs in {work}")
    print(f"{results.passed} passed, {results.failed} failed")
    return 1 if results.failed else 0


if __name__ == "__main__":
    sys.exit(main())
