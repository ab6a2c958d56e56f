#!/usr/bin/env bash
# Formats every C++ file of the project with the repository's .clang-format.
# With --check, changes nothing and fails when a file is not formatted.
# Works on any copy of the tree: a git checkout lists the files git tracks; a downloaded copy (or a
# machine without git) lists those of the project's source folders, where no build writes.
set -euo pipefail
cd "$(dirname "$0")/.."

list_sources() {
  if command -v git >/dev/null 2>&1 &&
    [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
    git ls-files -z '*.cpp' '*.h' '*.c'
  else
    find apps bench cmake platform src tests -type f \
      \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 || true
  fi
}

sources=$(mktemp)
trap 'rm -f "$sources"' EXIT
list_sources >"$sources"
# A listing that finds nothing checks nothing: that is a broken listing, not a formatted tree.
if [ ! -s "$sources" ]; then
  echo "format.sh: found no C++ files to check in $(pwd -P)" >&2
  exit 1
fi

# The files go to one clang-format per core, fifty at a time.
if [ "${1:-}" = "--check" ]; then
  xargs -0 -r -n 50 -P "$(nproc)" clang-format --dry-run --Werror <"$sources"
else
  xargs -0 -r -n 50 -P "$(nproc)" clang-format -i <"$sources"
fi
