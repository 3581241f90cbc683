#!/usr/bin/env bash
# Builds the appliance image: a Debian kernel and an initramfs holding
# busybox, net-tools, procps, util-linux's taskset/chrt, Debian's squeezelite
# with its libraries, the kernel modules the virtual machine needs and the
# given tonewell binary at /usr/sbin/tonewell.
#
#   build-image.sh OUT_DIR TONEWELL_BINARY
#
# Results in OUT_DIR: vmlinuz, initramfs.cpio, kernel-version. Downloads and
# unpacked packages are kept under OUT_DIR/cache. The image is rebuilt only
# when one of its inputs changed (this script, the guest files, the tonewell
# binary, the package versions, the host files copied in); otherwise the run
# ends at once.
#
# Host packages installed when missing: qemu-system-x86 cpio kmod e2fsprogs
# procps net-tools util-linux. The kernel, busybox-static, squeezelite and the
# libraries squeezelite needs are downloaded and unpacked under OUT_DIR, never
# installed on the host.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 OUT_DIR TONEWELL_BINARY" >&2
  exit 2
fi
OUT=$(realpath -m "$1")
BIN=$(realpath "$2")
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
GUEST="$HERE/guest"
[ -x "$BIN" ] || { echo "build-image: $BIN is not an executable" >&2; exit 2; }

export DEBIAN_FRONTEND=noninteractive LC_ALL=C
CACHE="$OUT/cache"
mkdir -p "$OUT" "$CACHE"

log() { echo "build-image: $*" >&2; }

# --- host tools ------------------------------------------------------------
HOST_PACKAGES=(qemu-system-x86 cpio kmod e2fsprogs procps net-tools util-linux)
APT_UPDATED=
apt_update_once() {
  if [ -z "$APT_UPDATED" ]; then
    log "apt-get update"
    apt-get update -qq >&2
    APT_UPDATED=1
  fi
}
apt_lists_present() { compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null; }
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
  apt-cache depends linux-image-amd64 2>/dev/null |
    awk '/Depends: linux-image-[0-9]/ {print $2; exit}'
}
candidates() { # "name=version" for each package, "name=(none)" when unknown
  apt-cache policy "$@" 2>/dev/null |
    awk '/^[^ ]/ {sub(":$", "", $1); pkg = $1} /Candidate:/ {print pkg "=" $2}'
}
resolve_packages() {
  KPKG=$(kernel_package)
  FIXED_PACKAGES=(squeezelite busybox-static libasound2-data ${KPKG:+"$KPKG"})
  versions=$(candidates "${FIXED_PACKAGES[@]}" | tr '\n' ' ')
  [ -n "$KPKG" ] && [ "$(wc -w <<< "$versions")" -eq 4 ] && [[ "$versions" != *"(none)"* ]]
}
if ! resolve_packages; then
  apt_update_once
  resolve_packages || { log "cannot resolve packages: ${versions:-none} (kernel: ${KPKG:-none})"; exit 1; }
fi
KVER=${KPKG#linux-image-}
# Drivers of the virtual machine: settings disk, network card, USB host
# controllers and the dummy sound card; dependencies come along.
MODULES=(virtio_pci virtio_blk crc32c_generic ext4 e1000 xhci_pci ehci_pci snd_dummy)
# Host programs copied in with their libraries.
HOST_PROGRAMS=(ifconfig route pgrep pkill taskset chrt)

# The key covers everything the image is made of. Host files copied in last
# time are covered through their size and modification time.
manifest="$OUT/host-files.txt"
compute_key() {
  {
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
# squeezelite's libraries: every library package in its dependency closure
# that the host does not already have (the host's own are copied from it).
closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
  --no-breaks --no-replaces --no-enhances --no-pre-depends squeezelite |
  grep -v '^ ' | grep -v '^<' | sort -u |
  grep -E '^lib|-libs$|^ocl-icd-libopencl1$' || true)
installed=$(dpkg-query -W -f='${Package} ${Status}\n' 2>/dev/null | awk '$4 == "installed" {print $1}' | sed 's/:.*//' | sort -u)
LIB_PACKAGES=$(comm -23 <(echo "$closure") <(echo "$installed") | grep -v '^$' || true)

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
  [ -s "$DEBS/$file" ] || fetch+=("$(echo "$file" | sed -E 's/^([^_]+)_([^_]+)_.*/\1=\2/; s/%3a/:/g')")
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
  kdeb=$(printf '%s\n' "${debfiles[@]}" | grep "^${KPKG}_")
  log "unpacking $kdeb"
  dpkg-deb -x "$DEBS/$kdeb" "$KDIR"
  depmod -b "$KDIR" "$KVER"
  touch "$KDIR/.unpacked"
fi

# --- root file system ------------------------------------------------------
ROOT="$CACHE/root"
rm -rf "$ROOT"
mkdir -p "$ROOT"/{usr/bin,usr/sbin,usr/lib/x86_64-linux-gnu,usr/lib64,etc,proc,sys,dev,tmp,run,root,var,tonewell/config}
ln -s usr/bin "$ROOT/bin"
ln -s usr/sbin "$ROOT/sbin"
ln -s usr/lib "$ROOT/lib"
ln -s usr/lib64 "$ROOT/lib64"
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

# busybox first, real programs over it where they exist.
install -m 755 "$STAGE/bin/busybox" "$ROOT/usr/bin/busybox"
install -m 755 "$BIN" "$ROOT/usr/sbin/tonewell"
install -m 755 "$STAGE/usr/bin/squeezelite" "$ROOT/usr/bin/squeezelite"
programs=("$ROOT/usr/sbin/tonewell" "$ROOT/usr/bin/squeezelite")
for prog in "${HOST_PROGRAMS[@]}"; do
  path=$(command -v "$prog") || { log "host program $prog not found"; exit 1; }
  copy_host "$path"
  programs+=("$ROOT/usr/${path#/usr/}")
done
for prog in "${programs[@]}"; do
  copy_libraries "$prog"
done
for applet in $("$ROOT/usr/bin/busybox" --list-full); do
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

# Guest configuration and scripts.
cp -a "$GUEST/." "$ROOT/"
cat > "$ROOT/etc/passwd" <<'EOF'
root:x:0:0:root:/root:/bin/sh
EOF
cat > "$ROOT/etc/group" <<'EOF'
root:x:0:
audio:x:29:
EOF
echo tonewell > "$ROOT/etc/hostname"
: > "$ROOT/etc/resolv.conf"
echo /usr/lib/x86_64-linux-gnu > "$ROOT/etc/ld.so.conf"
ldconfig -r "$ROOT"

# --- pack ----------------------------------------------------------------------
(cd "$ROOT" && find . -print0 | LC_ALL=C sort -z |
  cpio --null -o -H newc --owner=0:0 --quiet) > "$OUT/initramfs.cpio.tmp"
mv "$OUT/initramfs.cpio.tmp" "$OUT/initramfs.cpio"
cp "$KDIR/boot/vmlinuz-$KVER" "$OUT/vmlinuz"
echo "$KVER" > "$OUT/kernel-version"
sort -u "$manifest.new" > "$manifest"
rm -f "$manifest.new"
rm -rf "$STAGE" "$ROOT"

# The key is taken again now that the manifest of host files exists.
key=$(compute_key)
echo "$key" > "$OUT/image.key"
log "done: $OUT/vmlinuz $OUT/initramfs.cpio ($(du -h "$OUT/initramfs.cpio" | cut -f1)), kernel $KVER"
