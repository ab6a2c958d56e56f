/*
 * Loads a plug-in module, creates its effect with the host callback passed in and opens it, then
 * offers short forms for calling its dispatcher and control function. A failed load or entry
 * leaves effect null, and the call helpers don't check for that, so the caller must.
 */
#pragma once

// A VST2 test plug-in made as the hosting code makes it, over a host callback of the test's own,
// and closed with the object; its control function drives and reads it.

#include "audio/pluginhost/ModuleLoading.h"
#include "plugins/vst2/Vst2TestControl.h"

#include <vector>

namespace Tovik::Testing::Vst2 {

class CHostedTestEffect {
public:
    CHostedTestEffect(const char* path, audioMasterCallback host) {
        m_module = Audio::PluginHost::LoadModule(path, nullptr);
        if (m_module == nullptr)
            return;
        m_control = reinterpret_cast<ControlProc>(
            Audio::PluginHost::GetModuleProc(m_module, kControlProcName));
        if (void* entry = Audio::PluginHost::GetModuleProc(m_module, kVstPluginMainName))
            effect = reinterpret_cast<VstPluginMainProc>(entry)(host);
        if (effect != nullptr)
            Dispatch(effOpen);
    }
    ~CHostedTestEffect() {
        // The effect is closed before its module is freed, because the dispatcher's code is in
        // that module.
        if (effect != nullptr)
            Dispatch(effClose);
        if (m_module != nullptr)
            Audio::PluginHost::FreeModule(m_module);
    }
    // A copy would close the same effect and free the same module a second time.
    CHostedTestEffect(const CHostedTestEffect&) = delete;
    CHostedTestEffect& operator=(const CHostedTestEffect&) = delete;

    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr) {
        return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
    }
    VstIntPtr Control(VstInt32 command, VstInt32 index = 0, VstIntPtr value = 0,
                      const void* ptr = nullptr) {
        return m_control(effect, command, index, value, const_cast<void*>(ptr));
    }
    std::vector<SCall> TakeLog() { return TakeCallLog(m_control, effect); }

    // Null unless loading and creation both succeeded.
    AEffect* effect = nullptr;

private:
    Audio::PluginHost::ModuleHandle m_module = nullptr;
    ControlProc m_control = nullptr;
};

} // namespace Tovik::Testing::Vst2
