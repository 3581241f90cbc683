# SPDX-License-Identifier: MIT
"""A stand-in music server for the play tests: as much of the player's
control protocol (slimproto, TCP) as a stream needs, and the audio over
HTTP. It listens on the host's loopback only; a guest reaches it at
MUSIC_HOST through qemu's user networking (boot-vm.sh --music), each
connection carried by this file's relay.

The control protocol as squeezelite speaks it: the player sends packets of
a 4-byte opcode, a 4-byte big-endian length and the data ("HELO" once
connected, "STAT" with a 4-byte event such as "STMs" (track started),
"STMd" (decoder done), "STMo" (output ran empty while the stream was
still coming), "STMu" (output ran empty at the track's end), "STMt"
(an answer to "strm t")); the server sends a 2-byte big-endian length
(of opcode and data), a 4-byte opcode and the data: "aude" (output on),
"audg" (gain, 0x10000 is unity: the samples pass unchanged), "strm" with
command "s" (start a stream: its format, PCM layout, buffer threshold, the
HTTP server's port and address, 0 for the control connection's, and the
request to send) and "t" (a status request; the player drops a server it
has not heard from for 35 s).

The tracks play one after the other: each starts once the one before it
has ended ("STMu"). GET /played answers "yes" once all have ended, "no"
before, so a guest can wait for the end; GET /started "yes" once the
first has begun to play ("STMs").

With `restart`, a player that connects anew (a new player after one that
ended, its HELO) is streamed the first track again from its beginning, as
a music server resumes a player that comes back; each such connection is
kept in `players` with `mark()`'s value at its HELO (the capture's length
then). GET /streaming answers "yes" once the latest player's stream has
begun to play, and keeps that player as one the guest waited for
(`waited`).

A player whose HELO gives MIXER_MAC is the guest's mixer step instead
(squeezelite -m MIXER_MAC -V CONTROL): it is sent only a gain far above
unity, which a player with -V puts on the DAC's mixer, clamped to its top,
and a status request after it; once its answer is in, GET /mixer answers
"yes", and the first track starts (the server holds it back until then). qemu's DAC scales every sample by its mixer, and only at the top
passes them unchanged. A DAC plugged in again has its mixer anew: the
mixer step run again is answered "yes" once its own gain is set.

    music_server.py relay HOST PORT

is the relay: it joins its standard input (the guest's connection, as
qemu's guestfwd=...-cmd: hands it over) to HOST:PORT."""

import http.server
import os
import select
import socket
import struct
import sys
import threading
import time

MUSIC_HOST = "10.0.2.4"  # the server's address in the guest's network
SLIMPROTO_PORT = 3483   # the port the player connects to
HTTP_PORT = 9000        # the port the guest sees the HTTP server on
# The request the player sends to the HTTP server, as a server writes it.
REQUEST = "GET /{name} HTTP/1.0\r\n\r\n"
KEEPALIVE_SECONDS = 5
UNITY_GAIN = 0x10000
MIXER_MAC = bytes.fromhex("020000000001")
MIXER_GAIN = 0x80000    # +18 dB, above the top of qemu's DAC (+8 dB)
# strm's PCM fields for 16-bit (size '1'), 48 kHz (rate '4' in the
# player's table), stereo, little-endian ('1').
PCM_FIELDS = b"1421"
FORMATS = {"pcm": (b"p", PCM_FIELDS, "audio/L16"), "flac": (b"f", b"????", "audio/flac")}


def server_packet(opcode, data=b""):
    return struct.pack(">H", 4 + len(data)) + opcode + data


def strm_start(fmt, name):
    """strm "s": autostart once the stream buffer holds its threshold, no
    fade, no replay gain, the HTTP server at the control connection's
    address (0) and HTTP_PORT."""
    code, fields, _ = FORMATS[fmt]
    threshold_kb = 64
    body = (b"s" + b"1" + code + fields + bytes([threshold_kb, 0, 0]) + b"0" + bytes([0, 0, 0])
            + struct.pack(">IHI", 0, HTTP_PORT, 0) + REQUEST.format(name=name).encode())
    return server_packet(b"strm", body)


def strm_status():
    return server_packet(b"strm", b"t" + bytes(13) + struct.pack(">IHI", 0, 0, 0))


def audg(gain):
    return server_packet(b"audg", struct.pack(">IIBBII", 0, 0, 1, 255, gain, gain))


class MusicServer:
    """Serves `tracks` ([(name, format, stream bytes, played PCM)], as
    audio_signal.tracks gives them) to the first player that connects, or,
    with `restart`, to each player that connects anew."""

    def __init__(self, tracks, restart=False, mark=lambda: 0):
        self.tracks = tracks
        self.restart, self.mark = restart, mark
        self.players = []          # with restart: {"conn", "mark", "started"} of each player's connection
        self.waited = []           # indexes into players of those the guest waited for
        self.lock = threading.Condition()
        self.current = -1          # the track started last
        self.ended = 0             # tracks that have ended
        self.events = []           # (seconds since the start, event, output fullness, output size)
        self.helos = 0
        self.mixer_set = False
        self.mixer_pending = False  # a mixer step's gain not yet set
        self.mixer = None          # the mixer step's connection
        self.connection = None
        self.began = time.monotonic()
        self.control = socket.create_server(("127.0.0.1", 0))
        self.http = http.server.ThreadingHTTPServer(("127.0.0.1", 0), self._handler())
        self.http.daemon_threads = True
        self.ports = (self.control.getsockname()[1], self.http.server_address[1])
        self.threads = [threading.Thread(target=self._accept, daemon=True),
                        threading.Thread(target=self.http.serve_forever, daemon=True),
                        threading.Thread(target=self._keepalive, daemon=True)]
        for t in self.threads:
            t.start()

    # --- state ---
    def played(self):
        with self.lock:
            return self.ended == len(self.tracks)

    def wait_played(self, timeout):
        deadline = time.monotonic() + timeout
        with self.lock:
            while self.ended < len(self.tracks):
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self.lock.wait(left)
            return True

    def streaming(self):
        """Whether the latest player's stream has begun to play; if so, that
        player is kept as one the guest waited for."""
        with self.lock:
            if not self.players or not self.players[-1]["started"]:
                return False
            index = len(self.players) - 1
            if index not in self.waited:
                self.waited.append(index)
            return True

    def count(self, event):
        with self.lock:
            return sum(1 for e in self.events if e[1] == event)

    def close(self):
        self.http.shutdown()
        self.http.server_close()
        self.control.close()
        with self.lock:
            if self.connection:
                self.connection.close()

    # --- the control connection ---
    def _accept(self):
        while True:
            try:
                conn, _ = self.control.accept()
            except OSError:
                return
            threading.Thread(target=self._serve_player, args=(conn,), daemon=True).start()

    def _send(self, conn, packet):
        try:
            conn.sendall(packet)
        except OSError:
            pass

    def _serve_player(self, conn):
        buffered = b""
        while True:
            try:
                chunk = conn.recv(65536)
            except OSError:
                chunk = b""
            if not chunk:
                break
            buffered += chunk
            while len(buffered) >= 8:
                length = struct.unpack_from(">I", buffered, 4)[0]
                if len(buffered) < 8 + length:
                    break
                opcode, data = buffered[:4], buffered[8:8 + length]
                buffered = buffered[8 + length:]
                self._packet(conn, opcode, data)
        with self.lock:
            if self.connection is conn:
                self.connection = None
        conn.close()

    def _packet(self, conn, opcode, data):
        if opcode == b"HELO" and data[2:8] == MIXER_MAC:
            with self.lock:
                self.mixer = conn
                self.mixer_pending = True
            self._send(conn, audg(MIXER_GAIN))
            self._send(conn, strm_status())
        elif opcode == b"STAT" and conn is self.mixer:
            with self.lock:
                answered = data[:4] == b"STMt"
                newly = not self.mixer_set and answered
                self.mixer_set = self.mixer_set or newly
                self.mixer_pending = self.mixer_pending and not answered
                player = self.connection
            if newly and player:
                self._start(player, 0)
        elif opcode == b"HELO":
            with self.lock:
                self.connection = conn
                self.helos += 1
                ready = self.mixer_set
                if self.restart:
                    self.players.append({"conn": conn, "mark": self.mark(), "started": False})
                    self.current, self.ended = -1, 0
            self._send(conn, server_packet(b"aude", b"\1\1"))
            self._send(conn, audg(UNITY_GAIN))
            if ready:
                self._start(conn, 0)
        elif opcode == b"STAT" and len(data) >= 4:
            event = data[:4].decode("ascii", "replace")
            # The output buffer's size and fullness, after the event, three
            # bytes, the stream buffer's fields, the bytes received, the
            # signal strength and the jiffies.
            size, full = struct.unpack_from(">II", data, 29) if len(data) >= 37 else (0, 0)
            with self.lock:
                self.events.append((time.monotonic() - self.began, event, full, size))
                if event == "STMs" and self.players and self.players[-1]["conn"] is conn:
                    self.players[-1]["started"] = True
                ended = event == "STMu" and self.current >= self.ended
                if ended:
                    self.ended = self.current + 1
                self.lock.notify_all()
            if ended:
                self._start(conn, self.ended)

    def _start(self, conn, index):
        """Starts track `index` if it is the next and not started yet."""
        with self.lock:
            if index >= len(self.tracks) or self.current != index - 1:
                return
            self.current = index
            name, fmt, _, _ = self.tracks[index]
        self._send(conn, strm_start(fmt, name))

    def _keepalive(self):
        while True:
            time.sleep(KEEPALIVE_SECONDS)
            with self.lock:
                conn = self.connection
            if conn:
                self._send(conn, strm_status())

    # --- HTTP ---
    def _handler(self):
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.0"

            def do_GET(self):
                name = self.path.strip("/")
                if name in ("played", "started", "mixer", "streaming"):
                    done = {"played": server.played, "started": lambda: server.count("STMs") > 0,
                            "mixer": lambda: server.mixer_set and not server.mixer_pending,
                            "streaming": server.streaming}[name]()
                    body, kind = (b"yes\n" if done else b"no\n"), "text/plain"
                else:
                    found = [t for t in server.tracks if t[0] == name]
                    if not found:
                        self.send_error(404)
                        return
                    body, kind = found[0][2], FORMATS[found[0][1]][2]
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                try:
                    self.wfile.write(body)
                except OSError:
                    pass

            def log_message(self, *args):
                pass

        return Handler


def relay(host, port):
    """Joins standard input (a socket) to host:port until either side ends."""
    guest = socket.socket(fileno=os.dup(0))
    with socket.create_connection((host, port)) as server:
        ends = {guest: server, server: guest}
        while True:
            ready, _, _ = select.select(list(ends), [], [])
            for s in ready:
                data = s.recv(65536)
                if not data:
                    return
                ends[s].sendall(data)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "relay":
        try:
            relay(sys.argv[2], int(sys.argv[3]))
        except OSError:
            pass
        sys.exit(0)
    print(__doc__, file=sys.stderr)
    sys.exit(2)
