#!/usr/bin/env bash
# The product's main job on this machine: installs what is missing, builds the plug-in library and
# the host program optimised, synthesises a short rhythmic chord, and runs it through the wah in
# auto mode (a tempo-synced LFO wah at 120 BPM sweeping an 18 dB peak between 400 Hz and 2.2 kHz
# once per beat). Leaves demo/input.wav and demo/output.wav.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target tovik-host tovik

mkdir -p demo
# Eight bars of a C major chord on sawtooth waves, struck every 0.3 s, in stereo 32-bit float.
sox -n -r 48000 -b 32 -e floating-point -c 2 demo/input.wav \
  synth 0.25 sawtooth C3 sawtooth G3 sawtooth C4 sawtooth E4 remix 1-4 1-4 \
  fade q 0.005 0.25 0.12 gain -12 pad 0 0.05 repeat 23

build/release/tovik-host process demo/input.wav demo/output.wav --tempo 120 --meter 4/4 \
  --set "Auto Mode=On" --set "Auto Type=LFO Wah" --set "Sync=On" --set "Sync Rate=1/4" \
  --set "Depth=100" --set "Lo Peak=18" --set "Hi Peak=18" --set "Out Gain=-10"

echo "Input:  demo/input.wav"
echo "Output: demo/output.wav"
