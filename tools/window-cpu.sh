#!/usr/bin/env bash
# What an open plug-in window costs while music plays: jalv.gtk3 on JACK's
# dummy driver under a virtual display (Xvfb), a drum loop played into the
# plug-in with ecasound, and the processor time of the jalv process (all its
# threads: the audio, the UI and everything they start) over a stretch of
# seconds, as a share of one core. In one run, one after the other:
#   - Meridian EQ (build/lv2) with its analyser on IN V OUT, the loop playing;
#   - LSP Parametric Equalizer x16 Stereo with its FFT analyser on (-c fft=1);
#   - x42 fil4 stereo;
#   - Meridian EQ with its analyser off (its default) and no audio;
# then our share over LSP's. Run from the repository after a build:
#   tools/window-cpu.sh [SECONDS] [BUILD_DIR]     (defaults: 10, build)
set -euo pipefail
seconds=${1:-10}
build=${2:-build}
loop=/usr/share/sonic-pi/samples/loop_amen_full.flac
for program in xvfb-run jackd jack_lsp jack_connect jalv.gtk3 ecasound sox; do
  command -v "$program" > /dev/null || { echo "window-cpu: needs $program" >&2; exit 2; }
done
[[ -d "$build/lv2/meridian-eq.lv2" ]] || { echo "window-cpu: no $build/lv2/meridian-eq.lv2 (build first)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The loop as 48 kHz stereo, long enough to play through every measurement.
sox -q -G "$loop" -r 48000 -c 2 "$work/loop.wav" repeat $(( (seconds + 10) / 2 ))

# A saved session of Meridian EQ whose editor shows IN V OUT: jalv -l loads
# it, the UI asks the plug-in for its kept values when it opens.
mkdir "$work/in-v-out"
cat > "$work/in-v-out/state.ttl" <<'EOF'
@prefix atom: <http://lv2plug.in/ns/ext/atom#> .
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .
<> a pset:Preset ;
  lv2:appliesTo <https://quenby.example.org/suite/lv2/meridian-eq> ;
  state:state [ <https://quenby.example.org/suite/lv2#state.editor.analyser> "3"^^xsd:int ] .
EOF

cat > "$work/measure.sh" <<'EOF'
set -euo pipefail
seconds=$1 work=$2
export JACK_DEFAULT_SERVER=window-cpu-$$ JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
jackd_pid=$!
for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# measure NAME AUDIO(yes|no) JALV_ARGUMENTS...: prints "NAME PERCENT".
measure() {
  local name=$1 audio=$2; shift 2
  jalv.gtk3 --jack-name measured -x "$@" > "$work/$name.log" 2>&1 &
  local jalv=$!
  for _ in $(seq 100); do jack_lsp 2> /dev/null | grep -q '^measured:' && break; sleep 0.1; done
  local player=""
  if [[ $audio == yes ]]; then
    ecasound -q -G:jack,player,notransport -f:f32_le,2,48000 -i "$work/loop.wav" -o jack > "$work/$name.ecasound.log" 2>&1 &
    player=$!
    for _ in $(seq 50); do jack_lsp 2> /dev/null | grep -q '^player:out_2' && break; sleep 0.1; done
    # The loop's two channels into the plug-in's first two audio inputs.
    local inputs
    mapfile -t inputs < <(jack_lsp -p -t measured | awk '/^measured:/ { port = $0 } /properties: input/ { input = port } /audio/ && input == port { print port }')
    jack_connect player:out_1 "${inputs[0]}" 2> /dev/null || true  # (already connected: fine)
    jack_connect player:out_2 "${inputs[1]:-${inputs[0]}}" 2> /dev/null || true
  fi
  sleep 4  # the window open and drawing, the loop running
  local before after
  before=$(cpu_ticks "$jalv")
  sleep "$seconds"
  after=$(cpu_ticks "$jalv")
  [[ -n $player ]] && kill "$player" && wait "$player" 2> /dev/null || true
  kill "$jalv"; wait "$jalv" 2> /dev/null || true
  awk -v n="$name" -v t=$((after - before)) -v hz="$ticks" -v s="$seconds" 'BEGIN { printf "%s %.1f\n", n, 100 * t / hz / s }'
}

measure meridian_in_v_out yes -l "$work/in-v-out" https://quenby.example.org/suite/lv2/meridian-eq
measure lsp_x16_fft yes -c fft=1 http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo
measure x42_fil4 yes http://gareus.org/oss/lv2/fil4#stereo
measure meridian_idle no https://quenby.example.org/suite/lv2/meridian-eq
kill "$jackd_pid"; wait "$jackd_pid" 2> /dev/null || true
EOF

export LV2_PATH="$PWD/$build/lv2:${LV2_PATH:-/usr/lib/lv2}"
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/measure.sh" "$seconds" "$work" > "$work/shares.txt"
awk -v s="$seconds" '
  { share[$1] = $2 }
  END {
    printf "CPU of the jalv process over %d s, percent of one core:\n", s
    printf "  Meridian EQ, analyser IN V OUT, loop playing   %5.1f %%\n", share["meridian_in_v_out"]
    printf "  LSP Parametric EQ x16 Stereo, fft=1, playing   %5.1f %%\n", share["lsp_x16_fft"]
    printf "  x42 fil4 stereo, playing                       %5.1f %%\n", share["x42_fil4"]
    printf "  Meridian EQ, analyser off, no audio            %5.1f %%\n", share["meridian_idle"]
    if (share["lsp_x16_fft"] > 0)
      printf "Meridian EQ with IN V OUT over LSP x16 with its analyser: %.2f\n", share["meridian_in_v_out"] / share["lsp_x16_fft"]
  }' "$work/shares.txt"
