// A module loaded with dlopen whose only thread-local object is reached through the dynamic
// linker: each thread that calls it gets the module's storage as a block of its own, allocated
// on the heap at its first call.

namespace {
thread_local char t_block[16];
}

extern "C" __attribute__((visibility("default"))) void* TovikThreadLocalBlock() {
    return t_block;
}
