#!/usr/bin/env bash
# Finds the symbolizer that the sanitizers name a report's frames with, and proves that it works
# before any sanitizer stage runs. Without it every frame of a report is an address: a suppression
# written by function name or source path (tests/support/*.supp) then matches nothing, so a report
# it should hide fails a run or not by chance of what else the machine has installed.
#
# Prints the symbolizer's path on standard output; exits non-zero, naming the package, when it is
# missing or does not name the frames of a small program built with each sanitizer the tests use,
# and naming the cause and its remedy when that program never reaches main (a kernel's address
# randomisation that could not be turned off, a temporary folder where no program may run).
set -euo pipefail

package=llvm-14
candidates=(/usr/bin/llvm-symbolizer-14 /usr/lib/llvm-14/bin/llvm-symbolizer)
symbolizer=
for candidate in "${candidates[@]}"; do
  if [ -x "$candidate" ]; then
    symbolizer=$candidate
    break
  fi
done
if [ -z "$symbolizer" ]; then
  echo "check-symbolizer.sh: llvm-symbolizer is missing (looked for ${candidates[*]}):" \
    "the sanitizers' reports would name no function, and their suppressions would not apply." \
    "Install the Debian package $package (apt-get install $package)." >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/probe.cpp" <<'EOF'
#include <cstdio>
#include <sanitizer/common_interface_defs.h>
__attribute__((noinline)) void TovikSymbolizerProbe() { __sanitizer_print_stack_trace(); }
int main() {
  std::fputs("symbolizer probe: running\n", stderr);
  TovikSymbolizerProbe();
}
EOF
for sanitizer in address thread; do
  if ! clang++ -g1 -fsanitize="$sanitizer" "$work/probe.cpp" -o "$work/probe-$sanitizer" \
    2>"$work/build.log"; then
    cat "$work/build.log" >&2
    echo "check-symbolizer.sh: clang++ could not build a program with -fsanitize=$sanitizer" \
      "(the packages clang and libclang-rt-14-dev)." >&2
    exit 1
  fi
  # The probe runs as the tests do: ThreadSanitizer's without address randomisation
  # (scripts/without-aslr.sh), or on some kernels it stops before main and names nothing.
  status=0
  ASAN_SYMBOLIZER_PATH=$symbolizer TSAN_SYMBOLIZER_PATH=$symbolizer \
    bash "$(dirname "$0")/without-aslr.sh" "$work/probe-$sanitizer" >"$work/probe.log" 2>&1 ||
    status=$?
  if grep -qE '#[0-9]+ .*TovikSymbolizerProbe' "$work/probe.log"; then
    continue
  fi
  cat "$work/probe.log" >&2
  if grep -q 'symbolizer probe: running' "$work/probe.log"; then
    echo "check-symbolizer.sh: $symbolizer does not name the frames of a program built with" \
      "-fsanitize=$sanitizer; reinstall the Debian package $package." >&2
    exit 1
  fi
  # A probe that never reached main tells nothing of the symbolizer: name what stopped it.
  say="check-symbolizer.sh: the probe built with -fsanitize=$sanitizer never ran (exit status"
  say+=" $status), so $symbolizer was not tried:"
  if findmnt -n -o OPTIONS -T "$work" 2>/dev/null | tr ',' '\n' | grep -qx noexec ||
    [ "$status" -eq 126 ]; then
    echo "$say the temporary folder $work is on a file system mounted noexec" \
      "(TMPDIR=${TMPDIR:-/tmp}), where no program runs, and the tests build and run programs" \
      "in the temporary folder too. Point TMPDIR at a folder where programs may run, e.g." \
      "TMPDIR=/var/tmp bash scripts/test.sh." >&2
  elif grep -q 'unexpected memory mapping' "$work/probe.log"; then
    bits=$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null) || bits=
    say+=" ThreadSanitizer stopped before main at a memory layout it cannot use: the kernel"
    say+=" randomises ${bits:-an unknown number of} bits of mapping addresses (vm.mmap_rnd_bits)"
    if grep -q '^without-aslr.sh: could not turn' "$work/probe.log"; then
      echo "$say, and address randomisation stayed on (scripts/without-aslr.sh says why above)." \
        "Allow the personality call that turns it off (in a container: run it with" \
        "--security-opt seccomp=unconfined), or lower the randomisation on the host:" \
        "sysctl -w vm.mmap_rnd_bits=28." >&2
    else
      echo "$say, even with address randomisation off. Lower the randomisation on the host:" \
        "sysctl -w vm.mmap_rnd_bits=28." >&2
    fi
  else
    echo "$say it stopped before main; its output is above." >&2
  fi
  exit 1
done
echo "$symbolizer"
