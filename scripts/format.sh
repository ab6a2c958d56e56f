#!/usr/bin/env bash
# Formats every C++ file that git tracks with the repository's .clang-format.
# With --check, changes nothing and fails when a file is not formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
# The files go to one clang-format per core, fifty at a time.
if [ "${1:-}" = "--check" ]; then
  git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 -r -n 50 -P "$(nproc)" clang-format --dry-run --Werror
else
  git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 -r -n 50 -P "$(nproc)" clang-format -i
fi
