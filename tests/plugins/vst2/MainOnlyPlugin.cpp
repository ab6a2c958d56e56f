// A VST2-shaped library that exports only the fallback entry point "main" (older plug-ins do):
// a mono pass-through. The symbol is given by its assembler name, so that C++'s rules for the
// program's main do not apply to it.

#include "plugins/vst2/TestEffect.h"

namespace {

using namespace Tovik::Testing::Vst2;

class CMainOnlyEffect final : public CTestEffect {
public:
    explicit CMainOnlyEffect(audioMasterCallback host)
        : CTestEffect(host, kMainOnlyId, 1, 1, 0) {
        m_name = ""; // the host names it after its file
    }

protected:
    void Process(float** inputs, float** outputs, VstInt32 frames) override {
        for (VstInt32 i = 0; i < frames; ++i)
            outputs[0][i] = inputs[0][i];
    }
};

} // namespace

TOVIK_VST2_EXPORT AEffect* TovikVst2MainOnlyEntry(audioMasterCallback host) __asm__("main");

AEffect* TovikVst2MainOnlyEntry(audioMasterCallback host) {
    return (new CMainOnlyEffect(host))->Effect();
}
