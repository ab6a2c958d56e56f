#!/usr/bin/env bash
# The host program's whole "process" run against its floor, a plain copy of the same file by sox,
# measured side by side in one run: for 10 s and 10 min of stereo 48 kHz audio in 24-bit whole
# numbers and in 32-bit floating point, each command runs in turn (copy, host at the defaults,
# host with the wah sweeping), and the best of the runs counts. Prints the times and the ratios
# to the copy. Needs the optimised build (cmake --build --preset release --target tovik-host) and
# sox.
#   bash bench/host-run.sh [RUNS]        (default 5 runs of each command)
# TOVIK_HOST picks another program, TOVIK_PLUGIN another plug-in library (then only the run at its
# defaults is timed: the wah's settings are the wah's); TOVIK_BENCH_LENGTHS the lengths in
# seconds ("10 600").
set -euo pipefail
cd "$(dirname "$0")/.."

host=${TOVIK_HOST:-build/release/tovik-host}
runs=${1:-5}
lengths=${TOVIK_BENCH_LENGTHS:-10 600}
[ -x "$host" ] || { echo "no $host: build it with cmake --build --preset release" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The user folders the plug-in creates stay in the temporary folder.
export HOME="$work/home" XDG_CONFIG_HOME= XDG_DOCUMENTS_DIR=
mkdir -p "$HOME"

plugin=()
[ -z "${TOVIK_PLUGIN:-}" ] || plugin=(--plugin "$TOVIK_PLUGIN")
wah=(--set "Auto Mode=On" --set "Auto Type=LFO Wah" --set "Sync=On" --set "Depth=100"
  --set "Lo Peak=18" --set "Hi Peak=18" --set "Out Gain=-12")

# Nanoseconds of one run of the command.
elapsed() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $((end - start))
}

printf '%-14s %10s %10s %10s %8s %8s\n' input "copy s" "host s" "wah s" host/cp wah/cp
for length in $lengths; do
  for samples in 24 float; do
    input="$work/in-$length-$samples.wav"
    if [ "$samples" = float ]; then encoding=(-e floating-point -b 32); else encoding=(-b 24); fi
    # A chord of sawtooth waves at -6 dBFS, every sample different.
    sox -n -r 48000 -c 2 "${encoding[@]}" "$input" synth "$length" sawtooth C3 sawtooth G3 \
      sawtooth E4 remix 1-3 1-3 gain -n -6
    copy="" plain="" swept=""
    for _ in $(seq "$runs"); do
      t=$(elapsed sox "$input" "$work/copy.wav")
      [ -z "$copy" ] || [ "$t" -lt "$copy" ] && copy=$t
      t=$(elapsed "$host" process "$input" "$work/host.wav" "${plugin[@]}")
      [ -z "$plain" ] || [ "$t" -lt "$plain" ] && plain=$t
      if [ ${#plugin[@]} -eq 0 ]; then
        t=$(elapsed "$host" process "$input" "$work/wah.wav" "${wah[@]}")
        [ -z "$swept" ] || [ "$t" -lt "$swept" ] && swept=$t
      else
        swept=0
      fi
    done
    awk -v name="${length}s $samples" -v c="$copy" -v p="$plain" -v w="$swept" 'BEGIN {
      printf "%-14s %10.3f %10.3f %10.3f %8.2f %8.2f\n", name, c / 1e9, p / 1e9, w / 1e9,
        p / c, w / c }'
  done
done
