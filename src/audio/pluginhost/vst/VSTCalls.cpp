/*
 * Sends calls into a VST2 effect through CallHosted, handing it the guard stored in the effect,
 * the kind of call and the value to give back on failure. Dispatcher opcodes get their kind from
 * VstCallKind, while audio and parameter calls name theirs directly. VstReleaseStep uses the
 * guard's own Release instead, so a failed effect can still be closed. The guard is read from the
 * effect again at each call, so SetVstGuard affects only the calls made after it.
 */
#include "audio/pluginhost/vst/VSTCalls.h"

namespace Tovik::Audio::VSTHost {

using PluginHost::CallHosted;
using PluginHost::EHostedCall;

PluginHost::CHostedPluginGuard* VstGuard(const AEffect* effect) noexcept {
    return effect != nullptr ? reinterpret_cast<PluginHost::CHostedPluginGuard*>(effect->resvd2)
                             : nullptr;
}

// The effect only borrows the guard: store null here before the guard is destroyed, or the next
// call picks up a dangling pointer.
void SetVstGuard(AEffect* effect, PluginHost::CHostedPluginGuard* guard) noexcept {
    if (effect != nullptr)
        effect->resvd2 = reinterpret_cast<VstIntPtr>(guard);
}

// effVendorSpecific counts as parameter text because the parameter adapter sends its display
// extension through it. An opcode without a case here is treated as kQuery.
EHostedCall VstCallKind(VstInt32 opcode) noexcept {
    switch (opcode) {
    case effOpen:
    case effSetSampleRate:
    case effSetBlockSize:
    case effMainsChanged:
    case effSetSpeakerArrangement:
    case effSetBypass:
        return EHostedCall::kSetup;
    case effClose:
        return EHostedCall::kRelease;
    case effSetProgram:
    case effGetProgram:
    case effSetProgramName:
    case effGetProgramName:
    case effGetProgramNameIndexed:
        return EHostedCall::kProgram;
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
    case effString2Parameter:
    case effVendorSpecific:
        return EHostedCall::kParameterText;
    case effEditOpen:
        return EHostedCall::kEditorOpen;
    case effEditClose:
        return EHostedCall::kEditorClose;
    case effEditGetRect:
    case effEditIdle:
    case effIdle:
        return EHostedCall::kEditorIdle;
    case effGetChunk:
        return EHostedCall::kStateGet;
    case effSetChunk:
        return EHostedCall::kStateSet;
    case effProcessEvents:
        return EHostedCall::kEvents;
    default:
        return EHostedCall::kQuery;
    }
}

VstIntPtr VstDispatch(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                      float opt) noexcept {
    if (effect == nullptr)
        return 0;
    return CallHosted(VstGuard(effect), VstCallKind(opcode), VstIntPtr{0}, [&]() -> VstIntPtr {
        const AEffectDispatcherProc dispatcher = effect->dispatcher;
        return dispatcher != nullptr ? dispatcher(effect, opcode, index, value, ptr, opt) : 0;
    });
}

void VstReleaseStep(AEffect* effect, VstInt32 opcode, VstIntPtr value) noexcept {
    if (effect == nullptr)
        return;
    auto step = [&] {
        const AEffectDispatcherProc dispatcher = effect->dispatcher;
        if (dispatcher != nullptr)
            dispatcher(effect, opcode, 0, value, nullptr, 0.0f);
    };
    // With a guard the step keeps its own kind, so effEditClose is released as kEditorClose;
    // without one it runs as kRelease whatever the opcode.
    if (PluginHost::CHostedPluginGuard* guard = VstGuard(effect))
        guard->Release(VstCallKind(opcode), step);
    else
        CallHosted(nullptr, EHostedCall::kRelease, 0, [&] {
            step();
            return 0;
        });
}

bool VstProcessReplacing(AEffect* effect, float** inputs, float** outputs,
                         VstInt32 frames) noexcept {
    if (effect == nullptr)
        return false;
    // processReplacing returns nothing, so true means only that it came back. On false the caller
    // must not take outputs for rendered audio.
    return CallHosted(VstGuard(effect), EHostedCall::kProcess, false, [&] {
        const AEffectProcessProc process = effect->processReplacing;
        if (process == nullptr)
            return false;
        process(effect, inputs, outputs, frames);
        return true;
    });
}

float VstGetParameter(AEffect* effect, VstInt32 index, float fallback) noexcept {
    if (effect == nullptr)
        return fallback;
    // A caller that must tell a failed read from a real 0 passes a fallback outside the value
    // range, as CVSTHostParamAdapter::SetValue does with NaN.
    return CallHosted(VstGuard(effect), EHostedCall::kParameterGet, fallback, [&] {
        const AEffectGetParameterProc get = effect->getParameter;
        return get != nullptr ? get(effect, index) : fallback;
    });
}

bool VstSetParameter(AEffect* effect, VstInt32 index, float value) noexcept {
    if (effect == nullptr)
        return false;
    return CallHosted(VstGuard(effect), EHostedCall::kParameterSet, false, [&] {
        const AEffectSetParameterProc set = effect->setParameter;
        if (set == nullptr)
            return false;
        set(effect, index, value);
        return true;
    });
}

} // namespace Tovik::Audio::VSTHost
