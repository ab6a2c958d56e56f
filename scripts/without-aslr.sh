#!/usr/bin/env bash
# Runs a command without address randomisation where the machine allows that, and as it is where
# it does not; the processes that the command starts inherit the setting. The sanitizers' runtimes
# of this Clang need a memory layout that the randomisation of some kernels breaks (vm.mmap_rnd_bits
# above 28): ThreadSanitizer stops before main ("unexpected memory mapping"), and AddressSanitizer's
# allocator now and then meets a library mapped where it keeps its blocks (a segmentation fault in
# whatever code asked for the block, one run in two).
set -euo pipefail
if setarch "$(uname -m)" -R true 2>/dev/null; then
  exec setarch "$(uname -m)" -R "$@"
fi
exec "$@"
