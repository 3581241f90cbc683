# SPDX-License-Identifier: MIT
"""What qemu's USB DAC played, compared with what the server sent.

qemu's WAV audio backend writes the samples the DAC receives, as they
arrive: a 44-byte header, then s16le stereo. It writes only what arrives
(a guest that falls behind leaves no silence in the file), so the file
shows what was lost or repeated, not when.

The source is cut into blocks of 10 ms; the first is looked for in the
capture, and from there each block must follow the one before it, byte for
byte. Where one does not, the comparison looks for it further on: what came
between is one break (silence, or other samples: blocks played twice or
foreign ones), and the blocks found nowhere before it belong to the same
break (those at the end make one of their own)."""

import array
import struct
from dataclasses import dataclass, field

from audio_signal import FRAME_BYTES, RATE

BLOCK_FRAMES = RATE // 100
BLOCK = BLOCK_FRAMES * FRAME_BYTES
# How far past the expected place a block is looked for after a break.
SEARCH_SECONDS = 30
# One USB audio packet: 1 ms of frames.
PACKET_FRAMES = RATE // 1000
# Blocks of a track that may come short by whole packets under emulation.
MAX_SHORT_BLOCKS = 2
# How far a sample that the DAC's mixer scaled may be from the source's
# scaled alike: qemu's mixer rounds through floating point (less than 1
# measured).
SCALED_SLACK = 2
# qemu's DAC at its default mixer level scales every sample by 240/255
# (measured: a capture against its source, least squares, 0.941172).
QEMU_DEFAULT_GAIN = 240 / 255


@dataclass
class Comparison:
    blocks: int                       # blocks in the source
    found: int = 0                    # blocks found in the capture, in order
    breaks: list = field(default_factory=list)  # (block index, what happened)
    start: int = -1                   # byte offset in the capture's samples of the first block

    short: list = field(default_factory=list)  # frames of each block that came short by whole USB packets

    @property
    def whole(self):
        return self.blocks > 0 and self.found == self.blocks and not self.breaks

    @property
    def whole_but_packets(self):
        """Every block found in order but for blocks that came short by whole
        1 ms USB packets, at most MAX_SHORT_BLOCKS of them: what qemu's
        emulated USB drops when the host does not run it in time (the guest
        sent them; its own falling behind would leave blocks missing or
        silence). Nothing else broke."""
        return (self.blocks > 0 and 0 < len(self.short) <= MAX_SHORT_BLOCKS and
                len(self.breaks) == len(self.short) and self.found + len(self.short) == self.blocks)

    def summary(self):
        percent = 100.0 * self.found / self.blocks if self.blocks else 0.0
        text = f"{self.found} of {self.blocks} blocks of 10 ms ({percent:.1f}%), {len(self.breaks)} breaks"
        if self.breaks:
            text += ": " + ", ".join(f"block {i} {what}" for i, what in self.breaks[:5])
        return text


def capture_samples(path):
    """The sample bytes of a capture that qemu wrote: those after the
    "data" chunk's header, whatever sizes the header gives (a qemu that was
    killed never wrote them)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        return b""
    pos = 12
    while pos + 8 <= len(data):
        name, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        if name == b"data":
            return data[pos + 8:]
        pos += 8 + size
    return b""


def wav_format(path):
    """(channels, rate, bits) from the capture's format chunk, or None."""
    with open(path, "rb") as f:
        head = f.read(64)
    if len(head) < 36 or head[12:16] != b"fmt ":
        return None
    _, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", head, 20)
    return channels, rate, bits


def compare(source, capture, after=0):
    """Finds `source` (s16le stereo bytes) in `capture` (the capture's
    samples) from byte `after` on, block by block."""
    blocks = len(source) // BLOCK
    result = Comparison(blocks)
    if blocks == 0:
        return result
    window = SEARCH_SECONDS * RATE * FRAME_BYTES
    place = find_aligned(capture, source[:BLOCK], after, len(capture))
    if place < 0:
        result.breaks.append((0, "not found: the stream never reached the DAC"))
        return result
    result.start = place
    result.found = 1
    expected = place + BLOCK
    lost = 0          # blocks not found since the last one in order
    for i in range(1, blocks):
        block = source[i * BLOCK:(i + 1) * BLOCK]
        if capture[expected:expected + BLOCK] == block:
            result.found += 1
            expected += BLOCK
            if lost:
                result.breaks.append((i - lost, f"{lost} blocks missing"))
                lost = 0
            continue
        later = find_aligned(capture, block, expected, expected + window)
        if later < 0:
            # Missing, or cut by the break: the next block in order ends it.
            lost += 1
            continue
        gap = capture[expected:later]
        what = "silence" if not gap.strip(b"\0") else "other samples"
        frames = len(gap) // FRAME_BYTES
        # One block in place of one, shorter by whole packets, holding only
        # that block's own samples with packets left out.
        if (lost == 1 and what == "other samples" and 0 < frames < BLOCK_FRAMES and
                frames % PACKET_FRAMES == 0 and packets_of(source[(i - 1) * BLOCK:i * BLOCK], gap)):
            result.short.append(frames)
        missed = f", {lost} blocks missing" if lost else ""
        result.breaks.append((i - lost, f"{frames} frames ({frames * 1000 / RATE:.1f} ms) of {what}{missed}"))
        lost = 0
        result.found += 1
        expected = later + BLOCK
    if lost:
        result.breaks.append((blocks - lost, f"the last {lost} blocks missing"))
    return result


def packets_of(block, got):
    """Whether `got` is `block` with some of its 1 ms packets left out, the
    others whole and in order."""
    size = PACKET_FRAMES * FRAME_BYTES
    packets = [block[k:k + size] for k in range(0, len(block), size)]
    at = 0
    for packet in packets:
        if got[at:at + size] == packet:
            at += size
    return at == len(got)


def find_aligned(capture, block, begin, end):
    """The first offset from `begin` at which `block` starts a frame, before
    `end`; -1 when there is none."""
    begin -= begin % FRAME_BYTES
    while True:
        at = capture.find(block, begin, end + len(block))
        if at < 0 or at % FRAME_BYTES == 0:
            return at
        begin = at + 1


def run_after(source, capture, after, seconds=SEARCH_SECONDS):
    """Where the capture, from byte `after` on, first holds a block of
    `source` (looked for up to `seconds` of samples further), and how many
    of the source's blocks follow from there in order (up to
    MAX_SHORT_BLOCKS blocks short by whole USB packets, or lost, passed
    over):
    (block index, blocks in order), or (-1, 0) when none is there. What a
    player that came back played: from the first block when its stream was
    started again, from where it was when it went on."""
    starts = {}
    for i in range(len(source) // BLOCK):
        starts.setdefault(source[i * BLOCK:i * BLOCK + 16], i)
    at = after - after % FRAME_BYTES
    end = min(len(capture) - BLOCK, at + seconds * RATE * FRAME_BYTES)
    first = -1
    while at <= end:
        i = starts.get(capture[at:at + 16], -1)
        if i >= 0 and capture[at:at + BLOCK] == source[i * BLOCK:(i + 1) * BLOCK]:
            first = i
            break
        at += FRAME_BYTES
    if first < 0:
        return -1, 0
    found, expected, passed = 1, at + BLOCK, 0
    for i in range(first + 1, len(source) // BLOCK):
        block = source[i * BLOCK:(i + 1) * BLOCK]
        # A block short by packets puts the next one early; one passed
        # over, one block later.
        place = find_aligned(capture, block, expected - BLOCK // 2, expected + (passed + 2) * BLOCK)
        if place < 0:
            passed += 1
            if passed > MAX_SHORT_BLOCKS:
                break
            continue
        found += 1
        expected = place + BLOCK
    return first, found


def scaled_run_after(source, capture, after, gain, seconds=SEARCH_SECONDS):
    """run_after for a capture whose samples the DAC's mixer scaled by
    `gain` (qemu's mixer at another level than its top): each sample within
    SCALED_SLACK of the source's, so scaled; the blocks counted while each
    follows the one before."""
    src = array.array("h", source[:len(source) - len(source) % FRAME_BYTES])
    cap = array.array("h", capture[:len(capture) - len(capture) % FRAME_BYTES])
    frames = len(src) // 2
    step = 2 * SCALED_SLACK + 1

    def key(left, right):
        return (left // step) * 65536 + right // step

    places = {}
    for k in range(frames):
        places.setdefault(key(round(src[2 * k] * gain), round(src[2 * k + 1] * gain)), k)
    block = BLOCK_FRAMES

    def matches(p, k, count):
        if p + count > len(cap) // 2 or k + count > frames:
            return False
        return all(abs(cap[2 * (p + i) + ch] - src[2 * (k + i) + ch] * gain) <= SCALED_SLACK
                   for i in range(count) for ch in (0, 1))

    p = after // FRAME_BYTES
    end = min(len(cap) // 2 - block, p + seconds * RATE)
    while p <= end:
        left, right = cap[2 * p], cap[2 * p + 1]
        for dl in (-1, 0, 1):
            for dr in (-1, 0, 1):
                k = places.get(key(left + dl * step, right + dr * step), -1)
                if k >= 0 and matches(p, k, block):
                    found = 1
                    while matches(p + found * block, k + found * block, block):
                        found += 1
                    return k // block, found
        p += 1
    return -1, 0


def compare_tracks(path, tracks):
    """Each track's comparison with the capture at `path`, in the order
    they were played: [(name, Comparison)]. Each track is looked for after
    the one before it."""
    capture = capture_samples(path)
    after = 0
    results = []
    for name, _, _, played in tracks:
        c = compare(played, capture, after)
        if c.start >= 0:
            after = c.start + c.found * BLOCK
        results.append((name, c))
    return results
