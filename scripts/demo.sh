#!/usr/bin/env bash
# The product's main job on this machine: installs what is missing, builds the plug-in library and
# the host program optimised, synthesises eight bars of a chord struck on every beat at 120 BPM in
# 4/4, and runs them through the wah in auto mode: an LFO wah synced to that tempo, sweeping an
# 18 dB peak between 400 Hz and 2.2 kHz once per beat (a quarter note, 0.5 s), so the sweep and
# the chords keep time. Leaves demo/input.wav, demo/output.wav and their spectrograms,
# demo/input.png and demo/output.png, and demo/editor.png: the plug-in's editor with the demo's
# settings, as a host shows it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target tovik-host tovik-host-screen tovik

# Shows a command, then runs it.
run() {
  printf '+'
  printf ' %q' "$@"
  printf '\n'
  "$@"
}

mkdir -p demo
# A C major chord on sawtooth waves, 0.4 s long and struck every 0.5 s (each beat at 120 BPM),
# 32 times: eight bars of 4/4, 16 s, in stereo 32-bit float.
run sox -n -r 48000 -b 32 -e floating-point -c 2 demo/input.wav \
  synth 0.4 sawtooth C3 sawtooth G3 sawtooth C4 sawtooth E4 remix 1-4 1-4 \
  fade q 0.005 0.4 0.15 gain -12 pad 0 0.1 repeat 31

# The peaks are what makes the wah heard (at their 0 dB defaults it leaves the sound as it is);
# Out Gain keeps the raised peaks below full scale, as the summary shows (it counts what clips).
settings=(--tempo 120 --meter 4/4 --set "Auto Mode=On" --set "Auto Type=LFO Wah" --set "Sync=On"
  --set "Sync Rate=1/4" --set "Depth=100" --set "Lo Peak=18" --set "Hi Peak=18"
  --set "Out Gain=-15")
summary=$(run build/release/tovik-host process demo/input.wav demo/output.wav "${settings[@]}")
echo "$summary"
# The output is floating point, whose summary says "above full scale" where whole numbers say
# "clipped". Only the check's own answer counts (0: clips, 1: does not); any other status (a check
# missing or failing) fails the demo rather than passing for "no clip".
clips=0
bash scripts/summary-clips.sh <<<"$summary" || clips=$?
case $clips in
  0)
    echo "demo/output.wav clips" >&2
    exit 1
    ;;
  1) ;;
  *)
    echo "the clip check scripts/summary-clips.sh did not answer (exit status $clips)" >&2
    exit 1
    ;;
esac

# The pictures show 0 to 6 kHz, where the wah moves.
run sox demo/input.wav -n rate 12k spectrogram -x 1600 -t "demo/input.wav: the chord on every beat" \
  -o demo/input.png
run sox demo/output.wav -n rate 12k spectrogram -x 1600 \
  -t "demo/output.wav: the synced wah sweeps once per beat" -o demo/output.png

# The editor as a host shows it with those settings, its meters and graph after the demo's input.
run build/release/tovik-host editor demo/editor.png --input demo/input.wav "${settings[@]}"

echo "Input:  demo/input.wav (spectrogram demo/input.png)"
echo "Output: demo/output.wav (spectrogram demo/output.png)"
echo "Editor: demo/editor.png"
