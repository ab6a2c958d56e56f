// A VST2-shaped shell library for the hosting tests: it asks the host which plug-in to make
// (audioMasterCurrentId). Asked for 0 it makes the shell, which lists its two plug-ins through
// effShellGetNextPlugin (then 0); asked for one of their identifiers it makes that plug-in (a
// one-input, one-output pass-through with one parameter); any other identifier gives null.

#include "plugins/vst2/TestEffect.h"

#include <algorithm>
#include <iterator>

namespace {

using namespace Tovik::Testing::Vst2;

struct SShellEntry {
    VstInt32 id;
    const char* name;
};
constexpr SShellEntry kShellEntries[] = {{kShellFirstId, "Tovik Shell One"},
                                         {kShellSecondId, "Tovik Shell Two"}};

class CShellEffect final : public CTestEffect {
public:
    explicit CShellEffect(audioMasterCallback host)
        : CTestEffect(host, 0, 0, 0, 0) {
        m_name = "Tovik Test Shell";
        m_category = kPlugCategShell;
    }

protected:
    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                       float opt) override {
        // The host asks the category before it lists: the list starts again there.
        if (opcode == effGetPlugCategory)
            m_next = 0;
        if (opcode != effShellGetNextPlugin)
            return CTestEffect::Dispatch(opcode, index, value, ptr, opt);
        if (m_next >= std::size(kShellEntries))
            return 0;
        const SShellEntry& entry = kShellEntries[m_next++];
        CopyText(entry.name, ptr, 64);
        return entry.id;
    }
    void Process(float**, float**, VstInt32) override {}

private:
    std::size_t m_next = 0;
};

class CShellMember final : public CTestEffect {
public:
    CShellMember(audioMasterCallback host, const SShellEntry& entry)
        : CTestEffect(host, entry.id, 1, 1, 0) {
        m_name = entry.name;
        SetParameters({"Level"}, {{"Default", {1.0f}}});
    }

protected:
    void Process(float** inputs, float** outputs, VstInt32 frames) override {
        for (VstInt32 i = 0; i < frames; ++i)
            outputs[0][i] = Parameter(0) * inputs[0][i];
    }
};

} // namespace

TOVIK_VST2_EXPORT AEffect* VSTPluginMain(audioMasterCallback host) {
    const VstIntPtr id =
        host != nullptr ? host(nullptr, audioMasterCurrentId, 0, 0, nullptr, 0.0f) : 0;
    if (id == 0)
        return (new CShellEffect(host))->Effect();
    auto found = std::find_if(std::begin(kShellEntries), std::end(kShellEntries),
                              [&](const SShellEntry& entry) { return entry.id == id; });
    if (found == std::end(kShellEntries))
        return nullptr;
    return (new CShellMember(host, *found))->Effect();
}
