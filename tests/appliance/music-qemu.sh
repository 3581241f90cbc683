# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# The qemu options of a play test, sourced by boot-vm.sh and boot-debian.sh:
#
#   music_qemu CAPTURE MUSIC
#
# sets audiodev (the DAC's sound: to CAPTURE, a WAV file in the DAC's own
# format, 48 kHz stereo s16, when it is not empty; nowhere otherwise) and
# forwards (what the user network's option gets after its own: for MUSIC,
# "C:H", the guest's 10.0.2.4:3483 and 10.0.2.4:9000 reach the host's
# loopback ports C and H through music_server.py's relay). The guest reaches
# nothing else (restrict=on); qemu forwards only from an address of the
# guest's network that is neither its gateway 10.0.2.2 nor its DNS 10.0.2.3.
# shellcheck disable=SC2034 # audiodev and forwards are the caller's to read
music_qemu() {
  local capture=$1 music=$2 relay
  if [ -n "$capture" ]; then
    # Commas are doubled in qemu's option values.
    audiodev="wav,id=snd0,path=${capture//,/,,},out.frequency=48000,out.channels=2,out.format=s16"
  else
    audiodev="none,id=snd0"
  fi
  forwards=""
  if [ -n "$music" ]; then
    # qemu runs the command for each connection the guest makes, the
    # connection on its standard input and output.
    relay="python3 $(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/music_server.py relay 127.0.0.1"
    forwards=",guestfwd=tcp:10.0.2.4:3483-cmd:${relay//,/,,} ${music%%:*}"
    forwards+=",guestfwd=tcp:10.0.2.4:9000-cmd:${relay//,/,,} ${music##*:}"
  fi
}
