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
#   build-debian.sh [--arch amd64|arm64] OUT_DIR TONEWELL_DEB
#
# Results in OUT_DIR: disk.img (the root, /dev/vda in the guest), vmlinuz,
# initrd.img, vmlinuz-rt, initrd.img-rt, kernel-version, kernel-version-rt
# and arch, which boot-debian.sh reads.
#
# arm64 is the Raspberry Pi owner's machine: NetworkManager manages eth0
# (as on Raspberry Pi OS) instead of ifupdown and udhcpc, and only the
# standard kernel. The root is built under qemu's user-mode emulation
# (binfmt_misc, set up here when missing). The kernel is not installed in
# the emulated root: its package is unpacked on the host, its modules put
# into the root, and a small initramfs (busybox, the modules that find and
# mount the virtio disk) is made on the host, so that no mkinitramfs runs
# under emulation. No vmlinuz-rt for arm64.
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

ARCH=amd64
if [ "${1:-}" = --arch ]; then ARCH=${2:-}; shift 2; fi
[ $# -eq 2 ] || { echo "usage: $0 [--arch amd64|arm64] OUT_DIR TONEWELL_DEB" >&2; exit 2; }
OUT=$(realpath -m "$1")
DEB=$(realpath "$2")
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export LC_ALL=C
log() { echo "build-debian: $*" >&2; }

# shellcheck source=scripts/lib/install-missing.sh
. "$HERE/../../scripts/lib/install-missing.sh"
# shellcheck source=scripts/lib/cache.sh
. "$HERE/../../scripts/lib/cache.sh"
# shellcheck source=tests/appliance/image-files.sh
. "$HERE/image-files.sh"
case "$ARCH" in
  amd64) install_missing mmdebstrap bubblewrap e2fsprogs qemu-system-x86 ;;
  arm64)
    add_foreign_architecture arm64
    install_missing mmdebstrap bubblewrap e2fsprogs qemu-system-arm qemu-user-static binfmt-support arch-test cpio
    foreign_architecture_ready arm64 || exit 1 ;;
  *) log "unknown architecture $ARCH"; exit 2 ;;
esac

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
# The Raspberry Pi owner's: NetworkManager brings eth0 up, by DHCP until
# told otherwise, as on Raspberry Pi OS; the kernel comes from the host.
# The player and its some 140 libraries are in the cached root already,
# because their scripts run slowly under emulation and at every run: apt
# then installs the package with what it needs beyond them (the package's
# own dependencies still come from the archive).
[ "$ARCH" = arm64 ] && PACKAGES=(systemd-sysv udev dbus kmod network-manager iproute2 squeezelite)

CACHE=$(tier_cache "debian-$ARCH")
# Another architecture's packages are known to apt as NAME:ARCH.
PKG_ARCH=""
[ "$ARCH" = amd64 ] || PKG_ARCH=":$ARCH"
candidates() {
  apt-cache policy "${@/%/$PKG_ARCH}" 2>/dev/null | awk '/^[^ ]/ {pkg = $1} /Candidate:/ {print pkg $2}' | tr '\n' ' '
}
versions=$(candidates "${PACKAGES[@]}")
if [[ "$versions" == *"(none)"* ]] || [ "$(wc -w <<< "$versions")" -ne ${#PACKAGES[@]} ]; then
  apt_update_once
  versions=$(candidates "${PACKAGES[@]}")
fi
key=$({ echo "$SUITE $ARCH ${PACKAGES[*]}"; echo "$versions"; sha256sum < "$0"; } | sha256sum | cut -c1-16)
base="$CACHE/base-$key.tar"

started=$(date +%s)
if [ ! -s "$base" ]; then
  log "building the Debian root ($SUITE: ${PACKAGES[*]})"
  rm -f "$CACHE"/base-*.tar
  # mmdebstrap mounts /proc and /dev inside the root it builds: in a mount
  # namespace of its own, so that nothing is left mounted on the host.
  unshare -m --propagation private \
    mmdebstrap --mode=root --architectures="$ARCH" --variant=minbase --format=tar --include="$(IFS=,; echo "${PACKAGES[*]}")" \
      "$SUITE" "$base.$$.tmp" "${MIRRORS[@]}" >&2
  mv "$base.$$.tmp" "$base"
  log "root built in $(( $(date +%s) - started ))s"
fi

FLAVOURS=(standard rt)
# --- the arm64 kernel, unpacked on the host ---------------------------------------
# Debian's arm64 kernel package, as linux-image-arm64 names it: its modules
# go into the root (where udev loads them), and the initramfs holds
# busybox, the few modules that reach the root disk, and an init that
# mounts it and hands over to systemd.
INITRD_MODULES=(virtio_pci virtio_blk crc32c_generic ext4)
host_made_kernel() {
  local kpkg kver kdir busybox initrd f
  kpkg=$(apt-cache depends "linux-image-$ARCH$PKG_ARCH" 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}')
  [ -n "$kpkg" ] || { log "no kernel package for $ARCH"; exit 1; }
  kver=${kpkg#linux-image-}
  kver=${kver%"$PKG_ARCH"}
  kdir="$CACHE/kernel-$kver"
  mkdir -p "$CACHE/debs"
  if [ ! -f "$kdir/.unpacked" ]; then
    rm -rf "$CACHE"/kernel-* "$CACHE"/debs/*
    download_packages "$CACHE/debs" "$kpkg" "busybox-static$PKG_ARCH"
    dpkg-deb -x "$(find "$CACHE/debs" -name "linux-image-${kver}_*_$ARCH.deb" | head -n 1)" "$kdir"
    depmod -b "$kdir" "$kver"
    touch "$kdir/.unpacked"
  fi
  mkdir -p "$ROOT/usr/lib/modules" "$ROOT/boot"
  cp -a "$kdir/lib/modules/$kver" "$ROOT/usr/lib/modules/"
  cp "$kdir/boot/config-$kver" "$kdir/boot/System.map-$kver" "$ROOT/boot/"
  depmod -b "$ROOT" "$kver"
  cp "$kdir/boot/vmlinuz-$kver" "$OUT/vmlinuz"
  echo "$kver" > "$OUT/kernel-version"

  initrd="$OUT/initrd"
  rm -rf "$initrd"
  mkdir -p "$initrd"/{bin,dev,proc,sys,root}
  busybox=$(find "$CACHE/debs" -name "busybox-static_*_$ARCH.deb" | head -n 1)
  dpkg-deb --fsys-tarfile "$busybox" | tar -xO ./bin/busybox > "$initrd/bin/busybox"
  chmod 755 "$initrd/bin/busybox"
  for f in sh mount umount modprobe sleep switch_root; do ln -s busybox "$initrd/bin/$f"; done
  # copy_kernel_modules puts them under the image's usr/lib/modules.
  ln -s usr/lib "$initrd/lib"
  ( ROOT=$initrd; copy_kernel_modules "$kdir" "$kver" "${INITRD_MODULES[@]}" )
  for f in modules.order modules.builtin modules.builtin.modinfo; do
    [ -f "$kdir/lib/modules/$kver/$f" ] && cp "$kdir/lib/modules/$kver/$f" "$initrd/usr/lib/modules/$kver/"
  done
  depmod -b "$initrd" "$kver"
  cat > "$initrd/init" <<EOF
#!/bin/sh
# Loads what reaches the root disk, mounts it and starts systemd there.
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for m in ${INITRD_MODULES[*]}; do modprobe \$m; done
n=0
while [ ! -b /dev/vda ] && [ \$n -lt 300 ]; do sleep 0.1; n=\$((n + 1)); done
mount -t ext4 -o rw /dev/vda /root || { echo "initramfs: cannot mount /dev/vda"; exec sh; }
mount --move /dev /root/dev
umount /proc /sys
exec switch_root /root /sbin/init
EOF
  chmod 755 "$initrd/init"
  (cd "$initrd" && find . -print0 | LC_ALL=C sort -z | cpio --null -o -H newc --owner=0:0 --quiet) > "$OUT/initrd.img"
  rm -rf "$initrd"
}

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
# udhcpc, or dhclient where the boot lets it (tier-net). On arm64
# NetworkManager's own default does it: a wired connection by DHCP for
# every Ethernet card that no profile names.
if [ "$ARCH" = amd64 ]; then
  cat > "$ROOT/etc/network/interfaces" <<'EOF'
source /etc/network/interfaces.d/*

auto lo
iface lo inet loopback

auto eth0
iface eth0 inet dhcp
EOF
fi
echo tonewell > "$ROOT/etc/hostname"
# The host's resolver was bound in for the downloads; the manager writes
# the guest's own at boot.
: > "$ROOT/etc/resolv.conf"

# --- the harness's agent --------------------------------------------------------
cp -a "$HERE/debian-guest/." "$ROOT/"
install -m 644 "$HERE/guest/usr/libexec/appliance/common.sh" "$ROOT/usr/libexec/appliance/common.sh"
install -m 755 "$HERE/guest/usr/libexec/appliance/facts" "$ROOT/usr/libexec/appliance/facts"
install -m 755 "$HERE/guest/usr/libexec/appliance/supervision" "$ROOT/usr/libexec/appliance/supervision"
in_root systemctl enable tier-agent.service >&2
# The arm64 machine has NetworkManager alone: it has no roads to choose.
[ "$ARCH" = amd64 ] || rm -f "$ROOT/usr/lib/systemd/system-generators/tier-net" \
  "$ROOT/etc/systemd/network/20-wired.network"
# The managers' configuration as installed, for the boots that check that
# Tonewell's DHCP road leaves nothing of its own there.
mkdir -p "$ROOT/usr/lib/tier-net"
in_root /usr/libexec/appliance/net-config > "$ROOT/usr/lib/tier-net/installed"
sha256sum < "$ROOT/etc/resolv.conf" > "$ROOT/usr/lib/tier-net/resolv.conf.sha256"

# --- kernels and disk --------------------------------------------------------------
[ "$ARCH" = amd64 ] || { host_made_kernel; FLAVOURS=(); }
for flavour in "${FLAVOURS[@]}"; do
  if [ "$flavour" = rt ]; then suffix=-rt pattern='*-rt-amd64'; else suffix='' pattern='*[0-9]-amd64'; fi
  # shellcheck disable=SC2206 # the one file the pattern names
  kernels=("$ROOT"/boot/vmlinuz-$pattern)
  if [ ${#kernels[@]} -ne 1 ] || [ ! -f "${kernels[0]}" ]; then log "no single $flavour kernel in /boot"; exit 1; fi
  version=${kernels[0]##*/vmlinuz-}
  cp "${kernels[0]}" "$OUT/vmlinuz$suffix"
  cp "$ROOT/boot/initrd.img-$version" "$OUT/initrd.img$suffix"
  echo "$version" > "$OUT/kernel-version$suffix"
done
echo "$ARCH" > "$OUT/arch"

# The disk: what the root holds and room for a run's logs and an apt purge.
size_mb=$(( $(du -sm "$ROOT" | cut -f1) + 512 ))
rm -f "$OUT/disk.img"
mke2fs -q -t ext4 -L root -d "$ROOT" "$OUT/disk.img" "${size_mb}M"
rm -rf "$ROOT"
log "done in $(( $(date +%s) - started ))s: $OUT/disk.img (${size_mb} MB), kernels $(cat "$OUT"/kernel-version* | paste -sd, - | sed 's/,/ and /')"
