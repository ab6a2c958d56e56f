#pragma once

// Every call the host makes into a hosted VST2 effect, through the guarded layer. Each reads the
// function from the effect at the moment of the call, since the plug-in may clear one inside any
// call it receives: a cleared function is not called and gives the fallback. The effect's guard
// (its adapter's) is kept in the effect's second host field; an effect driven bare has none, and
// its exceptions are still caught.

#include "audio/pluginhost/PluginCallGuard.h"
#include "vst/Vst2.h"

namespace Tovik::Audio::VSTHost {

PluginHost::CHostedPluginGuard* VstGuard(const AEffect* effect) noexcept;
void SetVstGuard(AEffect* effect, PluginHost::CHostedPluginGuard* guard) noexcept;

// The kind of call a dispatcher opcode is (its row of the guarded layer's list).
PluginHost::EHostedCall VstCallKind(VstInt32 opcode) noexcept;

// The dispatcher's answer; 0 without an effect or dispatcher, once the effect failed, or when
// the call threw.
VstIntPtr VstDispatch(AEffect* effect, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                      void* ptr = nullptr, float opt = 0.0f) noexcept;
// The dispatcher called as a step of letting the effect go: even once it failed.
void VstReleaseStep(AEffect* effect, VstInt32 opcode, VstIntPtr value = 0) noexcept;
// True when processReplacing was there and returned.
bool VstProcessReplacing(AEffect* effect, float** inputs, float** outputs,
                         VstInt32 frames) noexcept;
// fallback when getParameter is not there or the call failed.
float VstGetParameter(AEffect* effect, VstInt32 index, float fallback = 0.0f) noexcept;
// True when setParameter was there and returned.
bool VstSetParameter(AEffect* effect, VstInt32 index, float value) noexcept;

} // namespace Tovik::Audio::VSTHost
