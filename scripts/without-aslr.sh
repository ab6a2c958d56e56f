#!/usr/bin/env bash
# Runs a command without address randomisation where the machine allows that, and as it is where
# it does not. ThreadSanitizer needs a memory layout that the randomisation of some kernels breaks
# (vm.mmap_rnd_bits above 28: "unexpected memory mapping" before main); the processes that the
# command starts inherit the setting.
set -euo pipefail
if setarch "$(uname -m)" -R true 2>/dev/null; then
  exec setarch "$(uname -m)" -R "$@"
fi
exec "$@"
