# SPDX-License-Identifier: MIT
"""The known audio the stand-in music server plays: 16-bit stereo at 48 kHz
(the only rate qemu's USB DAC plays), raw little-endian PCM, and the same
samples as FLAC made by Debian's `flac`.

Each signal is two tones with a low pseudo-random noise under them, drawn
from a seed: the tones give FLAC's predictor real work (a decode like a
record's), the noise makes every 10 ms block unique, so that the capture
comparison finds each block of the source in what the DAC played, and a
different seed gives a signal that shares no block with the first."""

import math
import os
import shutil
import struct
import subprocess

RATE = 48000
CHANNELS = 2
FRAME_BYTES = 4          # two channels of 16 bits


def pcm(seconds, seed):
    """`seconds` of the signal that `seed` picks, as raw s16le stereo bytes. No frame
    is all zero, so no stretch of it reads as silence."""
    frames = int(seconds * RATE)
    state = (seed * 2654435761 + 12345) & 0xFFFFFFFF
    left_hz, right_hz = 220.0 + 40 * seed, 330.0 + 25 * seed
    out = bytearray(frames * FRAME_BYTES)
    step_l, step_r = 2 * math.pi * left_hz / RATE, 2 * math.pi * right_hz / RATE
    pack = struct.Struct("<hh").pack_into
    for n in range(frames):
        # A 32-bit linear congruential generator: the same bytes on every host.
        state = (state * 1664525 + 1013904223) & 0xFFFFFFFF
        noise_l = ((state >> 8) & 0xFF) - 128
        noise_r = ((state >> 16) & 0xFF) - 128
        left = int(9000 * math.sin(step_l * n)) + noise_l
        right = int(7000 * math.sin(step_r * n)) + noise_r
        pack(out, n * FRAME_BYTES, left or 1, right or 1)
    return bytes(out)


def flac(raw, path):
    """The raw s16le stereo bytes as a FLAC file at `path` (Debian's flac,
    its default compression); returns its bytes."""
    if not shutil.which("flac"):
        raise RuntimeError("no flac program: Debian's flac package makes the FLAC stream")
    subprocess.run(["flac", "--silent", "--force", "--force-raw-format", "--endian=little", "--sign=signed",
                    f"--channels={CHANNELS}", "--bps=16", f"--sample-rate={RATE}", "-o", path, "-"],
                   input=raw, check=True)
    with open(path, "rb") as f:
        return f.read()


def tracks(folder, seconds):
    """The two tracks a play test streams, one PCM and one FLAC, each
    `seconds` long and from its own seed: [(name, format, stream bytes,
    the PCM the DAC must play)]."""
    os.makedirs(folder, exist_ok=True)
    first = pcm(seconds, 1)
    second = pcm(seconds, 2)
    return [("pcm", "pcm", first, first),
            ("flac", "flac", flac(second, os.path.join(folder, "second.flac")), second)]
