#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian 12 machine of the systemd tier: a root file system from
# Debian's archive with systemd as init, the standard and the real-time
# kernel, udev, dbus, ifupdown and udhcpc, the other network managers owners
# run (NetworkManager, systemd-networkd, dhcpcd, isc-dhcp-client's dhclient
# under ifupdown; the kernel line's tier.net= chooses the one that runs, see
# debian-guest/usr/lib/systemd/system-generators/tier-net), and the given
# Tonewell package installed into it as an image builder does (README, "For appliance
# builders"), packed into a raw ext4 disk without loop mounts.
#
#   build-debian.sh OUT_DIR TONEWELL_DEB
#
# Results in OUT_DIR: disk.img (the root, /dev/vda in the guest), vmlinuz,
# initrd.img, vmlinuz-rt, initrd.img-rt, kernel-version, kernel-version-rt
# and arch, which boot-debian.sh reads.
#
# The root without Tonewell is made once by mmdebstrap and kept as a tar
# file in the tiers' cache outside the checkout (scripts/lib/cache.sh),
# named by the content of its inputs (this script, the package list, the
# archive's candidate versions of those packages); a later run, from this
# checkout or a fresh clone, unpacks it again instead of building it. The
# package, the test harness's agent and the settings of the network are put
# in on every run, because the package changes with every build.
#
# The harness's agent (debian-guest/) is the only thing an owner's machine
# would not have: a service that reports to the host on the machine's
# report port, reads tty1's screen for the host and powers the machine off.
#
# Host packages installed when missing: mmdebstrap, bubblewrap, e2fsprogs,
# qemu-system-x86.
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 OUT_DIR TONEWELL_DEB" >&2; exit 2; }
OUT=$(realpath -m "$1")
DEB=$(realpath "$2")
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export LC_ALL=C
log() { echo "build-debian: $*" >&2; }

# shellcheck source=scripts/lib/install-missing.sh
. "$HERE/../../scripts/lib/install-missing.sh"
# shellcheck source=scripts/lib/cache.sh
. "$HERE/../../scripts/lib/cache.sh"
install_missing mmdebstrap bubblewrap e2fsprogs qemu-system-x86

SUITE=bookworm
# The archive this machine's apt uses (mmdebstrap pastes each file into the
# root's sources, one-line or deb822 alike); a Debian 12 machine's sources
# name bookworm, its updates and its security archive.
mapfile -t MIRRORS < <(machine_apt_sources)
[ ${#MIRRORS[@]} -gt 0 ] || { log "no apt sources on this machine (/etc/apt/sources.list*)"; exit 1; }
# What an owner's appliance has beside Debian's minimal base: systemd as
# init, udev, dbus (logind, power-off requests), both kernels, kmod, the
# network brought up at boot by ifupdown with udhcpc as its DHCP client,
# iproute2. Tonewell's own dependencies and the player come with its package.
# Beside them the managers an owner's system may run instead (each boot runs
# one): NetworkManager, dhcpcd with its service, isc-dhcp-client for
# ifupdown; systemd-networkd comes with systemd, its name servers go to
# systemd-resolved.
PACKAGES=(systemd-sysv udev dbus linux-image-amd64 linux-image-rt-amd64 kmod ifupdown udhcpc iproute2
          network-manager dhcpcd isc-dhcp-client systemd-resolved)

CACHE=$(tier_cache debian-amd64)
candidates() {
  apt-cache policy "$@" 2>/dev/null | awk '/^[^ ]/ {pkg = $1} /Candidate:/ {print pkg $2}' | tr '\n' ' '
}
versions=$(candidates "${PACKAGES[@]}")
if [[ "$versions" == *"(none)"* ]] || [ "$(wc -w <<< "$versions")" -ne ${#PACKAGES[@]} ]; then
  apt_update_once
  versions=$(candidates "${PACKAGES[@]}")
fi
key=$({ echo "$SUITE ${PACKAGES[*]}"; echo "$versions"; sha256sum < "$0"; } | sha256sum | cut -c1-16)
base="$CACHE/base-$key.tar"

started=$(date +%s)
if [ ! -s "$base" ]; then
  log "building the Debian root ($SUITE: ${PACKAGES[*]})"
  rm -f "$CACHE"/base-*.tar
  # mmdebstrap mounts /proc and /dev inside the root it builds: in a mount
  # namespace of its own, so that nothing is left mounted on the host.
  unshare -m --propagation private \
    mmdebstrap --mode=root --variant=minbase --format=tar --include="$(IFS=,; echo "${PACKAGES[*]}")" \
      "$SUITE" "$base.$$.tmp" "${MIRRORS[@]}" >&2
  mv "$base.$$.tmp" "$base"
  log "root built in $(( $(date +%s) - started ))s"
fi

ROOT="$OUT/root"
rm -rf "$ROOT"
mkdir -p "$ROOT"
tar -xf "$base" -C "$ROOT"
# systemd-resolved made resolv.conf its link into /run; a file again, which
# each boot's manager writes (and the downloads below read the host's
# through).
rm -f "$ROOT/etc/resolv.conf"
: > "$ROOT/etc/resolv.conf"
# Nor its resolvconf command: NetworkManager, dhcpcd and dhclient would hand
# their name servers to it instead of writing resolv.conf, and it runs only
# on the boots that run systemd-networkd, which need no such command.
rm -f "$ROOT/usr/sbin/resolvconf"

# --- Tonewell, as the README tells an image builder ------------------------------
cp "$DEB" "$ROOT/tmp/"
deb_name=$(basename "$DEB")
# The root is not running: services that packages start on installation
# stay stopped (policy-rc.d, as image builders use it), so the player's
# package does not start a player on this host.
printf '#!/bin/sh\nexit 101\n' > "$ROOT/usr/sbin/policy-rc.d"
chmod 755 "$ROOT/usr/sbin/policy-rc.d"
# apt's downloads are kept between runs in the cache.
ARCHIVES="$CACHE/archives"
mkdir -p "$ARCHIVES/partial"
in_root() {
  bwrap --bind "$ROOT" / --proc /proc --dev /dev --tmpfs /run \
    --bind "$ARCHIVES" /var/cache/apt/archives \
    --ro-bind /etc/resolv.conf /etc/resolv.conf --setenv PATH /usr/sbin:/usr/bin:/sbin:/bin \
    --setenv DEBIAN_FRONTEND noninteractive -- "$@"
}
in_root apt-get update -qq >&2
# apt resolves the package's dependencies from the archive and, as it does
# by default, installs what it recommends: the player.
in_root apt-get install -y -qq "/tmp/$deb_name" >&2
in_root systemctl enable tonewell.service >&2
in_root systemctl mask squeezelite.service >&2
rm -f "$ROOT/usr/sbin/policy-rc.d" "$ROOT/tmp/$deb_name"
rm -rf "$ROOT"/var/lib/apt/lists/*
# The network: eth0 (net.ifnames=0 on the kernel line) by DHCP at boot,
# in ifupdown's own file as Debian's installer writes it; ifupdown runs
# udhcpc, or dhclient where the boot lets it (tier-net).
cat > "$ROOT/etc/network/interfaces" <<'EOF'
source /etc/network/interfaces.d/*

auto lo
iface lo inet loopback

auto eth0
iface eth0 inet dhcp
EOF
echo tonewell > "$ROOT/etc/hostname"
# The host's resolver was bound in for the downloads; the manager writes
# the guest's own at boot.
: > "$ROOT/etc/resolv.conf"

# --- the harness's agent --------------------------------------------------------
cp -a "$HERE/debian-guest/." "$ROOT/"
install -m 644 "$HERE/guest/usr/libexec/appliance/common.sh" "$ROOT/usr/libexec/appliance/common.sh"
install -m 755 "$HERE/guest/usr/libexec/appliance/facts" "$ROOT/usr/libexec/appliance/facts"
in_root systemctl enable tier-agent.service >&2
# The managers' configuration as installed, for the boots that check that
# Tonewell's DHCP road leaves nothing of its own there.
mkdir -p "$ROOT/usr/lib/tier-net"
in_root /usr/libexec/appliance/net-config > "$ROOT/usr/lib/tier-net/installed"
sha256sum < "$ROOT/etc/resolv.conf" > "$ROOT/usr/lib/tier-net/resolv.conf.sha256"

# --- kernels and disk --------------------------------------------------------------
for flavour in standard rt; do
  if [ "$flavour" = rt ]; then suffix=-rt pattern='*-rt-amd64'; else suffix='' pattern='*[0-9]-amd64'; fi
  # shellcheck disable=SC2206 # the one file the pattern names
  kernels=("$ROOT"/boot/vmlinuz-$pattern)
  if [ ${#kernels[@]} -ne 1 ] || [ ! -f "${kernels[0]}" ]; then log "no single $flavour kernel in /boot"; exit 1; fi
  version=${kernels[0]##*/vmlinuz-}
  cp "${kernels[0]}" "$OUT/vmlinuz$suffix"
  cp "$ROOT/boot/initrd.img-$version" "$OUT/initrd.img$suffix"
  echo "$version" > "$OUT/kernel-version$suffix"
done
echo amd64 > "$OUT/arch"

# The disk: what the root holds and room for a run's logs and an apt purge.
size_mb=$(( $(du -sm "$ROOT" | cut -f1) + 512 ))
rm -f "$OUT/disk.img"
mke2fs -q -t ext4 -L root -d "$ROOT" "$OUT/disk.img" "${size_mb}M"
rm -rf "$ROOT"
log "done in $(( $(date +%s) - started ))s: $OUT/disk.img (${size_mb} MB), kernels $(cat "$OUT/kernel-version") and $(cat "$OUT/kernel-version-rt")"
