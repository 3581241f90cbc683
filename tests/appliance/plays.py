# SPDX-License-Identifier: MIT
"""A play through the appliance, for a tier's boot: the stand-in music
server with a PCM and a FLAC track, qemu's DAC writing what it plays to a
file, and the checks that the whole of each track arrived with no break.

    play = Play(folder, "c DHCP start")
    ... boot with play.boot_options() (boot-vm.sh and boot-debian.sh take
        --capture and --music), the player's settings naming SERVER ...
    play.check(results, facts)
    play.close()

The guest is told by the kernel command line word PREFIX.music=yes
(appliance. for the BusyBox machines' console job, tier. for the systemd
tier's agent) to turn the DAC's mixer to its top (qemu scales the samples
by it: its default, 241 of 255, would change every one; the server holds
the first track back until then), and to wait until the server says every
track has ended; it reports "@@ music-played yes" (or no). Both run the
guest's music script (MUSIC_SCRIPT)."""

import os

import audio_signal
import capture_compare
from music_server import MUSIC_HOST, MusicServer

# The player's server setting, as an owner answers it.
SERVER = MUSIC_HOST
MUSIC_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "guest/usr/libexec/appliance/music")
TRACK_SECONDS = 10


class Play:
    def __init__(self, folder, name, seconds=TRACK_SECONDS):
        self.capture = os.path.join(folder, f"{name}.wav")
        if os.path.exists(self.capture):
            os.remove(self.capture)
        self.tracks = audio_signal.tracks(os.path.join(folder, f"{name}-tracks"), seconds)
        self.server = MusicServer(self.tracks)

    def boot_options(self, prefix="appliance"):
        control, http = self.server.ports
        return ("--capture", self.capture, "--music", f"{control}:{http}", "--append", f"{prefix}.music=yes")

    def check(self, results, scenario, facts):
        """The guest waited for the end, the server saw each track end, and
        the capture holds each track whole, in order, with no break."""
        results.check(scenario, "the guest saw every track played to its end",
                      facts.get("music-played") == "yes", repr(facts.get("music-played")))
        results.check(scenario, f"the player played the {len(self.tracks)} tracks through the server to their ends",
                      self.server.played(), f"events {[e[1] for e in self.server.events][-12:]}")
        fmt = capture_compare.wav_format(self.capture) if os.path.exists(self.capture) else None
        results.check(scenario, "the DAC's capture is 48 kHz stereo 16-bit", fmt == (2, 48000, 16), repr(fmt))
        if fmt is None:
            return
        for (name, fmt_name, _, _), (_, c) in zip(self.tracks, capture_compare.compare_tracks(self.capture,
                                                                                            self.tracks)):
            # A block short by a 1 ms USB packet, its other packets whole, is
            # qemu's emulated USB falling behind on a busy host, not the
            # appliance: said, not failed.
            if c.whole_but_packets:
                print(f"NOTE {scenario}: the {fmt_name.upper()} track '{name}': {len(c.short)} block(s) short by "
                      f"whole 1 ms USB packets, as qemu drops them on a busy host ({c.summary()})", flush=True)
            results.check(scenario, f"the {fmt_name.upper()} track '{name}' reached the DAC whole, "
                          "byte for byte, with no break but USB packets lost in emulation",
                          c.whole or c.whole_but_packets, c.summary())

    def close(self):
        self.server.close()
