#!/usr/bin/env bash
# The Debian package as a user gets it: made from this build with CPack
# (stripped at install, as the package preset's release build is), unpacked
# into a folder of its own and used with the build and source trees out of
# sight (a private mount namespace lays an empty folder over each): lv2ls
# lists the three plug-ins, lv2apply runs Meridian EQ over a recording, jalv
# loads Dual Meter on JACK's dummy driver and prints its level outputs, and
# lists Meridian EQ's presets,
# suitehost runs a patch on the installed plug-ins. No binary names a path of
# the build, every one is stripped, every library is found relative to
# itself, and the package's dependencies come from its libraries.
#
# usage: package_test.sh BUILD_DIR SOURCE_DIR
# Works in a folder of its own under /tmp (outside both trees), removed when
# the test passes and kept, named, when it fails.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d /tmp/suite-package.XXXXXX)
fail() { echo "package test: $* (its files: $work)" >&2; exit 1; }

for program in cpack dpkg-deb readelf file lv2ls lv2apply jalv jackd unshare sox; do
  command -v "$program" > /dev/null || fail "needs $program (tools/install-deps.sh installs it)"
done

# The package.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" > cpack.log 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/cpack/*.deb)
info=$(dpkg-deb -I "$deb")
depends=$(sed -n 's/^ Depends: //p' <<< "$info")
for needed in libc6 libstdc++6 libegl1 libsndfile1 libx11-6; do
  grep -q "$needed" <<< "$depends" || fail "the package's Depends lacks $needed: $depends"
done
dpkg-deb -x "$deb" "$work/root"
root=$work/root

# Every ELF file: stripped, no path of the build, libraries found beside themselves.
elves=0
while IFS= read -r -d '' f; do
  file -b "$f" | grep -q '^ELF' || continue
  elves=$((elves + 1))
  file -b "$f" | grep -q 'not stripped' && fail "$f is not stripped"
  paths=$(readelf -d "$f" | sed -n 's/.*\(RUNPATH\|RPATH\).*\[\(.*\)\]/\2/p')
  for p in ${paths//:/ }; do
    [[ $p == '$ORIGIN'* ]] || fail "$f looks for libraries in $p"
  done
  grep -q -F "$build" "$f" && fail "$f names the build folder $build"
done < <(find "$root" -type f -print0)
[ "$elves" -ge 20 ] || fail "only $elves binaries in the package"

# What a user does, with the build and source trees hidden.
sox -n -r 48000 -c 2 "$work/in.wav" synth 1 pinknoise vol 0.3
cat > "$work/patch.json" <<'EOF'
{ "sampleRate": 48000, "duration": 0.5,
  "blocks": { "tone": { "builtin": "player", "file": "sine:1000:0.5" },
              "eq": { "library": "eqcore", "plugin": "eqcore", "set": { "band6Gain": 6 } } },
  "connections": [ "tone.Left -> eq.Left In", "tone.Right -> eq.Right In" ],
  "captures": [ { "sound": ["eq.Left Out", "eq.Right Out"], "file": "out.wav" } ] }
EOF
cat > "$work/as-a-user.sh" <<EOF
set -euo pipefail
mount -t tmpfs none "$build"
mount -t tmpfs none "$source"
export LV2_PATH="$root/usr/lib/lv2" HOME="$work"
cd "$work"
lv2ls > lv2ls.txt
lv2apply -i in.wav -o eq.wav -c band6Gain 6 -c outputGain -3 https://quenby.example.org/suite/lv2/meridian-eq
"$root/usr/bin/suitehost" run patch.json --out run > run.txt
jackd --no-realtime -d dummy -r 48000 -p 256 > jackd.log 2>&1 &
jack=\$!
trap 'kill \$jack 2> /dev/null || true' EXIT
for i in \$(seq 100); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done
# jalv's console: Dual Meter's level outputs, Meridian EQ's presets.
(sleep 2; echo monitors; sleep 1) | timeout -s INT 8 jalv https://quenby.example.org/suite/lv2/dual-meter > jalv.txt 2>&1 || true
(sleep 2; echo presets; sleep 1) | timeout -s INT 8 jalv https://quenby.example.org/suite/lv2/meridian-eq > jalv-eq.txt 2>&1 || true
EOF
unshare --mount --propagation private bash "$work/as-a-user.sh" || fail "using the package failed (see $work)"
for uri in meridian-eq meridian-eq-mono dual-meter; do
  grep -qx "https://quenby.example.org/suite/lv2/$uri" "$work/lv2ls.txt" || fail "lv2ls does not list $uri: $(cat "$work/lv2ls.txt")"
done
rms() { sox "$1" -n stat 2>&1 | sed -n 's/^RMS     amplitude: *//p'; }
dry=$(rms "$work/in.wav") wet=$(rms "$work/eq.wav")
# A bell of +6 dB at 1 kHz and 3 dB less overall, on pink noise: within a few dB of the input.
awk -v d="$dry" -v w="$wet" 'BEGIN { exit !(w > d / 2 && w < d * 2 && w != d) }' ||
  fail "lv2apply's output has an RMS of $wet, its input $dry"
grep -q "wrote sound run/out.wav" "$work/run.txt" || fail "suitehost run: $(cat "$work/run.txt")"
grep -q "level_left = -120" "$work/jalv.txt" || fail "jalv did not run Dual Meter: $(cat "$work/jalv.txt")"
for preset in Flat "Low Cut" "Vocal Presence" Air Telephone; do
  grep -q "($preset)" "$work/jalv-eq.txt" || fail "jalv does not list Meridian EQ's preset $preset: $(cat "$work/jalv-eq.txt")"
done
echo "package test: $(basename "$deb"): $elves binaries, Depends: $depends"
rm -rf "$work"
