#!/usr/bin/env bash
# The 32-bit Windows test programs' world: a Debian root filesystem of its own
# in <build>/root32 with 32-bit Wine, Xvfb and Mesa, made once and kept, and
# wine-session.sh run inside it:
#   root32.sh start <build>   makes the root filesystem if it is not there yet
#                             (about 1.5 GB, a minute or two), then starts the
#                             session (X display, wineserver) in it
#   root32.sh stop <build>
#   root32.sh run <build> <program> [arguments...]
# 32-bit Wine is never installed on the machine itself: where the machine
# cannot run 32-bit x86 code, it would make Wine choose a loader that cannot
# start, and the x86-64 Windows tests would break.
#
# Where the kernel runs 32-bit x86 programs (checked by running a tiny static
# one), Wine runs in a chroot of the root filesystem, inside a private mount
# namespace that shows the source and build folders at their own paths.
# Elsewhere the tests are skipped (exit status 77), with a line saying why.
set -euo pipefail

command=$1
build=$(cd "$2" && pwd)
shift 2
top=$(cd "$(dirname "$0")/../.." && pwd)
root=$build/root32
skipped=77

say() { echo "root32: $*" >&2; }

runs_32bit_code() {
  local probe=$build/root32-probe
  if [ ! -x "$probe" ]; then
    printf 'int main(void) { return 0; }\n' | gcc -m32 -static -x c -o "$probe" - 2>/dev/null || return 1
  fi
  "$probe" 2>/dev/null
}

# in_root <command> [arguments...]: the command inside the root filesystem.
in_root() {
  unshare --mount --propagation private "$BASH" -c '
    set -e
    root=$1 top=$2 build=$3
    shift 3
    for shared in "$top" "$build"; do
      mkdir -p "$root$shared"
      mount --bind "$shared" "$root$shared"
    done
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    exec chroot "$root" env HOME=/root TMPDIR=/tmp SUITE_WINE_ARCH=win32 "$@"' \
    in_root "$root" "$top" "$build" "$@"
}

make_root() {
  [ -e "$root/.suite-ready" ] && return 0
  say "making the 32-bit root filesystem in $root (once)"
  local log=$build/root32.log source
  source=$("$top/tools/debian-archive.sh")
  rm -rf "$root"
  if ! debootstrap --variant=minbase --arch=amd64 "${source#* }" "$root" "${source% *}" >"$log" 2>&1 ||
     ! cp /etc/resolv.conf "$root/etc/resolv.conf" ||
     ! in_root "$BASH" -c 'dpkg --add-architecture i386 && apt-get -qq update &&
         DEBIAN_FRONTEND=noninteractive apt-get -y -qq --no-install-recommends install \
           wine32:i386 libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386 xvfb fonts-liberation2 && apt-get clean' >>"$log" 2>&1; then
    tail -n 20 "$log" >&2
    say "making the root filesystem failed; $log has the whole story"
    exit 1
  fi
  touch "$root/.suite-ready"
}

if ! runs_32bit_code; then
  [ "$command" = start ] && say "this machine does not run 32-bit x86 code: the 32-bit Windows tests are skipped"
  exit $skipped
fi

case $command in
  start)
    say "this machine runs 32-bit x86 code: 32-bit Wine runs natively, in a chroot of $root"
    make_root
    in_root "$top/tests/windows/wine-session.sh" start "$build"
    ;;
  stop | run)
    [ -e "$root/.suite-ready" ] || { say "no root filesystem; run 'start' first"; exit 1; }
    in_root "$top/tests/windows/wine-session.sh" "$command" "$build" "$@"
    ;;
  *)
    echo "usage: root32.sh start|stop|run <build> [program arguments...]" >&2
    exit 2
    ;;
esac
