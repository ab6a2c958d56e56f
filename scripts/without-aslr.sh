#!/usr/bin/env bash
# Runs a command without address randomisation where the machine allows that, and as it is where
# it does not; the processes that the command starts inherit the setting. The sanitizers' runtimes
# of this Clang need a memory layout that the randomisation of some kernels breaks (vm.mmap_rnd_bits
# above 28): ThreadSanitizer stops before main ("unexpected memory mapping"), and AddressSanitizer's
# allocator now and then meets a library mapped where it keeps its blocks (a segmentation fault in
# whatever code asked for the block, one run in two).
#
# Where the setting is refused (the default seccomp profile of the common container engines refuses
# that personality) or setarch cannot run, it says so on standard error, with the bits the kernel
# randomises and, where they are too many, what would mend it; then it runs the command all the
# same (on a kernel of 28 bits or fewer nothing is lost).
set -euo pipefail
arch=$(uname -m)
status=0
refusal=$(setarch "$arch" -R true 2>&1) || status=$?
if [ "$status" -eq 0 ]; then
  exec setarch "$arch" -R "$@"
fi
bits=$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null) || bits=
refusal=${refusal//$'\n'/ }
echo "without-aslr.sh: could not turn address randomisation off (setarch $arch -R:" \
  "${refusal:-it failed with status $status}); the command runs with it on, and the kernel" \
  "randomises ${bits:-an unknown number of} bits of mapping addresses (vm.mmap_rnd_bits)." >&2
if [ -z "$bits" ] || [ "$bits" -gt 28 ]; then
  echo "without-aslr.sh: with more than 28 bits the sanitizers' runtimes may stop before main" \
    "(\"FATAL: ThreadSanitizer: unexpected memory mapping\") or crash now and then. Allow the" \
    "personality call (in a container: run it with --security-opt seccomp=unconfined), or lower" \
    "the kernel's randomisation on the host: sysctl -w vm.mmap_rnd_bits=28." >&2
fi
exec "$@"
