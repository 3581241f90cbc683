# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# What the guest's scripts read of the machine, each written once; sourced
# by them from /usr/libexec/appliance/common.sh.

# The texts that name a USB host controller's driver in /proc/interrupts, in
# the order the start-up program steers them.
USB_KINDS='ehci xhci ohci_hcd uhci_hcd dwc2_hsotg dwc_otg musb-hdrc'

# The USB host controllers' lines of /proc/interrupts.
usb_lines() { grep -E "$(echo "$USB_KINDS" | tr ' ' '|')" /proc/interrupts; }

# Sets mask, policy and prio to thread $1's CPU mask and scheduling as
# taskset and chrt report them; each is empty when unknown.
# shellcheck disable=SC2034 # the three are the caller's to read
read_scheduling() {
  mask=$(taskset -p "$1" 2>/dev/null | sed -n 's/.*affinity mask: //p')
  sched=$(chrt -p "$1" 2>/dev/null)
  policy=$(echo "$sched" | sed -n 's/.*scheduling policy: //p')
  prio=$(echo "$sched" | sed -n 's/.*scheduling priority: //p')
}

eth0_address() { ip -4 -o addr show dev eth0 2>/dev/null | awk '{print $4}' | xargs; }
default_gateway() { route -n | awk '$1 == "0.0.0.0" {print $2}' | xargs; }

# The test harness's report port: the virtio serial port qemu names
# appliance.report (boot-vm.sh --report), or the device that the kernel
# command line's appliance.report word names. Prints its device; fails
# without it.
report_port() {
  for port in /sys/class/virtio-ports/*; do
    [ "$(cat "$port/name" 2>/dev/null)" = appliance.report ] || continue
    echo "/dev/${port##*/}"
    return 0
  done
  # A board without PCI (the Raspberry Pi 3): the device that the kernel
  # command line names.
  read -r words < /proc/cmdline
  for word in $words; do
    case "$word" in
      appliance.report=*) [ -c "/dev/${word#*=}" ] && echo "/dev/${word#*=}" && return 0 ;;
    esac
  done
  return 1
}

# One fact for the test harness: "@@ KEY VALUE..." on file descriptor 3,
# which the console job opens on the report port. Nothing else writes there,
# so no kernel message, program output or qemu warning can join or split a
# fact line.
say() { echo "@@ $*" >&3; }

# wait_until TRIES SECONDS COMMAND...: runs the command until it succeeds,
# at most TRIES times, SECONDS apart; fails when it never did.
wait_until() {
  tries=$1 pause=$2
  shift 2
  while [ "$tries" -gt 0 ]; do
    "$@" && return 0
    tries=$((tries - 1))
    [ "$tries" -eq 0 ] || sleep "$pause"
  done
  return 1
}

# The installed program's settings folder: the first folder its unit may
# write (/etc/tonewell for the package built from debian/), else the
# appliances' /tonewell/config.
settings_folder() {
  folder=$(sed -n 's/^ReadWritePaths=\([^ ]*\) .*/\1/p' /usr/lib/systemd/system/tonewell.service 2>/dev/null | head -n 1)
  echo "${folder:-/tonewell/config}"
}
