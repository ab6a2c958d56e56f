// VST2-shaped libraries that misbehave where a host's first contact with a library runs: built
// once per kind (TOVIK_VST2_HOSTILE names it) into a folder of their own, and loaded only by the
// plug-in scanner program, never by a test process (those that crash or hang would take it down).

#include "plugins/vst2/TestEffect.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

#define TOVIK_HOSTILE_CRASH_ENTRY 1
#define TOVIK_HOSTILE_HANG_ENTRY 2
#define TOVIK_HOSTILE_EXIT_ENTRY 3
#define TOVIK_HOSTILE_NULL_ENTRY 4
#define TOVIK_HOSTILE_NO_ENTRY 5
#define TOVIK_HOSTILE_ENDLESS_SHELL 6
#define TOVIK_HOSTILE_CRASH_OPEN 7
#define TOVIK_HOSTILE_HANG_PROCESS 8
#define TOVIK_HOSTILE_CRASH_CHUNK 9
#define TOVIK_HOSTILE_BAD_COUNTS 10

namespace {

using namespace Tovik::Testing::Vst2;

[[noreturn]] void HostileHang() {
    for (;;)
        sleep(1);
}

class CHostileEffect final : public CTestEffect {
public:
    explicit CHostileEffect(audioMasterCallback host)
        : CTestEffect(host, FourCharId("TvHo"), 2, 2,
                      TOVIK_VST2_HOSTILE == TOVIK_HOSTILE_CRASH_CHUNK ? effFlagsProgramChunks : 0) {
        m_name = "Tovik Hostile";
        SetParameters({"Level"}, {{"Default", {0.5f}}});
        if (TOVIK_VST2_HOSTILE == TOVIK_HOSTILE_ENDLESS_SHELL)
            m_category = kPlugCategShell;
        if (TOVIK_VST2_HOSTILE == TOVIK_HOSTILE_BAD_COUNTS)
            Effect()->numParams = -1;
    }

protected:
    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                       float opt) override {
        if (TOVIK_VST2_HOSTILE == TOVIK_HOSTILE_CRASH_OPEN && opcode == effOpen)
            std::raise(SIGSEGV);
        if (TOVIK_VST2_HOSTILE == TOVIK_HOSTILE_CRASH_CHUNK && opcode == effGetChunk)
            std::raise(SIGSEGV);
        if (TOVIK_VST2_HOSTILE == TOVIK_HOSTILE_ENDLESS_SHELL && opcode == effShellGetNextPlugin) {
            // Never the 0 that ends a list.
            ++m_next;
            CopyText("Endless " + std::to_string(m_next), ptr, 64);
            return 1000 + m_next;
        }
        return CTestEffect::Dispatch(opcode, index, value, ptr, opt);
    }
    void Process(float**, float**, VstInt32) override {
        if (TOVIK_VST2_HOSTILE == TOVIK_HOSTILE_HANG_PROCESS)
            HostileHang();
    }

private:
    VstInt32 m_next = 0;
};

} // namespace

#if TOVIK_VST2_HOSTILE != TOVIK_HOSTILE_NO_ENTRY
TOVIK_VST2_EXPORT AEffect* VSTPluginMain(audioMasterCallback host) {
    switch (TOVIK_VST2_HOSTILE) {
    case TOVIK_HOSTILE_CRASH_ENTRY:
        std::raise(SIGSEGV);
        return nullptr;
    case TOVIK_HOSTILE_HANG_ENTRY:
        HostileHang();
    case TOVIK_HOSTILE_EXIT_ENTRY:
        std::exit(0);
    case TOVIK_HOSTILE_NULL_ENTRY:
        return nullptr;
    default:
        return (new CHostileEffect(host))->Effect();
    }
}
#endif
