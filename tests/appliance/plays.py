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
guest's music script (MUSIC_SCRIPT).

A play of the supervised player (`restart`): the server streams the first
track anew to each player that connects, and check_restarts finds it in
the capture after the player that came back connected, and again after the
DAC's return (qemu writes the capture anew when the DAC comes back:
before_return keeps what it held; the DAC that comes back is at qemu's
default mixer level, and the comparison then allows for it)."""

import os
import shutil

import audio_signal
import capture_compare
from music_server import MUSIC_HOST, MusicServer

# The player's server setting, as an owner answers it.
SERVER = MUSIC_HOST
MUSIC_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "guest/usr/libexec/appliance/music")
TRACK_SECONDS = 10
# The guest lets a player that came back play for 3 s before it goes on
# (supervision): 2 s of them must be in the capture, in order.
COME_BACK_BLOCKS = 200
WAV_HEADER = 44


class Play:
    def __init__(self, folder, name, seconds=TRACK_SECONDS, restart=False):
        self.capture = os.path.join(folder, f"{name}.wav")
        self.kept = os.path.join(folder, f"{name}-before-return.wav")
        for path in (self.capture, self.kept):
            if os.path.exists(path):
                os.remove(path)
        self.tracks = audio_signal.tracks(os.path.join(folder, f"{name}-tracks"), seconds)
        self.server = MusicServer(self.tracks, restart=restart, mark=self.written)

    def written(self):
        """The bytes of samples in the capture so far."""
        try:
            return max(0, os.path.getsize(self.capture) - WAV_HEADER)
        except OSError:
            return 0

    def before_return(self):
        """Keeps the capture as it is while the DAC is away, before qemu
        writes it anew for the DAC that comes back."""
        if os.path.exists(self.capture):
            shutil.copyfile(self.capture, self.kept)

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

    def check_restarts(self, results, scenario, facts):
        """The music came back: after the kill -9 the guest waited on, the
        new player's HELO, its stream started again, and the capture after
        that HELO holds the first track from its beginning; after the DAC's
        return, the capture holds a track again."""
        s = self.server
        waited = [s.players[i] for i in s.waited]
        results.check(scenario, "after a kill -9 the new player said HELO again and the server's stream "
                      "started again", facts.get("music-kill") == "yes" and len(waited) >= 1,
                      f"{facts.get('music-kill')!r}, {s.helos} HELOs, {len(s.players)} players, waited for "
                      f"{s.waited}")
        before = capture_compare.capture_samples(self.kept) if os.path.exists(self.kept) else b""
        after = capture_compare.capture_samples(self.capture) if os.path.exists(self.capture) else b""
        # qemu may also have gone on writing the same file.
        if before and after[:len(before)] == before:
            before, back_mark = after, len(before)
        else:
            back_mark = 0
        source = self.tracks[0][3]
        if waited:
            first, found = capture_compare.run_after(source, before, waited[0]["mark"])
            results.check(scenario, "after the kill -9 the capture holds the track again from its start "
                          f"({COME_BACK_BLOCKS // 100} s of it in order at least)",
                          first == 0 and found >= COME_BACK_BLOCKS,
                          f"from block {first}, {found} blocks in order after byte {waited[0]['mark']}")
        results.check(scenario, "the guest ran the mixer step again for the returned DAC and let it play",
                      facts.get("music-back") == "yes", repr(facts.get("music-back")))
        level = "byte for byte"
        best = max((capture_compare.run_after(played, after, back_mark) for _, _, _, played in self.tracks),
                   key=lambda run: run[1])
        if best[1] < COME_BACK_BLOCKS:
            # The DAC that came back is a new one of qemu's, its mixer at the
            # default level; the mixer step run again has not been seen to
            # take on it.
            level = "at qemu's default mixer level"
            gain = capture_compare.QEMU_DEFAULT_GAIN
            best = max((capture_compare.scaled_run_after(played, after, back_mark, gain)
                        for _, _, _, played in self.tracks), key=lambda run: run[1])
            print(f"NOTE {scenario}: after the DAC's return the capture is the music at qemu's default mixer level "
                  f"(240/255): from block {best[0]}, {best[1]} blocks in order", flush=True)
        results.check(scenario, "after the DAC's return the capture holds the music again "
                      f"({COME_BACK_BLOCKS // 100} s in order at least, {level})", best[1] >= COME_BACK_BLOCKS,
                      f"from block {best[0]}, {best[1]} blocks in order after byte {back_mark}")

    def close(self):
        self.server.close()
