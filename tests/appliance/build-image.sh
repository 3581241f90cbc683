#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the appliance image: Debian's standard and real-time (PREEMPT_RT)
# kernels and one initramfs holding busybox, net-tools, procps, util-linux's
# taskset/chrt, Debian's squeezelite with its libraries, the kernel modules
# the virtual machine needs (for both kernels) and the given tonewell binary
# at /usr/sbin/tonewell.
#
#   build-image.sh [--arch amd64|arm64] OUT_DIR TONEWELL_BINARY
#
# --arch names the machine (default amd64); the binary must be built for it.
# Results in OUT_DIR: vmlinuz, vmlinuz-rt, initramfs.cpio, kernel-version,
# kernel-version-rt and arch (which boot-vm.sh reads). Downloaded packages
# are kept in the tiers' cache (scripts/lib/cache.sh), unpacked ones under
# OUT_DIR/cache. The image is rebuilt only when one
# of its inputs changed (this script, the guest files, the tonewell binary,
# the package versions); otherwise the run ends at once.
#
# Every file of the image comes from Debian packages of the machine's
# architecture, downloaded with `apt-get download` and unpacked under
# OUT_DIR (never installed), from the guest folder beside this script, from
# the tonewell binary, or is written here (init's table, passwd, module
# lists). Libraries are found through the programs' NEEDED entries
# (readelf) inside the unpacked tree, as the guest's dynamic loader would
# find them; nothing of the image is taken from the host, so what the host
# has installed does not matter. Before packing, each file is compared with
# the file it came from. The helpers that find and copy the files are in
# image-files.sh.
#
# Host packages installed when missing: the machine's qemu, cpio, kmod,
# e2fsprogs, binutils, and dosfstools and mtools for the harness's FAT boot
# partition (written and read without mounting it). For arm64, dpkg is told of the architecture so
# that apt can download its packages; nothing of arm64 runs on the host.
set -euo pipefail

usage() {
  echo "usage: $0 [--arch amd64|arm64] OUT_DIR TONEWELL_BINARY" >&2
  exit 2
}
ARCH=amd64
while [ $# -gt 0 ]; do
  case "$1" in
    --arch) [ $# -ge 2 ] || usage; ARCH=$2; shift 2 ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -eq 2 ] || usage
OUT=$(realpath -m "$1")
BIN=$(realpath "$2")
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
GUEST="$HERE/guest"
[ -x "$BIN" ] || { echo "build-image: $BIN is not an executable" >&2; exit 2; }

# What differs between the machines. ELF_MACHINE is the e_machine field of
# the ELF header (62 x86-64, 183 AArch64). PKG_ARCH is what apt appends to
# a package's name to mean this architecture.
case "$ARCH" in
  amd64)
    TRIPLET=x86_64-linux-gnu ELF_MACHINE=62 QEMU_PACKAGE=qemu-system-x86 CONSOLE=ttyS0 NIC_MODULE=e1000
    # USB 1.1 hosts: a standalone OHCI controller, and the UHCI companions
    # beside EHCI on Intel chipsets (qemu's q35); after EHCI, as the kernel
    # wants companions to come.
    BOARD_MODULES=(ohci_pci uhci_hcd) BOARD_DTB="" ;;
  arm64)
    TRIPLET=aarch64-linux-gnu ELF_MACHINE=183 QEMU_PACKAGE=qemu-system-arm CONSOLE=ttyAMA0 NIC_MODULE=virtio_net
    # The Raspberry Pi 3 (qemu's raspi3b): its USB host (dwc2 with its
    # PHY), its SD card's two host drivers (the card moves to the one its
    # pins are set up for) and its mini UART (the report port there).
    BOARD_MODULES=(phy_generic dwc2 mmc_block sdhci_iproc bcm2835 8250_bcm2835aux)
    # The board's device tree, from the kernel package.
    BOARD_DTB=broadcom/bcm2837-rpi-3-b.dtb ;;
  *) usage ;;
esac
if [ "$ARCH" = "$(dpkg --print-architecture)" ]; then PKG_ARCH=; else PKG_ARCH=:$ARCH; fi
HOST_PACKAGES=("$QEMU_PACKAGE" cpio kmod e2fsprogs binutils dosfstools mtools)
# Drivers of the virtual machine: settings disk, the boot partition's FAT
# (its default code page and character set), the test harness's report port
# (virtio serial), network card, USB host controllers and the USB audio
# device on the xHCI bus; dependencies come along.
MODULES=(virtio_pci virtio_blk virtio_console crc32c_generic ext4 vfat nls_cp437 nls_ascii "$NIC_MODULE"
  xhci_pci ehci_pci "${BOARD_MODULES[@]}" snd_usb_audio)
# The programs Tonewell runs beside busybox's applets, and their packages.
PROGRAMS=(squeezelite ifconfig route pgrep pkill taskset chrt)
PROGRAM_PACKAGES=(squeezelite busybox-static net-tools procps util-linux)
PROGRAM_PACKAGES=("${PROGRAM_PACKAGES[@]/%/$PKG_ARCH}")
# The kernels: Debian's standard one and its real-time one, by their
# meta-packages.
KERNEL_FLAVOURS=(standard rt)
declare -A KERNEL_META=([standard]="linux-image-${ARCH}${PKG_ARCH}" [rt]="linux-image-rt-${ARCH}${PKG_ARCH}")
declare -A KERNEL_SUFFIX=([standard]="" [rt]="-rt")

machine=$(od -An -tu2 -j18 -N2 "$BIN" | tr -d ' ')
[ "$machine" = "$ELF_MACHINE" ] ||
  { echo "build-image: $BIN is not an $ARCH program (ELF machine ${machine:-unknown})" >&2; exit 2; }

export LC_ALL=C
CACHE="$OUT/cache"
mkdir -p "$OUT" "$CACHE"

log() { echo "build-image: $*" >&2; }
# shellcheck source=tests/appliance/image-files.sh
. "$HERE/image-files.sh"

# --- host tools ------------------------------------------------------------
# shellcheck source=scripts/lib/install-missing.sh
. "$HERE/../../scripts/lib/install-missing.sh"
# apt fetches another architecture's packages only once dpkg knows of it.
add_foreign_architecture "$ARCH"
compgen -G "/var/lib/apt/lists/*binary-${ARCH}_Packages*" >/dev/null || apt_update_once
install_missing "${HOST_PACKAGES[@]}"

# --- what goes into the image ------------------------------------------------
kernel_package() { # meta-package -> the versioned kernel package it depends on
  apt-cache depends "$1" 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}'
}
candidates() { # "name=version" for each package, "name=(none)" when unknown
  apt-cache policy "$@" 2>/dev/null |
    awk '/^[^ ]/ {sub(":$", "", $1); pkg = $1} /Candidate:/ {print pkg "=" $2}'
}
declare -A KPKG KVER
resolve_packages() {
  local flavour
  FIXED_PACKAGES=("${PROGRAM_PACKAGES[@]}" libasound2-data)
  for flavour in "${KERNEL_FLAVOURS[@]}"; do
    KPKG[$flavour]=$(kernel_package "${KERNEL_META[$flavour]}")
    [ -n "${KPKG[$flavour]}" ] || return 1
    FIXED_PACKAGES+=("${KPKG[$flavour]}")
  done
  versions=$(candidates "${FIXED_PACKAGES[@]}" | tr '\n' ' ')
  [ "$(wc -w <<< "$versions")" -eq ${#FIXED_PACKAGES[@]} ] && [[ "$versions" != *"(none)"* ]]
}
if ! resolve_packages; then
  apt_update_once
  resolve_packages || { log "cannot resolve packages: ${versions:-none}"; exit 1; }
fi
for flavour in "${KERNEL_FLAVOURS[@]}"; do
  name=${KPKG[$flavour]%%:*}
  KVER[$flavour]=${name#linux-image-}
done

# The key covers everything the image is made of.
compute_key() {
  {
    echo "arch: $ARCH"
    echo "modules: ${MODULES[*]}"
    echo "programs: ${PROGRAMS[*]}"
    echo "packages: $versions"
    sha256sum "$HERE/build-image.sh" "$HERE/image-files.sh" "$BIN"
    (cd "$GUEST" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
    (cd "$GUEST" && find . -printf '%p %m\n' | sort)
  } | sha256sum | cut -d' ' -f1
}
key=$(compute_key)

if [ -f "$OUT/image.key" ] && [ "$(cat "$OUT/image.key")" = "$key" ] &&
   [ -f "$OUT/vmlinuz" ] && [ -f "$OUT/vmlinuz-rt" ] && [ -f "$OUT/initramfs.cpio" ]; then
  log "image up to date ($OUT, kernels ${KVER[standard]} and ${KVER[rt]})"
  exit 0
fi
log "building image in $OUT (kernels ${KVER[standard]} and ${KVER[rt]})"
rm -f "$OUT/image.key"

# --- packages ----------------------------------------------------------------
# Every library package in the programs' dependency closure, pre-depends
# included (util-linux pre-depends on its libraries). Only what the
# programs' NEEDED entries name goes into the image. Once dpkg knows of a
# second architecture the closure names its packages too ("name:arch"):
# only this architecture's are kept.
LIB_PACKAGES=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
  --no-breaks --no-replaces --no-enhances "${PROGRAM_PACKAGES[@]}" |
  grep -v '^ ' | grep -v '^<' | sort -u |
  grep -E "^(lib[^:]*|[^:]*-libs|ocl-icd-libopencl1|zlib1g)${PKG_ARCH}\$" || true)

# Package files are named by their versions: they are kept in the cache
# outside the checkout, for every later build on this machine.
# shellcheck source=scripts/lib/cache.sh
. "$HERE/../../scripts/lib/cache.sh"
DEBS=$(tier_cache "debs-$ARCH")
want=("${FIXED_PACKAGES[@]}")
for p in $LIB_PACKAGES; do want+=("$p"); done
# Fetch only what is not in the cache yet (file names carry the versions).
uris=$(apt-get download --print-uris "${want[@]}" 2>/dev/null) || { apt_update_once; uris=$(apt-get download --print-uris "${want[@]}"); }
fetch=()
debfiles=()
while read -r _uri file _size _hash; do
  [ -n "${file:-}" ] || continue
  debfiles+=("$file")
  # name_version_arch.deb -> name=version, or name:arm64=version for a
  # foreign architecture's package.
  [ -s "$DEBS/$file" ] || fetch+=("$(echo "$file" |
    sed -E "s/^([^_]+)_([^_]+)_${ARCH}\\.deb\$/\\1${PKG_ARCH}=\\2/; s/^([^_=]+)_([^_]+)_.*/\\1=\\2/; s/%3a/:/g")")
done <<< "$uris"
if [ ${#fetch[@]} -gt 0 ]; then
  log "downloading ${#fetch[@]} packages"
  download_packages "$DEBS" "${fetch[@]}" || true  # each file is checked below
fi
for f in "${debfiles[@]}"; do
  [ -s "$DEBS/$f" ] || { log "missing package file $f"; exit 1; }
done

# Unpacked user-space packages (everything but the kernels).
STAGE="$CACHE/stage"
rm -rf "$STAGE"
mkdir -p "$STAGE"
for f in "${debfiles[@]}"; do
  case "$f" in linux-image-*) continue ;; esac
  dpkg-deb -x "$DEBS/$f" "$STAGE"
done

# Unpacked kernels, kept between builds.
declare -A KDIR
for flavour in "${KERNEL_FLAVOURS[@]}"; do
  kver=${KVER[$flavour]}
  KDIR[$flavour]="$CACHE/kernel-$kver"
  if [ ! -f "${KDIR[$flavour]}/.unpacked" ]; then
    rm -rf "${KDIR[$flavour]}"
    mkdir -p "${KDIR[$flavour]}"
    kdeb=$(printf '%s\n' "${debfiles[@]}" | grep "^linux-image-${kver}_")
    log "unpacking $kdeb"
    dpkg-deb -x "$DEBS/$kdeb" "${KDIR[$flavour]}"
    depmod -b "${KDIR[$flavour]}" "$kver"
    touch "${KDIR[$flavour]}/.unpacked"
  fi
done

# --- root file system ------------------------------------------------------
ROOT="$CACHE/root"
rm -rf "$ROOT"
mkdir -p "$ROOT"/{usr/bin,usr/sbin,usr/lib/$TRIPLET,etc,proc,sys,dev,tmp,run,root,var,tonewell/config}
ln -s usr/bin "$ROOT/bin"
ln -s usr/sbin "$ROOT/sbin"
ln -s usr/lib "$ROOT/lib"
if [ "$ARCH" = amd64 ]; then
  mkdir -p "$ROOT/usr/lib64"
  ln -s usr/lib64 "$ROOT/lib64"
fi
ln -s ../run "$ROOT/var/run"
chmod 1777 "$ROOT/tmp"
mknod -m 600 "$ROOT/dev/console" c 5 1
mknod -m 666 "$ROOT/dev/null" c 1 3

# busybox first, real programs over it where they exist.
install -m 755 "$(stage_file /bin/busybox)" "$ROOT/usr/bin/busybox"
install -m 755 "$BIN" "$ROOT/usr/sbin/tonewell"
programs=("$ROOT/usr/sbin/tonewell")
for prog in "${PROGRAMS[@]}"; do
  path=
  for dir in usr/sbin usr/bin sbin bin; do
    stage_file "/$dir/$prog" >/dev/null && { path="/$dir/$prog"; break; }
  done
  [ -n "$path" ] || { log "$prog not found in the unpacked packages"; exit 1; }
  install -m 755 "$(stage_file "$path")" "$(image_path "$path")"
  programs+=("$(image_path "$path")")
done
# A set-user-id root program, run as the player account by the checks: util-linux's
# setpriv, which reports the ids and capabilities it runs with.
install -D -m 4755 "$(stage_file /usr/bin/setpriv)" "$ROOT/usr/libexec/appliance/setuid-setpriv"
programs+=("$ROOT/usr/libexec/appliance/setuid-setpriv")
copy_needed_libraries "${programs[@]}"
applets=$(busybox_applets "$ROOT/usr/bin/busybox")
for applet in sh init mount modprobe udhcpc poweroff uevent chgrp su; do
  grep -qx "$applet" <<< "$applets" || { log "busybox applet $applet not found in its table"; exit 1; }
done
for applet in $applets; do
  name=${applet##*/}
  [ -e "$ROOT/usr/bin/$name" ] || [ -e "$ROOT/usr/sbin/$name" ] || ln -s busybox "$ROOT/usr/bin/$name"
done
ln -s bin/busybox "$ROOT/init"

# ALSA's configuration, which squeezelite needs to open hw: devices.
mkdir -p "$ROOT/usr/share"
cp -a "$STAGE/usr/share/alsa" "$ROOT/usr/share/alsa"

# Kernel modules of both kernels and their dependencies; the guest loads the
# list in order and modprobe picks the running kernel's.
printf '%s\n' "${MODULES[@]}" > "$ROOT/etc/appliance-modules"
for flavour in "${KERNEL_FLAVOURS[@]}"; do
  kdir=${KDIR[$flavour]} kver=${KVER[$flavour]}
  copy_kernel_modules "$kdir" "$kver" "${MODULES[@]}"
  for f in modules.order modules.builtin modules.builtin.modinfo; do
    [ -f "$kdir/lib/modules/$kver/$f" ] && cp "$kdir/lib/modules/$kver/$f" "$ROOT/usr/lib/modules/$kver/"
  done
  depmod -b "$ROOT" "$kver"
done

# Guest configuration and scripts. init's table names the amd64 machine's
# serial console; the other machines' is put in its place.
cp -a "$GUEST/." "$ROOT/"
sed -i "s/^ttyS0::/$CONSOLE::/" "$ROOT/etc/inittab"
# The player's account as the package's `adduser --system --ingroup audio`
# makes it: a system id, no home, no login shell, group audio.
cat > "$ROOT/etc/passwd" <<'EOF'
root:x:0:0:root:/root:/bin/sh
squeezelite:x:100:29::/nonexistent:/bin/false
EOF
cat > "$ROOT/etc/group" <<'EOF'
root:x:0:
audio:x:29:
EOF
cat > "$ROOT/etc/shadow" <<'EOF'
root:*:19000:0:99999:7:::
squeezelite:!:19000::::::
EOF
chmod 600 "$ROOT/etc/shadow"
echo tonewell > "$ROOT/etc/hostname"
: > "$ROOT/etc/resolv.conf"

# --- provenance ----------------------------------------------------------------
# Each regular file of the image must equal the file it came from: an
# unpacked package's (links followed inside the unpacked tree), a kernel
# package's module, the guest folder's, or the tonewell binary. Only the
# files written above are exempt.
written='^(etc/(passwd|group|shadow|hostname|resolv\.conf|appliance-modules|inittab)|usr/lib/modules/[^/]+/modules\.(dep|alias|symbols|softdep|devname|weakdep|builtin\.alias)(\.bin)?)$'
provenance_errors=0
while IFS= read -r -d '' f; do
  rel=${f#"$ROOT"/}
  [[ "$rel" =~ $written ]] && continue
  origin=
  if [ "$rel" = usr/sbin/tonewell ]; then origin=$BIN
  elif [ "$rel" = usr/libexec/appliance/setuid-setpriv ]; then origin=$(stage_file /usr/bin/setpriv)
  elif [ -f "$GUEST/$rel" ]; then origin="$GUEST/$rel"
  elif [[ "$rel" == usr/lib/modules/* ]]; then
    for flavour in "${KERNEL_FLAVOURS[@]}"; do
      [ -f "${KDIR[$flavour]}/${rel#usr/}" ] && origin="${KDIR[$flavour]}/${rel#usr/}"
    done
  else
    origin=$(stage_file "/$rel") || origin=
  fi
  if [ -z "$origin" ] || ! cmp -s "$f" "$origin"; then
    log "image file /$rel comes from no unpacked package${origin:+ (differs from $origin)}"
    provenance_errors=$((provenance_errors + 1))
  fi
done < <(find "$ROOT" -type f -print0)
[ "$provenance_errors" -eq 0 ] || exit 1

# --- pack ----------------------------------------------------------------------
(cd "$ROOT" && find . -print0 | LC_ALL=C sort -z |
  cpio --null -o -H newc --owner=0:0 --quiet) > "$OUT/initramfs.cpio.tmp"
mv "$OUT/initramfs.cpio.tmp" "$OUT/initramfs.cpio"
for flavour in "${KERNEL_FLAVOURS[@]}"; do
  cp "${KDIR[$flavour]}/boot/vmlinuz-${KVER[$flavour]}" "$OUT/vmlinuz${KERNEL_SUFFIX[$flavour]}"
  echo "${KVER[$flavour]}" > "$OUT/kernel-version${KERNEL_SUFFIX[$flavour]}"
done
if [ -n "$BOARD_DTB" ]; then
  cp "${KDIR[standard]}/usr/lib/linux-image-${KVER[standard]}/$BOARD_DTB" "$OUT/"
fi
echo "$ARCH" > "$OUT/arch"
rm -rf "$STAGE" "$ROOT"

echo "$key" > "$OUT/image.key"
log "done: $OUT/vmlinuz, vmlinuz-rt, initramfs.cpio ($(du -h "$OUT/initramfs.cpio" | cut -f1)); kernels ${KVER[standard]} and ${KVER[rt]}"
