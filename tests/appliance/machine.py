# SPDX-License-Identifier: MIT
"""One appliance machine under qemu, and its settings disks.

Machine boots one machine through boot-vm.sh (or another script with its
options), reads and types at its serial console like a terminal, reads the
facts the guest reports on its report port ("@@ KEY VALUE..." lines) and
talks to qemu's monitor. make_disk and read_disk_file write and read the
ext2 settings disks, make_boot_disk and boot_disk_names the FAT boot
partition's disk.
"""

import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BOOT = os.path.join(HERE, "boot-vm.sh")

RUN_TIMEOUT = 300       # hard limit of one machine run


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

    def report_lines(self):
        """The report port's whole lines so far."""
        with self.cond:
            return whole_lines(self.report)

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


def whole_lines(text):
    """The lines of text that have ended; a line still being written is left
    out."""
    return text[:text.rfind("\n") + 1].splitlines()


def parse_facts(text):
    """The facts of the report port's text: whole lines only (a line still
    being written is left out), each "@@ KEY VALUE..."."""
    lists = ("irq", "task", "udhcpc", "irq-count", "irq-thread", "pcm-state")
    kept = ("resolv", "tmp-file", "listed-device", "check-line", "setuid-by-su", "setuid-by-player")
    facts = {key: [] for key in lists + kept}
    for line in whole_lines(text):
        if not line.startswith("@@ "):
            continue
        key, _, rest = line[3:].partition(" ")
        if key in lists:
            facts[key].append(rest.split())
        elif key in kept:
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



def make_boot_disk(path, files):
    """A FAT disk holding `files` ({name: bytes}), as an owner's PC writes a
    board's boot partition; written without mounting it (mtools)."""
    if os.path.exists(path):
        os.remove(path)
    subprocess.run(["mkfs.vfat", "-n", "BOOT", "-C", path, "16384"], check=True, stdout=subprocess.DEVNULL)
    with tempfile.TemporaryDirectory() as tmp:
        for name, content in files.items():
            src = os.path.join(tmp, name)
            with open(src, "wb") as f:
                f.write(content)
            subprocess.run(["mcopy", "-i", path, src, f"::{name}"], check=True)


def boot_disk_names(path):
    """The names in the FAT disk's top folder, as its long names give them."""
    listing = subprocess.run(["mdir", "-b", "-i", path, "::"], capture_output=True, text=True)
    return sorted(line.removeprefix("::/") for line in listing.stdout.splitlines() if line.strip())
