#!/usr/bin/env bash
# Builds the appliance image: a Debian kernel and an initramfs holding
# busybox, net-tools, procps, util-linux's taskset/chrt, Debian's squeezelite
# with its libraries, the kernel modules the virtual machine needs and the
# given tonewell binary at /usr/sbin/tonewell.
#
#   build-image.sh [--arch amd64|arm64] OUT_DIR TONEWELL_BINARY
#
# --arch names the machine (default amd64); the binary must be built for it.
# Results in OUT_DIR: vmlinuz, initramfs.cpio, kernel-version and arch (which
# boot-vm.sh reads). Downloads and unpacked packages are kept under
# OUT_DIR/cache. The image is rebuilt only when one of its inputs changed
# (this script, the guest files, the tonewell binary, the package versions,
# the host files copied in); otherwise the run ends at once.
#
# amd64: host packages installed when missing: qemu-system-x86 cpio kmod
# e2fsprogs procps net-tools util-linux. The kernel, busybox-static,
# squeezelite and the libraries squeezelite needs are downloaded and unpacked
# under OUT_DIR, never installed on the host; the programs of net-tools,
# procps and util-linux are copied from the host with their libraries.
#
# arm64: host packages installed when missing: qemu-system-arm cpio kmod
# e2fsprogs binutils. dpkg is told of the arm64 architecture so that apt can
# download its packages. Everything in the image, net-tools, procps and
# util-linux included, comes from arm64 packages unpacked under OUT_DIR;
# nothing of arm64 is installed or run on the host: libraries are found
# through the programs' NEEDED entries (readelf), as the dynamic loader would.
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
# the ELF header (62 x86-64, 183 AArch64).
case "$ARCH" in
  amd64)
    TRIPLET=x86_64-linux-gnu ELF_MACHINE=62 PKG_ARCH=
    HOST_PACKAGES=(qemu-system-x86 cpio kmod e2fsprogs procps net-tools util-linux)
    # Drivers of the virtual machine: settings disk, network card, USB host
    # controllers and the dummy sound card; dependencies come along.
    MODULES=(virtio_pci virtio_blk crc32c_generic ext4 e1000 xhci_pci ehci_pci snd_dummy)
    CONSOLE=ttyS0
    ;;
  arm64)
    TRIPLET=aarch64-linux-gnu ELF_MACHINE=183 PKG_ARCH=:arm64
    HOST_PACKAGES=(qemu-system-arm cpio kmod e2fsprogs binutils)
    # The same for qemu's virt machine, whose network card is virtio's.
    # Debian's arm64 kernel has no snd-dummy: the loopback card stands in.
    MODULES=(virtio_pci virtio_blk crc32c_generic ext4 virtio_net xhci_pci ehci_pci snd_aloop)
    CONSOLE=ttyAMA0
    ;;
  *) usage ;;
esac
machine=$(od -An -tu2 -j18 -N2 "$BIN" | tr -d ' ')
[ "$machine" = "$ELF_MACHINE" ] ||
  { echo "build-image: $BIN is not an $ARCH program (ELF machine ${machine:-unknown})" >&2; exit 2; }

export DEBIAN_FRONTEND=noninteractive LC_ALL=C
CACHE="$OUT/cache"
mkdir -p "$OUT" "$CACHE"

log() { echo "build-image: $*" >&2; }

# --- host tools ------------------------------------------------------------
APT_UPDATED=
apt_update_once() {
  if [ -z "$APT_UPDATED" ]; then
    log "apt-get update"
    apt-get update -qq >&2
    APT_UPDATED=1
  fi
}
apt_lists_present() { compgen -G "/var/lib/apt/lists/*binary-${ARCH}_Packages*" >/dev/null; }
# apt fetches another architecture's packages only once dpkg knows of it.
if [ "$ARCH" != "$(dpkg --print-architecture)" ] &&
   ! dpkg --print-foreign-architectures | grep -qx "$ARCH"; then
  log "adding the $ARCH architecture to dpkg (for downloads)"
  dpkg --add-architecture "$ARCH"
  apt_update_once
fi
apt_lists_present || apt_update_once

missing=()
for p in "${HOST_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  log "installing ${missing[*]}"
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2 ||
    { apt_update_once; apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2; }
fi

# --- what goes into the image ------------------------------------------------
kernel_package() {
  apt-cache depends "linux-image-${ARCH}${PKG_ARCH}" 2>/dev/null |
    awk '/Depends: linux-image-[0-9]/ {print $2; exit}'
}
candidates() { # "name=version" for each package, "name=(none)" when unknown
  apt-cache policy "$@" 2>/dev/null |
    awk '/^[^ ]/ {sub(":$", "", $1); pkg = $1} /Candidate:/ {print pkg "=" $2}'
}
resolve_packages() {
  KPKG=$(kernel_package)
  if [ "$ARCH" = amd64 ]; then
    PROGRAM_PACKAGES=(squeezelite busybox-static)
  else
    PROGRAM_PACKAGES=(squeezelite busybox-static net-tools procps util-linux)
    PROGRAM_PACKAGES=("${PROGRAM_PACKAGES[@]/%/$PKG_ARCH}")
  fi
  FIXED_PACKAGES=("${PROGRAM_PACKAGES[@]}" libasound2-data ${KPKG:+"$KPKG"})
  versions=$(candidates "${FIXED_PACKAGES[@]}" | tr '\n' ' ')
  [ -n "$KPKG" ] && [ "$(wc -w <<< "$versions")" -eq ${#FIXED_PACKAGES[@]} ] &&
    [[ "$versions" != *"(none)"* ]]
}
if ! resolve_packages; then
  apt_update_once
  resolve_packages || { log "cannot resolve packages: ${versions:-none} (kernel: ${KPKG:-none})"; exit 1; }
fi
KPKG_NAME=${KPKG%%:*}
KVER=${KPKG_NAME#linux-image-}
# Programs of net-tools, procps and util-linux copied in with their
# libraries: the host's on amd64, the unpacked packages' on arm64.
HOST_PROGRAMS=(ifconfig route pgrep pkill taskset chrt)

# The key covers everything the image is made of. Host files copied in last
# time are covered through their size and modification time.
manifest="$OUT/host-files.txt"
compute_key() {
  {
    echo "arch: $ARCH"
    echo "modules: ${MODULES[*]}"
    echo "programs: ${HOST_PROGRAMS[*]}"
    echo "packages: $versions"
    sha256sum "$HERE/build-image.sh" "$BIN"
    (cd "$GUEST" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
    (cd "$GUEST" && find . -printf '%p %m\n' | sort)
    if [ -s "$manifest" ]; then
      tr '\n' '\0' < "$manifest" | xargs -0 stat -L -c '%n %s %Y' 2>&1 || true
    fi
  } | sha256sum | cut -d' ' -f1
}
key=$(compute_key)

if [ -f "$OUT/image.key" ] && [ "$(cat "$OUT/image.key")" = "$key" ] &&
   [ -f "$OUT/vmlinuz" ] && [ -f "$OUT/initramfs.cpio" ]; then
  log "image up to date ($OUT, kernel $(cat "$OUT/kernel-version"))"
  exit 0
fi
log "building image in $OUT (kernel $KVER)"
rm -f "$OUT/image.key"

# --- packages ----------------------------------------------------------------
if [ "$ARCH" = amd64 ]; then
  # squeezelite's libraries: every library package in its dependency closure
  # that the host does not already have (the host's own are copied from it).
  # Once dpkg knows of arm64, the closure also names arm64 packages
  # ("name:arm64"): they are left out.
  closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances --no-pre-depends squeezelite |
    grep -v '^ ' | grep -v '^<' | grep -v ':' | sort -u |
    grep -E '^lib|-libs$|^ocl-icd-libopencl1$' || true)
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' 2>/dev/null | awk '$4 == "installed" {print $1}' | sed 's/:.*//' | sort -u)
  LIB_PACKAGES=$(comm -23 <(echo "$closure") <(echo "$installed") | grep -v '^$' || true)
else
  # Every library package in the programs' dependency closure, pre-depends
  # included (util-linux pre-depends on its libraries). Only what the
  # programs' NEEDED entries name goes into the image.
  LIB_PACKAGES=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances "${PROGRAM_PACKAGES[@]}" |
    grep -v '^ ' | grep -v '^<' | sort -u |
    grep -E "^(lib[^:]*|[^:]*-libs|ocl-icd-libopencl1|zlib1g)${PKG_ARCH}\$" || true)
fi

DEBS="$CACHE/debs"
mkdir -p "$DEBS"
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
  (cd "$DEBS" && apt-get download -qq "${fetch[@]}" 2>&1 | grep -v '^W: Download is performed unsandboxed' >&2 || true)
fi
for f in "${debfiles[@]}"; do
  [ -s "$DEBS/$f" ] || { log "missing package file $f"; exit 1; }
done

# Unpacked user-space packages (everything but the kernel).
STAGE="$CACHE/stage"
rm -rf "$STAGE"
mkdir -p "$STAGE"
for f in "${debfiles[@]}"; do
  case "$f" in linux-image-*) continue ;; esac
  dpkg-deb -x "$DEBS/$f" "$STAGE"
done

# Unpacked kernel, kept between builds.
KDIR="$CACHE/kernel-$KVER"
if [ ! -f "$KDIR/.unpacked" ]; then
  rm -rf "$KDIR"
  mkdir -p "$KDIR"
  kdeb=$(printf '%s\n' "${debfiles[@]}" | grep "^${KPKG_NAME}_")
  log "unpacking $kdeb"
  dpkg-deb -x "$DEBS/$kdeb" "$KDIR"
  depmod -b "$KDIR" "$KVER"
  touch "$KDIR/.unpacked"
fi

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

LIBPATH="$STAGE/usr/lib/x86_64-linux-gnu:$STAGE/lib/x86_64-linux-gnu"
: > "$manifest.new"
copy_host() { # host file -> same path in the image (under /usr)
  local src=$1 dst
  dst="$ROOT/usr/${src#/usr/}"
  mkdir -p "$(dirname "$dst")"
  cp -L "$src" "$dst"
  echo "$src" >> "$manifest.new"
}
copy_libraries() { # libraries of one program, host's or unpacked
  local prog=$1 line name path
  while IFS= read -r line; do
    case "$line" in
      *"not found"*) log "unresolved library for $prog: $line"; return 1 ;;
      *"=> /"*)
        name=$(echo "$line" | awk '{print $1}')
        path=$(echo "$line" | awk '{print $3}')
        [ -e "$ROOT/usr/lib/x86_64-linux-gnu/$name" ] && continue
        cp -L "$path" "$ROOT/usr/lib/x86_64-linux-gnu/$name"
        case "$path" in "$STAGE"/*) ;; *) echo "$path" >> "$manifest.new" ;; esac
        ;;
      *ld-linux-x86-64*)
        path=$(echo "$line" | awk '{print $1}')
        [ -e "$ROOT/usr/lib64/ld-linux-x86-64.so.2" ] ||
          { cp -L "$path" "$ROOT/usr/lib64/ld-linux-x86-64.so.2"; echo "$path" >> "$manifest.new"; }
        ;;
    esac
  done < <(LD_LIBRARY_PATH="$LIBPATH" ldd "$prog")
}

# Without running anything: a guest path (/lib/... or /usr/lib/...) as a file
# of the image, whose /lib is a link to /usr/lib.
image_path() { local p=${1#/}; echo "$ROOT/usr/${p#usr/}"; }
stage_file() { # guest path -> the unpacked file, under /usr or not
  local p=${1#/}
  p=${p#usr/}
  if [ -e "$STAGE/usr/$p" ]; then echo "$STAGE/usr/$p"
  elif [ -e "$STAGE/$p" ]; then echo "$STAGE/$p"
  else return 1
  fi
}
copy_needed_libraries() { # programs in the image: their loader and libraries, recursively
  local queue=("$@") file dynamic origin soname dir found src dst
  while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    dynamic=$(readelf -dlW "$file")
    origin=$(dirname "/usr/${file#"$ROOT"/usr/}")
    local searched=()
    # RUNPATH first (samba's private libraries use it), then the loader's
    # built-in directories: Debian's ld.so searches the multiarch ones itself.
    for dir in $(sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p' <<< "$dynamic" | tr ':' ' '); do
      searched+=("${dir//\$ORIGIN/$origin}")
    done
    searched+=("/lib/$TRIPLET" "/usr/lib/$TRIPLET" /lib /usr/lib)
    local wanted=()
    mapfile -t wanted < <(sed -n 's/.*Requesting program interpreter: \(.*\)\]$/\1/p' <<< "$dynamic")
    local sonames=()
    mapfile -t sonames < <(sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' <<< "$dynamic")
    for soname in "${sonames[@]}"; do
      found=
      for dir in "${searched[@]}"; do
        if stage_file "$dir/$soname" >/dev/null; then found="$dir/$soname"; break; fi
      done
      [ -n "$found" ] || { log "unresolved library $soname needed by ${file#"$ROOT"}"; return 1; }
      wanted+=("$found")
    done
    for found in "${wanted[@]}"; do
      dst=$(image_path "$found")
      [ -e "$dst" ] && continue
      src=$(stage_file "$found") || { log "no $found in the unpacked packages"; return 1; }
      mkdir -p "$(dirname "$dst")"
      cp -L "$src" "$dst"
      queue+=("$dst")
    done
  done
}
# busybox keeps its applet names in one sorted table of NUL-ended strings
# that begins with "[" and "[[": read there, as the binary cannot run here.
busybox_applets() {
  tr '\0' '\n' < "$1" |
    awk 'prev == "[" && $0 == "[[" && !seen {print "["; on = seen = 1}
         on && $0 == "" {on = 0}
         on {print}
         {prev = $0}'
}

# busybox first, real programs over it where they exist.
install -m 755 "$STAGE/bin/busybox" "$ROOT/usr/bin/busybox"
install -m 755 "$BIN" "$ROOT/usr/sbin/tonewell"
install -m 755 "$STAGE/usr/bin/squeezelite" "$ROOT/usr/bin/squeezelite"
programs=("$ROOT/usr/sbin/tonewell" "$ROOT/usr/bin/squeezelite")
if [ "$ARCH" = amd64 ]; then
  for prog in "${HOST_PROGRAMS[@]}"; do
    path=$(command -v "$prog") || { log "host program $prog not found"; exit 1; }
    copy_host "$path"
    programs+=("$ROOT/usr/${path#/usr/}")
  done
  for prog in "${programs[@]}"; do
    copy_libraries "$prog"
  done
  applets=$("$ROOT/usr/bin/busybox" --list-full)
else
  for prog in "${HOST_PROGRAMS[@]}"; do
    path=
    for dir in usr/sbin usr/bin sbin bin; do
      [ -f "$STAGE/$dir/$prog" ] && { path="/$dir/$prog"; break; }
    done
    [ -n "$path" ] || { log "$prog not found in the unpacked packages"; exit 1; }
    install -m 755 "$(stage_file "$path")" "$(image_path "$path")"
    programs+=("$(image_path "$path")")
  done
  copy_needed_libraries "${programs[@]}"
  applets=$(busybox_applets "$ROOT/usr/bin/busybox")
  for applet in sh init mount modprobe udhcpc poweroff; do
    grep -qx "$applet" <<< "$applets" || { log "busybox applet $applet not found in its table"; exit 1; }
  done
fi
for applet in $applets; do
  name=${applet##*/}
  [ -e "$ROOT/usr/bin/$name" ] || [ -e "$ROOT/usr/sbin/$name" ] || ln -s busybox "$ROOT/usr/bin/$name"
done
ln -s bin/busybox "$ROOT/init"

# ALSA's configuration, which squeezelite needs to open hw: devices.
mkdir -p "$ROOT/usr/share"
cp -a "$STAGE/usr/share/alsa" "$ROOT/usr/share/alsa"

# Kernel modules and their dependencies, in load order.
: > "$ROOT/etc/appliance-modules"
for m in "${MODULES[@]}"; do
  modprobe -d "$KDIR" -S "$KVER" --show-depends "$m" |
    while read -r kind path _; do
      [ "$kind" = insmod ] || continue
      rel=${path#"$KDIR"/}
      rel=${rel#usr/}
      mkdir -p "$ROOT/usr/$(dirname "$rel")"
      cp "$path" "$ROOT/usr/$rel"
    done
  echo "$m" >> "$ROOT/etc/appliance-modules"
done
for f in modules.order modules.builtin modules.builtin.modinfo; do
  [ -f "$KDIR/lib/modules/$KVER/$f" ] && cp "$KDIR/lib/modules/$KVER/$f" "$ROOT/usr/lib/modules/$KVER/"
done
depmod -b "$ROOT" "$KVER"

# Guest configuration and scripts. init's table names the amd64 machine's
# serial console; the other machines' is put in its place.
cp -a "$GUEST/." "$ROOT/"
sed -i "s/^ttyS0::/$CONSOLE::/" "$ROOT/etc/inittab"
cat > "$ROOT/etc/passwd" <<'EOF'
root:x:0:0:root:/root:/bin/sh
EOF
cat > "$ROOT/etc/group" <<'EOF'
root:x:0:
audio:x:29:
EOF
echo tonewell > "$ROOT/etc/hostname"
: > "$ROOT/etc/resolv.conf"
# The host's ldconfig reads only its own architecture's libraries; arm64's
# loader finds them in its built-in multiarch directories without a cache.
if [ "$ARCH" = amd64 ]; then
  echo /usr/lib/x86_64-linux-gnu > "$ROOT/etc/ld.so.conf"
  ldconfig -r "$ROOT"
fi

# --- pack ----------------------------------------------------------------------
(cd "$ROOT" && find . -print0 | LC_ALL=C sort -z |
  cpio --null -o -H newc --owner=0:0 --quiet) > "$OUT/initramfs.cpio.tmp"
mv "$OUT/initramfs.cpio.tmp" "$OUT/initramfs.cpio"
cp "$KDIR/boot/vmlinuz-$KVER" "$OUT/vmlinuz"
echo "$KVER" > "$OUT/kernel-version"
echo "$ARCH" > "$OUT/arch"
sort -u "$manifest.new" > "$manifest"
rm -f "$manifest.new"
rm -rf "$STAGE" "$ROOT"

# The key is taken again now that the manifest of host files exists.
key=$(compute_key)
echo "$key" > "$OUT/image.key"
log "done: $OUT/vmlinuz $OUT/initramfs.cpio ($(du -h "$OUT/initramfs.cpio" | cut -f1)), kernel $KVER"
