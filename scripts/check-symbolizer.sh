#!/usr/bin/env bash
# Finds the symbolizer that the sanitizers name a report's frames with, and proves that it works
# before any sanitizer stage runs. Without it every frame of a report is an address: a suppression
# written by function name or source path (tests/support/*.supp) then matches nothing, so a report
# it should hide fails a run or not by chance of what else the machine has installed.
#
# Prints the symbolizer's path on standard output; exits non-zero, naming the package, when it is
# missing or does not name the frames of a small program built with each sanitizer the tests use.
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
#include <sanitizer/common_interface_defs.h>
__attribute__((noinline)) void TovikSymbolizerProbe() { __sanitizer_print_stack_trace(); }
int main() { TovikSymbolizerProbe(); }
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
  ASAN_SYMBOLIZER_PATH=$symbolizer TSAN_SYMBOLIZER_PATH=$symbolizer \
    bash "$(dirname "$0")/without-aslr.sh" "$work/probe-$sanitizer" >"$work/probe.log" 2>&1 || true
  if ! grep -q 'TovikSymbolizerProbe' "$work/probe.log"; then
    cat "$work/probe.log" >&2
    echo "check-symbolizer.sh: $symbolizer does not name the frames of a program built with" \
      "-fsanitize=$sanitizer; reinstall the Debian package $package." >&2
    exit 1
  fi
done
echo "$symbolizer"
