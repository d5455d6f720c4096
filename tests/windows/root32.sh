#!/usr/bin/env bash
# The 32-bit Windows test programs' world: a Debian root filesystem of its own
# in <build>/root32 with 32-bit Wine, Xvfb and Mesa, made once and kept, and
# wine-session.sh run inside it:
#   root32.sh start <build>   makes the root filesystem if it is not there yet
#                             (about 1.4 GB, a minute or two), then starts the
#                             session (X display, wineserver) in it
#   root32.sh stop <build>
#   root32.sh run <build> <program> [arguments...]
#   root32.sh path <build>    says which of the two ways below this machine takes
# 32-bit Wine is never installed on the machine itself: where the machine
# cannot run 32-bit x86 code, it would make Wine choose a loader that cannot
# start, and the x86-64 Windows tests would break.
#
# Where the kernel runs 32-bit x86 programs (checked by running a tiny static
# one), Wine runs natively in a chroot of the root filesystem, inside a private
# mount namespace that shows the source and build folders at their own paths.
# Elsewhere, or where SUITE_ROOT32_EMULATE=1 asks for it (so that both ways
# stay tested), the root filesystem boots as a whole machine under QEMU's
# software emulation (Debian's kernel, installed in it when first needed; the
# root, the source and the build folders shared over 9p): 'start' boots it and
# leaves it running, an agent inside runs each command it finds in
# <build>/root32-vm/, and 'stop' powers it off. Without QEMU the tests are
# skipped (exit status 77) with a line saying why. 'start' says which way it
# takes, and why.
set -euo pipefail

command=$1
build=$(cd "$2" && pwd)
shift 2
top=$(cd "$(dirname "$0")/../.." && pwd)
root=$build/root32
vm=$build/root32-vm
skipped=77

say() { echo "root32: $*" >&2; }

runs_32bit_code() {
  local probe=$build/root32-probe
  if [ ! -x "$probe" ]; then
    printf 'int main(void) { return 0; }\n' | gcc -m32 -static -x c -o "$probe" - 2>/dev/null || return 1
  fi
  "$probe" 2>/dev/null
}

# in_root <command> [arguments...]: the command inside the root filesystem,
# through chroot (which needs no 32-bit support for the x86-64 tools that
# build and maintain the root filesystem).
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

# install_in_root <stamp> <packages...>: once per root filesystem.
install_in_root() {
  local stamp=$root/.suite-$1
  shift
  [ -e "$stamp" ] && return 0
  in_root "$BASH" -c 'DEBIAN_FRONTEND=noninteractive apt-get -y -qq --no-install-recommends install "$@" &&
    apt-get clean' install "$@" >>"$build/root32.log" 2>&1 || {
    tail -n 20 "$build/root32.log" >&2
    say "installing $* in the root filesystem failed; $build/root32.log has the whole story"
    exit 1
  }
  touch "$stamp"
}

make_root() {
  if [ ! -e "$root/.suite-ready" ]; then
    say "making the 32-bit root filesystem in $root (once)"
    local log=$build/root32.log source
    source=$("$top/tools/debian-archive.sh")
    rm -rf "$root"
    if ! debootstrap --variant=minbase --arch=amd64 "${source#* }" "$root" "${source% *}" >"$log" 2>&1 ||
       ! cp /etc/resolv.conf "$root/etc/resolv.conf" ||
       ! in_root "$BASH" -c 'dpkg --add-architecture i386 && apt-get -qq update' >>"$log" 2>&1; then
      tail -n 20 "$log" >&2
      say "making the root filesystem failed; $log has the whole story"
      exit 1
    fi
    touch "$root/.suite-ready"
  fi
  install_in_root wine wine32:i386 libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386 xvfb fonts-liberation2
}

# --- natively: a chroot -----------------------------------------------------

native() {
  case $command in
    start)
      make_root
      in_root "$top/tests/windows/wine-session.sh" start "$build"
      ;;
    stop | run)
      in_root "$top/tests/windows/wine-session.sh" "$command" "$build" "$@"
      ;;
  esac
}

# --- emulated: a whole machine under QEMU -------------------------------------

vm_running() { [ -s "$vm/qemu.pid" ] && kill -0 "$(cat "$vm/qemu.pid")" 2>/dev/null; }

# The agent, the guest's first process: mounts what the tests need, then runs
# every request <n>.cmd that appears in the request folder, writing its output
# to <n>.out and then its exit status to <n>.rc. A request "poweroff" ends it.
write_agent() {
  cat >"$root/suite-agent" <<'AGENT'
#!/bin/sh
mount -t proc proc /proc
mount -t sysfs sys /sys 2>/dev/null
mount -t devtmpfs dev /dev 2>/dev/null
mkdir -p /dev/shm /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /tmp
options=trans=virtio,version=9p2000.L,msize=262144,cache=loose
mkdir -p "$SUITE_TOP" "$SUITE_BUILD"
mount -t 9p -o $options suitetop "$SUITE_TOP"
[ -d "$SUITE_BUILD/root32-vm" ] || mount -t 9p -o $options suitebuild "$SUITE_BUILD"
requests=$SUITE_BUILD/root32-vm/requests
echo "suite-agent: ready" >/dev/console
touch "$requests/ready"
while :; do
  for request in "$requests"/*.cmd; do
    [ -e "$request" ] || continue
    n=${request%.cmd}
    if [ "$(cat "$request")" = poweroff ]; then
      rm -f "$request"
      sync
      echo o >/proc/sysrq-trigger
      sleep 60
    fi
    env HOME=/root TMPDIR=/tmp SUITE_WINE_ARCH=win32 /bin/bash "$request" >"$n.out" 2>&1 </dev/null
    echo $? >"$n.rc.part"
    # The shares cache pages here (Wine needs whole reads of its images):
    # what the command wrote reaches the host before its status does.
    sync
    mv "$n.rc.part" "$n.rc"
    rm -f "$request"
  done
  sleep 0.2
done
AGENT
  chmod +x "$root/suite-agent"
}

boot_vm() {
  vm_running && return 0
  make_root
  # The kernel finds its root over 9p through these modules in its initramfs.
  if [ ! -e "$root/.suite-kernel" ]; then
    mkdir -p "$root/etc/initramfs-tools"
    printf '9p\n9pnet\n9pnet_virtio\nvirtio_pci\n' >>"$root/etc/initramfs-tools/modules"
  fi
  install_in_root kernel linux-image-amd64 initramfs-tools
  write_agent
  rm -rf "$vm" && mkdir -p "$vm/requests"
  local kernel initrd
  kernel=$(ls "$root"/boot/vmlinuz-* | tail -n 1)
  initrd=$(ls "$root"/boot/initrd.img-* | tail -n 1)
  local shares=(
    -fsdev "local,id=root,path=$root,security_model=passthrough" -device virtio-9p-pci,fsdev=root,mount_tag=suiteroot
    -fsdev "local,id=top,path=$top,security_model=passthrough" -device virtio-9p-pci,fsdev=top,mount_tag=suitetop
  )
  case $build/ in
    "$top"/*) ;;
    *) shares+=(-fsdev "local,id=build,path=$build,security_model=passthrough"
                -device virtio-9p-pci,fsdev=build,mount_tag=suitebuild) ;;
  esac
  # -cpu max without SMAP: with it, QEMU's emulation faults on Wine's return
  # from its signal handlers and every Wine process dies.
  qemu-system-x86_64 -cpu max,-smap -smp 2 -m 3072 -nographic -no-reboot \
    -kernel "$kernel" -initrd "$initrd" "${shares[@]}" \
    -append "root=suiteroot rootfstype=9p rootflags=trans=virtio,version=9p2000.L,msize=262144 rw console=ttyS0 panic=-1 quiet init=/suite-agent SUITE_TOP=$top SUITE_BUILD=$build" \
    </dev/null >"$vm/console.log" 2>&1 &
  echo $! >"$vm/qemu.pid"
  local booting=$SECONDS
  for _ in $(seq 600); do
    [ -e "$vm/requests/ready" ] && { say "the emulated machine is up after $((SECONDS - booting)) s"; return 0; }
    vm_running || break
    sleep 0.5
  done
  tail -n 30 "$vm/console.log" >&2
  say "the emulated machine did not come up; $vm/console.log has its console"
  exit 1
}

# vm_run <command> [arguments...]: the command inside the emulated machine;
# its output and exit status are the command's.
vm_run() {
  vm_running || { say "the emulated machine is not running; run 'start' first"; exit 1; }
  local n request
  n=$(date +%s%N)-$$
  request=$vm/requests/$n
  printf '%q ' "$@" >"$request.tmp" && mv "$request.tmp" "$request.cmd"
  while [ ! -e "$request.rc" ]; do
    vm_running || { say "the emulated machine stopped"; exit 1; }
    sleep 0.2
  done
  cat "$request.out"
  local status
  status=$(cat "$request.rc")
  rm -f "$request.out" "$request.rc"
  [[ $status =~ ^[0-9]+$ ]] || { say "the emulated machine gave no exit status"; return 1; }
  return "$status"
}

emulated() {
  # Without QEMU every step is skipped, the test programs too.
  command -v qemu-system-x86_64 >/dev/null || exit $skipped
  case $command in
    start)
      boot_vm
      vm_run "$top/tests/windows/wine-session.sh" start "$build"
      ;;
    run)
      vm_run "$top/tests/windows/wine-session.sh" run "$build" "$@"
      ;;
    stop)
      vm_running || exit 0
      vm_run "$top/tests/windows/wine-session.sh" stop "$build" || true
      echo poweroff >"$vm/requests/poweroff.cmd"
      for _ in $(seq 120); do vm_running || break; sleep 0.5; done
      vm_running && kill "$(cat "$vm/qemu.pid")"
      rm -f "$vm/qemu.pid"
      ;;
  esac
}

case $command in
  start | stop | run | path) ;;
  *)
    echo "usage: root32.sh start|stop|run|path <build> [program arguments...]" >&2
    exit 2
    ;;
esac
if [ "${SUITE_ROOT32_EMULATE:-0}" = 1 ]; then
  way=emulated
  why="SUITE_ROOT32_EMULATE=1: 32-bit Wine runs in an emulated machine (QEMU, software emulation), whether or not this machine runs 32-bit x86 code"
elif runs_32bit_code; then
  way=native
  why="this machine runs 32-bit x86 code: 32-bit Wine runs natively, in a chroot of $root"
else
  way=emulated
  why="this machine does not run 32-bit x86 code: 32-bit Wine runs in an emulated machine (QEMU, software emulation; minutes instead of seconds)"
fi
if [ $way = emulated ] && ! command -v qemu-system-x86_64 >/dev/null; then
  why="$why; but there is no qemu-system-x86_64 to emulate a machine with, so the tests are skipped"
fi
case $command in
  path) echo "root32: $why"; exit 0 ;;
  start) say "$why" ;;
esac
"$way" "$@"
