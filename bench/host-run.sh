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
# seconds ("10 600"). TOVIK_HOST_BEFORE names a second program (an older build, with its library
# beside it) that runs in turn with the others: its ratios come last, as "before".
# Each command writes a new file (the last run's output is removed untimed); with
# TOVIK_BENCH_REPLACE=1 each replaces the last run's output instead (the host then makes the new
# file durable before it replaces the old one, the copy does not).
set -euo pipefail
cd "$(dirname "$0")/.."

host=${TOVIK_HOST:-build/release/tovik-host}
before=${TOVIK_HOST_BEFORE:-}
programs=("$host")
[ -z "$before" ] || programs+=("$before")
runs=${1:-5}
replace=${TOVIK_BENCH_REPLACE:-0}
lengths=${TOVIK_BENCH_LENGTHS:-10 600}
[ -x "$host" ] || { echo "no $host: build it with cmake --build --preset release" >&2; exit 1; }
[ -z "$before" ] || [ -x "$before" ] || { echo "no $before" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The user folders the plug-in creates stay in the temporary folder.
export HOME="$work/home" XDG_CONFIG_HOME= XDG_DOCUMENTS_DIR=
mkdir -p "$HOME"

plugin=()
[ -z "${TOVIK_PLUGIN:-}" ] || plugin=(--plugin "$TOVIK_PLUGIN")
wah=(--set "Auto Mode=On" --set "Auto Type=LFO Wah" --set "Sync=On" --set "Depth=100"
  --set "Lo Peak=18" --set "Hi Peak=18" --set "Out Gain=-15")

# Nanoseconds of one run of the command.
elapsed() {
  local start end
  # The outputs: the command's .wav files in the work folder but the inputs.
  if [ "$replace" != 1 ]; then
    local argument
    for argument in "$@"; do
      case $argument in "$work"/*.wav) [[ $argument == "$work"/in-* ]] || rm -f "$argument" ;; esac
    done
  fi
  # Every command starts with the page cache clean: the last command's 170 MB written back while
  # the next one runs would be timed with it.
  sync
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $((end - start))
}

# The best of the runs of one command into $best[name].
declare -A best
keep() {
  local name=$1 t
  shift
  t=$(elapsed "$@")
  [ -z "${best[$name]:-}" ] || [ "$t" -lt "${best[$name]}" ] && best[$name]=$t
  return 0
}

header=$(printf '%-14s %10s %10s %10s %8s %8s' input "copy s" "host s" "wah s" host/cp wah/cp)
[ -z "$before" ] || header+=$(printf ' %10s %10s %8s %8s' "before s" "b. wah s" b/cp b.wah/cp)
echo "$header"
for length in $lengths; do
  for samples in 24 float; do
    input="$work/in-$length-$samples.wav"
    if [ "$samples" = float ]; then encoding=(-e floating-point -b 32); else encoding=(-b 24); fi
    # A chord of sawtooth waves at -6 dBFS, every sample different.
    sox -n -r 48000 -c 2 "${encoding[@]}" "$input" synth "$length" sawtooth C3 sawtooth G3 \
      sawtooth E4 remix 1-3 1-3 gain -n -6
    best=()
    for _ in $(seq "$runs"); do
      keep copy sox "$input" "$work/copy.wav"
      for program in "${programs[@]}"; do
        prefix=""
        [ "$program" = "$host" ] || prefix=before-
        keep "${prefix}plain" "$program" process "$input" "$work/host.wav" "${plugin[@]}"
        [ ${#plugin[@]} -ne 0 ] ||
          keep "${prefix}swept" "$program" process "$input" "$work/wah.wav" "${wah[@]}"
      done
    done
    [ ${#plugin[@]} -eq 0 ] || best[swept]=0 best[before-swept]=0
    line=$(awk -v name="${length}s $samples" -v c="${best[copy]}" -v p="${best[plain]}" \
      -v w="${best[swept]}" 'BEGIN {
      printf "%-14s %10.3f %10.3f %10.3f %8.2f %8.2f", name, c / 1e9, p / 1e9, w / 1e9,
        p / c, w / c }')
    if [ -n "$before" ]; then
      line+=$(awk -v c="${best[copy]}" -v p="${best[before-plain]}" -v w="${best[before-swept]}" \
        'BEGIN { printf " %10.3f %10.3f %8.2f %8.2f", p / 1e9, w / 1e9, p / c, w / c }')
    fi
    echo "$line"
  done
done
