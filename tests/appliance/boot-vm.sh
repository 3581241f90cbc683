#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Boots the appliance image under qemu (no KVM) with its serial console on
# this process's standard input and output.
#
#   boot-vm.sh IMAGE_DIR SETTINGS_DISK [options]
#     --cpus N          number of CPUs (default 4)
#     --mode MODE       test (facts for the harness), demo (report), shell
#     --timeout SECS    hard limit for the whole run (default 600)
#     --interactive     Ctrl-C on this terminal ends the machine
#     --kernel rt       boot Debian's real-time kernel instead of the standard one
#     --no-dac          boot without the USB audio device (it can be plugged
#                       in later through the monitor: device_add usb-audio,
#                       id=dac,bus=xhci.0,audiodev=snd0)
#     --monitor SOCKET  qemu's monitor on a unix socket (device_add, device_del)
#     --append WORD     one more word for the kernel command line (the console
#                       job reads appliance.* words)
#     --report FILE     the guest's report port (a virtio serial port named
#                       appliance.report) written to FILE: the facts the test
#                       harness parses travel there, apart from the console
#     --boot-disk FILE  a second disk (a raw FAT image) that the guest mounts
#                       at /boot, as a board's boot partition is; not on
#                       raspi3b, whose one disk is its SD card
#     --capture FILE    the DAC's sound written to FILE (music-qemu.sh)
#     --music C:H       the guest's 10.0.2.4:3483 and :9000 reach the host's
#                       loopback ports C and H, the music server's control
#                       and HTTP ports (music-qemu.sh)
#     --board NAME      the machine: standard (the default, below), ohci (a PC
#                       whose only USB host is a standalone OHCI controller,
#                       the DAC on it), q35 (qemu's q35 PC with its own ICH9
#                       USB, EHCI with UHCI companions: the full-speed DAC
#                       lands on a companion), raspi3b (arm64 images: a
#                       Raspberry Pi 3, the DAC behind its dwc2 controller,
#                       the settings disk its SD card, the console its mini
#                       UART, the report port its PL011; no network card)
#
# qemu's own messages (its audio backend's warnings on a loaded host, for
# example) go to this script's standard error, never to the console: the
# caller keeps them apart from what the guest says.
# The standard machine has an xHCI (id xhci) and an EHCI (id ehci) USB host controller
# and a USB audio device (id dac) on the xHCI bus, whose sound goes nowhere
# (audiodev snd0 of driver none) unless --capture names a file.
# The settings disk (a raw ext2 image) is mounted in the guest at
# /tonewell/config, so what one boot writes there the next one reads.
# The machine follows the image's architecture (IMAGE_DIR/arch): a PC for
# amd64, qemu's virt board with Cortex-A53 cores for arm64.
set -euo pipefail

if [ $# -lt 2 ]; then
  sed -n '2,/^set /{/^set /!p}' "$0" >&2
  exit 2
fi
IMAGE=$1
DISK=$2
shift 2
cpus=4 mode=test limit=600 signal=off kernel=vmlinuz dac=on monitor=none extra="" report="" board=standard boot_disk="" capture="" music=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cpus) cpus=$2; shift 2 ;;
    --mode) mode=$2; shift 2 ;;
    --timeout) limit=$2; shift 2 ;;
    --interactive) signal=on; shift ;;
    --kernel) case "$2" in rt) kernel=vmlinuz-rt ;; standard) kernel=vmlinuz ;;
                *) echo "boot-vm: unknown kernel $2" >&2; exit 2 ;; esac; shift 2 ;;
    --no-dac) dac=off; shift ;;
    --append) extra="$extra $2"; shift 2 ;;
    --monitor) monitor="unix:$2,server=on,wait=off"; shift 2 ;;
    --report) report=$2; shift 2 ;;
    --board) board=$2; shift 2 ;;
    --boot-disk) boot_disk=$2; shift 2 ;;
    --capture) capture=$2; shift 2 ;;
    --music) music=$2; shift 2 ;;
    *) echo "boot-vm: unknown option $1" >&2; exit 2 ;;
  esac
done

arch=$(cat "$IMAGE/arch" 2>/dev/null || echo amd64)
case "$arch" in
  amd64) machine=(qemu-system-x86_64) nic=e1000 console=ttyS0 ;;
  arm64) machine=(qemu-system-aarch64 -M virt -cpu cortex-a53) nic=virtio-net-pci console=ttyAMA0 ;;
  *) echo "boot-vm: unknown architecture $arch in $IMAGE/arch" >&2; exit 2 ;;
esac

usb=(-device "qemu-xhci,id=xhci" -device "usb-ehci,id=ehci") dac_bus=,bus=xhci.0
# shellcheck source=tests/appliance/music-qemu.sh
. "$(dirname "${BASH_SOURCE[0]}")/music-qemu.sh"
music_qemu "$capture" "$music"
net=(-nic "user,restrict=on,model=$nic$forwards")
disk=(-drive "file=$DISK,format=raw,if=virtio")
# The guest finds the settings disk first (vda), the boot partition second.
if [ -n "$boot_disk" ]; then
  disk+=(-drive "file=$boot_disk,format=raw,if=virtio")
  extra="$extra appliance.boot=vfat"
fi
ports=() serials=(-serial chardev:console)
[ -n "$report" ] && ports=(-device "virtio-serial-pci,id=ports" -chardev "file,id=report,path=$report"
  -device "virtserialport,bus=ports.0,chardev=report,name=appliance.report")
case "$board/$arch" in
  standard/*) ;;
  ohci/amd64) usb=(-device "pci-ohci,id=ohci") dac_bus=,bus=ohci.0 ;;
  # The DAC goes to whichever bus takes a full-speed device: a companion.
  q35/amd64) machine+=(-M q35) usb=(-usb) dac_bus="" ;;
  raspi3b/arm64)
    # The board's own USB host (dwc2), SD card and serial ports; no PCI bus.
    machine=(qemu-system-aarch64 -M raspi3b -dtb "$IMAGE/bcm2837-rpi-3-b.dtb")
    [ -z "$boot_disk" ] || { echo "boot-vm: raspi3b has no second disk for --boot-disk" >&2; exit 2; }
    usb=() dac_bus="" net=() disk=(-drive "file=$DISK,format=raw,if=sd")
    # Its device tree gives the PL011 to the Bluetooth chip, so the kernel
    # makes no terminal of it, only the console's output: the console job
    # runs on the mini UART (ttyS1, qemu's second serial port), and the
    # report port is the PL011 as /dev/console (the last console named).
    console="ttyS1 console=ttyAMA0"
    serials=(-serial null -serial chardev:console)
    if [ -n "$report" ]; then
      ports=(-chardev "file,id=report,path=$report")
      serials=(-serial chardev:report -serial chardev:console)
      extra="$extra appliance.report=console"
    fi ;;
  *) echo "boot-vm: no board $board for $arch" >&2; exit 2 ;;
esac
usb+=(-audiodev "$audiodev")
[ "$dac" = on ] && usb+=(-device "usb-audio,id=dac$dac_bus,audiodev=snd0")

foreground=()
[ "$signal" = on ] && foreground=(--foreground)
exec timeout "${foreground[@]}" -k 10 "$limit" \
  "${machine[@]}" -accel tcg -smp "$cpus" -m 1024 \
  -nographic -monitor "$monitor" \
  -chardev "stdio,id=console,signal=$signal" "${serials[@]}" \
  "${usb[@]}" "${ports[@]}" "${net[@]}" "${disk[@]}" \
  -kernel "$IMAGE/$kernel" -initrd "$IMAGE/initramfs.cpio" \
  -append "console=$console quiet loglevel=3 panic=-1 appliance.mode=$mode$extra" \
  -no-reboot
