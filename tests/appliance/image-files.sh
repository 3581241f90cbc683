# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# What build-image.sh copies into the image, to be sourced by it:
#
#   image_path GUEST_PATH              the path of a guest file in the image's tree
#   stage_file GUEST_PATH              the unpacked packages' regular file the guest
#                                      path names, links followed inside that tree
#   copy_needed_libraries PROGRAM...   the programs' loader and libraries, recursively
#   busybox_applets BUSYBOX            the applet names in a busybox binary
#   copy_kernel_modules KDIR KVER MODULE...
#                                      the modules and their dependencies from an
#                                      unpacked kernel
#
# They read STAGE (the unpacked packages), ROOT (the image's tree, its /bin,
# /sbin and /lib links to their /usr folders), TRIPLET (the multiarch name)
# and call log.

# Guest paths and the unpacked tree. The image's /bin, /sbin and /lib are
# links to their /usr folders; the packages still put files in either.
image_path() { local p=${1#/}; echo "$ROOT/usr/${p#usr/}"; }
stage_file() { # guest path -> the unpacked regular file, links followed inside the unpacked tree
  local p=${1#/} file target hops=0
  while [ $hops -lt 40 ]; do
    p=${p#usr/}
    if [ -L "$STAGE/usr/$p" ] || [ -e "$STAGE/usr/$p" ]; then file="$STAGE/usr/$p"
    elif [ -L "$STAGE/$p" ] || [ -e "$STAGE/$p" ]; then file="$STAGE/$p"
    else return 1
    fi
    if [ ! -L "$file" ]; then
      [ -f "$file" ] || return 1
      echo "$file"
      return 0
    fi
    # A link's target is a guest path: an absolute one must not lead to the
    # host's file of that name.
    target=$(readlink "$file")
    case "$target" in
      /*) p=$target ;;
      *) p=$(dirname "/${file#"$STAGE"/}")/$target ;;
    esac
    p=$(realpath -m -s "$p")
    p=${p#/}
    hops=$((hops + 1))
  done
  return 1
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
      cp "$src" "$dst"
      queue+=("$dst")
    done
  done
}
# busybox keeps its applet names in one sorted table of NUL-ended strings
# that begins with "[" and "[[": read there, as the binary may not run here.
busybox_applets() {
  tr '\0' '\n' < "$1" |
    awk 'prev == "[" && $0 == "[[" && !seen {print "["; on = seen = 1}
         on && $0 == "" {on = 0}
         on {print}
         {prev = $0}'
}

# The kernel's modules and their dependencies, as modprobe of the unpacked
# kernel KDIR (version KVER) would load them, at their place in the image.
copy_kernel_modules() {
  local kdir=$1 kver=$2 m kind path rel
  shift 2
  for m in "$@"; do
    modprobe -d "$kdir" -S "$kver" --show-depends "$m" |
      while read -r kind path _; do
        [ "$kind" = insmod ] || continue
        rel=${path#"$kdir"/}
        rel=${rel#usr/}
        mkdir -p "$ROOT/usr/$(dirname "$rel")"
        cp "$path" "$ROOT/usr/$rel"
      done
  done
}
