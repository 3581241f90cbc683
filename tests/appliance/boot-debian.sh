#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Boots the systemd tier's Debian machine (build-debian.sh) under qemu (no
# KVM): four CPUs, the root disk on virtio, an xHCI and an EHCI USB host
# controller with the USB DAC on the xHCI bus (as boot-vm.sh's), an e1000
# card on qemu's restricted user network, a VGA text console (tty1, where
# Tonewell asks its questions; keys reach it through the monitor's sendkey)
# and the serial console (ttyS0, the kernel's and systemd's messages) on
# this process's standard input and output.
#
# An arm64 machine (IMAGE_DIR/arch) is qemu's virt board with Cortex-A53
# CPUs, a virtio network card, tty1 on a virtio-gpu frame buffer and a USB
# keyboard on the xHCI bus for sendkey; its serial console is ttyAMA0.
#
#   boot-debian.sh IMAGE_DIR DISK [options]
#     --cpus N          number of CPUs (default 4)
#     --timeout SECS    hard limit for the whole run (default 900)
#     --kernel rt       boot Debian's real-time kernel instead of the standard one
#     --monitor SOCKET  qemu's monitor on a unix socket (sendkey, device_add)
#     --report FILE     the report port (virtio serial, appliance.report) to FILE
#     --append WORD     one more word for the kernel command line (the
#                       agent reads tier.* words)
#     --boot-disk FILE  a second disk (/dev/vdb, a raw FAT image): the boot
#                       partition, where the root's fstab names it
#     --kernel-names    leave out net.ifnames=0: the card keeps the name
#                       udev gives it (ens3), as on Debian's own installs
#     --capture FILE    the DAC's sound written to FILE (music-qemu.sh)
#     --music C:H       the guest's 10.0.2.4:3483 and :9000 reach the host's
#                       loopback ports C and H, the music server's control
#                       and HTTP ports (music-qemu.sh)
#     --mode MODE       accepted for boot-vm.sh's callers; no effect
#
# qemu's own messages go to standard error.
set -euo pipefail

if [ $# -lt 2 ]; then
  sed -n '2,26p' "$0" >&2
  exit 2
fi
IMAGE=$1
DISK=$2
shift 2
cpus=4 limit=900 suffix="" monitor=none report="" extra="" boot_disk=() ifnames=" net.ifnames=0" capture="" music=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cpus) cpus=$2; shift 2 ;;
    --timeout) limit=$2; shift 2 ;;
    --kernel) case "$2" in rt) suffix=-rt ;; standard) suffix="" ;;
                *) echo "boot-debian: unknown kernel $2" >&2; exit 2 ;; esac; shift 2 ;;
    --monitor) monitor="unix:$2,server=on,wait=off"; shift 2 ;;
    --report) report=$2; shift 2 ;;
    --append) extra="$extra $2"; shift 2 ;;
    --boot-disk) boot_disk=(-drive "file=$2,format=raw,if=virtio"); shift 2 ;;
    --kernel-names) ifnames=""; shift ;;
    --capture) capture=$2; shift 2 ;;
    --music) music=$2; shift 2 ;;
    --mode) shift 2 ;;
    *) echo "boot-debian: unknown option $1" >&2; exit 2 ;;
  esac
done

arch=$(cat "$IMAGE/arch" 2>/dev/null || echo amd64)
case "$arch" in
  # nomodeset keeps tty1 on the VGA text console instead of a frame buffer
  # that takes over mid-boot; vga=ext makes it 80x50, so that the player's
  # whole device menu (15 entries of two rows with qemu's DAC) stays on the
  # screen the harness reads.
  amd64) machine=(qemu-system-x86_64 -vga std) nic=e1000 keyboard=()
         kernel_line="console=ttyS0$ifnames nomodeset vga=ext" ;;
  # The frame buffer's 1280x800 give fbcon's tty1 160x50.
  arm64) machine=(qemu-system-aarch64 -M virt -cpu cortex-a53 -device virtio-gpu-pci) nic=virtio-net-pci
         keyboard=(-device "usb-kbd,bus=xhci.0")
         kernel_line="console=ttyAMA0$ifnames" ;;
  *) echo "boot-debian: unknown architecture $arch in $IMAGE/arch" >&2; exit 2 ;;
esac

# shellcheck source=tests/appliance/music-qemu.sh
. "$(dirname "${BASH_SOURCE[0]}")/music-qemu.sh"
music_qemu "$capture" "$music"

ports=()
[ -n "$report" ] && ports=(-device "virtio-serial-pci,id=ports" -chardev "file,id=report,path=$report"
  -device "virtserialport,bus=ports.0,chardev=report,name=appliance.report")

exec timeout -k 10 "$limit" \
  "${machine[@]}" -accel tcg -smp "$cpus" -m 1024 \
  -display none -monitor "$monitor" \
  -chardev "stdio,id=console,signal=off" -serial chardev:console \
  -device "qemu-xhci,id=xhci" -device "usb-ehci,id=ehci" -audiodev "$audiodev" -device "usb-audio,id=dac,bus=xhci.0,audiodev=snd0" \
  "${keyboard[@]}" "${ports[@]}" \
  -nic "user,restrict=on,model=$nic$forwards" \
  -drive "file=$DISK,format=raw,if=virtio" "${boot_disk[@]}" \
  -kernel "$IMAGE/vmlinuz$suffix" -initrd "$IMAGE/initrd.img$suffix" \
  -append "root=/dev/vda rw $kernel_line quiet loglevel=3$extra" \
  -no-reboot
