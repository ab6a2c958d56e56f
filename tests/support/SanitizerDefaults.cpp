// AddressSanitizer's defaults for every test program, linked into each one (not into the static
// support library, whose unreferenced members the linker would leave out). The options a run sets
// in ASAN_OPTIONS are read after these and only change what they name.

#include "core/Sanitizers.h"

#if TOVIK_ADDRESS_SANITIZER
// intercept_tls_get_addr=0: the runtime (Clang 14's, as GCC 12's) records each thread's blocks of
// dynamic thread-local storage to scan them as roots, and takes a block that starts 16 bytes into
// a page for the layout of an old C library, whose 16 bytes before it held the block's size and
// start. This C library allocates the block with malloc: those bytes are the allocator's chunk
// header, the recorded start is the allocating thread's and stack's ids (a small number), and the
// leak check at exit dies reading it ("Tracer caught signal 11"). Mesa's llvmpipe (through
// libOSMesa) gives each thread that renders such a block; where it lands depends on what the
// thread allocated before, so a busy machine now and then puts it there. Unrecorded, a block and
// what it points to are still not reported: the leak check keeps what the dynamic linker
// allocates for thread-local storage, and scans it.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif
