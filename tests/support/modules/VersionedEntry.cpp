// A module shaped like the library's optional modules: one exported entry that serves a single
// interface version. Its root object counts the entry's calls.

namespace {
int g_entryCalls = 0;
}

extern "C" __attribute__((visibility("default"))) int* TovikTestModuleEntry(int interfaceVersion) {
    ++g_entryCalls;
    return interfaceVersion == 7 ? &g_entryCalls : nullptr;
}
