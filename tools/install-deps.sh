#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (Debian 12).
#   tools/install-deps.sh            everything: the tests, the Windows builds, the peers
#   tools/install-deps.sh --plugins  only what `cmake --workflow --preset package`
#                                    needs: suitehost, the plug-ins, the LV2 bundles
#                                    and their Debian package
# Needs root (or sudo). Another apt at work is waited for (up to ten minutes)
# instead of failing at once.
set -euo pipefail

# Building suitehost, the plug-ins and the LV2 bundles, and packaging them.
plugins=(
  cmake ninja-build g++ binutils
  nlohmann-json3-dev libpng-dev
  libegl-dev libgl-dev libopengl-dev libglu1-mesa-dev libglew-dev libegl-mesa0 libgl1-mesa-dri
  pkgconf libsndfile1-dev libsamplerate0-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2
  # suitehost live: desktop windows, input and sound (SDL2, and ALSA for its
  # error handler).
  libsdl2-dev libasound2-dev libx11-dev
  # The LV2 bridge's headers; the package's dependencies (dpkg-shlibdeps).
  lv2-dev dpkg-dev file
)

# Everything else: the tests, the benchmarks, the Windows builds, the peers.
tests=(
  g++-multilib
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libfftw3-dev
  # Sound files made by a writer of its own for the tests (a streamed FLAC
  # without a length in its header, an empty one).
  sox
  # Real recordings (FLAC loops) for the example patches and their tests.
  sonic-pi-samples
  # suitehost live's test drives the mouse through the X test extension
  # (xdotool) under Xvfb.
  xdotool
  # Windows: the cross compilers (posix thread model), and Wine with a virtual
  # display for the tests; GLEW, FreeType and the tests' libraries are built
  # from Debian source packages (fetched by tools/fetch-windows-sources.sh).
  # Not wine32: it makes Wine pick a 32-bit loader that cannot start here.
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine64 xvfb xz-utils
  # 32-bit Windows tests: a root filesystem of their own with 32-bit Wine
  # (tests/windows/root32.sh), made with debootstrap; where the machine runs
  # no 32-bit x86 code, booted as a whole machine under QEMU.
  debootstrap qemu-system-x86
  # The fuzz targets: clang with libFuzzer and the sanitizers' runtimes.
  clang libclang-rt-14-dev
  # bench/eq_peers_bench: Debian's LV2 equalisers beside eqcore, loaded through
  # lilv (optional at configure time); lv2ls finds their URIs.
  liblilv-dev lilv-utils lsp-plugins-lv2 x42-plugins calf-plugins
  # The LV2 bridge's bundles tested in Debian's hosts: lilv's lv2ls, lv2info
  # and lv2apply, and jalv (jalv.gtk3 shows the UI) on JACK's dummy driver
  # under Xvfb, driven with xdotool; Ardour through its headless Lua session
  # tool and its export tool; ecasound and lv2file; lv2-examples are the
  # reference plug-ins beside ours.
  jalv jackd2 lv2-examples ardour ecasound lv2file
  # lv2_validate (lv2-dev) checks the bundles' Turtle with sordi's validator.
  sordi
)

case "${1:-}" in
  --plugins) packages=("${plugins[@]}") ;;
  "") packages=("${plugins[@]}" "${tests[@]}") ;;
  *) echo "usage: tools/install-deps.sh [--plugins]" >&2; exit 2 ;;
esac

run_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

export DEBIAN_FRONTEND=noninteractive
wait_for_lock=(-o DPkg::Lock::Timeout=600)
run_as_root apt-get "${wait_for_lock[@]}" update
run_as_root apt-get "${wait_for_lock[@]}" install -y --no-install-recommends "${packages[@]}"
