/*
 * Creates the plug-in's effect from a module, and stores the object's own address in the effect so
 * that the static host callback can find its way back to it. Construction stops with effect left
 * null if the module, an entry point or the effect is missing, so tests check effect first. Open
 * then builds the processor, and from there the callback answers from its state; before that it
 * gives fixed defaults. Control and TakeLog go straight to the plug-in's control function, past
 * the processor.
 */
#pragma once

// A VST2-shaped test plug-in hosted as the plug-in adapter hosts one: loaded through LoadModule,
// opened, and given a processor; its host callback forwards the plug-in's queries to the
// processor (time, events, block size, sample rate, process level) and its automation and
// gestures to the parameter concerned.

#include "audio/pluginhost/ModuleLoading.h"
#include "audio/pluginhost/vst/VSTAudioProcessor.h"
#include "plugins/vst2/Vst2TestControl.h"

#include <memory>
#include <vector>

namespace Tovik::Testing {

class CVstHostedPlugin {
public:
    explicit CVstHostedPlugin(const char* path) {
        using namespace Audio::PluginHost;
        m_module = LoadModule(path, nullptr);
        if (m_module == nullptr)
            return;
        m_control =
            reinterpret_cast<Vst2::ControlProc>(GetModuleProc(m_module, Vst2::kControlProcName));
        auto entry =
            reinterpret_cast<VstPluginMainProc>(GetModuleProc(m_module, kVstPluginMainName));
        // The module stays loaded on this early return; the destructor frees it.
        if (entry == nullptr || m_control == nullptr)
            return;
        effect = entry(&HostCallback);
        if (effect == nullptr)
            return;
        // Must come before effOpen, so that queries made while opening reach this object. Calls
        // made inside entry come too early for that and get the defaults.
        effect->resvd1 = reinterpret_cast<VstIntPtr>(this);
        effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    }
    ~CVstHostedPlugin() {
        // The order matters: the processor works on the effect, and the effect's code lives in the
        // module, so each goes before what it depends on.
        processor.reset();
        if (effect != nullptr)
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        if (m_module != nullptr)
            Audio::PluginHost::FreeModule(m_module);
    }
    // The effect holds this object's address, and the destructor closes the effect and frees the
    // module, so a copy would be released twice.
    CVstHostedPlugin(const CVstHostedPlugin&) = delete;
    CVstHostedPlugin& operator=(const CVstHostedPlugin&) = delete;

    // Builds the processor (after the controls that its construction should see).
    Audio::VSTHost::CVSTAudioProcessor& Open() {
        // The member is assigned only once construction is done, so on a first call the plug-in's
        // queries made meanwhile still find no processor and get the defaults.
        processor = std::make_unique<Audio::VSTHost::CVSTAudioProcessor>(effect, &HostCallback,
                                                                         effect->numParams);
        return *processor;
    }
    VstIntPtr Control(VstInt32 command, VstInt32 index = 0, VstIntPtr value = 0,
                      const void* ptr = nullptr) {
        // Needs a constructor that succeeded, since m_control is called unchecked.
        return m_control(effect, command, index, value, const_cast<void*>(ptr));
    }
    std::vector<Vst2::SCall> TakeLog() {
        std::vector<Vst2::SCall> log;
        Control(Vst2::kControlTakeLog, 0, 0, &log);
        return log;
    }
    // The calls of the log with the opcode.
    static std::vector<Vst2::SCall> Calls(const std::vector<Vst2::SCall>& log, VstInt32 opcode) {
        std::vector<Vst2::SCall> found;
        for (const Vst2::SCall& call : log)
            if (call.opcode == opcode)
                found.push_back(call);
        return found;
    }

    AEffect* effect = nullptr;
    std::unique_ptr<Audio::VSTHost::CVSTAudioProcessor> processor;

private:
    static VstIntPtr HostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                  VstIntPtr /*value*/, void* ptr, float /*opt*/) {
        auto* self =
            effect != nullptr ? reinterpret_cast<CVstHostedPlugin*>(effect->resvd1) : nullptr;
        Audio::VSTHost::CVSTAudioProcessor* processor =
            self != nullptr ? self->processor.get() : nullptr;
        // Looked up for every opcode, though index names a parameter only in the automation and
        // gesture cases.
        Audio::VSTHost::CVSTHostParamAdapter* param =
            processor != nullptr ? processor->GetParamsAdapter().GetParam(index) : nullptr;
        switch (opcode) {
        case audioMasterAutomate:
            if (param != nullptr)
                param->OnPluginAutomate();
            return 0;
        case audioMasterBeginEdit:
            if (param != nullptr)
                param->OnPluginBeginEdit();
            return 0;
        case audioMasterEndEdit:
            if (param != nullptr)
                param->OnPluginEndEdit();
            return 0;
        case audioMasterVersion:
            return 2400;
        case audioMasterGetTime:
            // The time info goes back as a pointer in the integer result; 0 tells the plug-in
            // there is none.
            return processor != nullptr ? reinterpret_cast<VstIntPtr>(processor->GetTimeInfo()) : 0;
        case audioMasterProcessEvents:
            return processor != nullptr &&
                   processor->ProcessPluginEvents(static_cast<const VstEvents*>(ptr));
        case audioMasterGetSampleRate:
            // The result is an integer, so any fraction of the rate is dropped.
            return processor != nullptr ? static_cast<VstIntPtr>(processor->GetSampleRate())
                                        : 44100;
        case audioMasterGetBlockSize:
            return processor != nullptr ? processor->GetBlockSize() : 512;
        case audioMasterGetCurrentProcessLevel:
            return processor != nullptr ? processor->GetProcessLevel() : 0;
        default:
            return 0;
        }
    }

    Audio::PluginHost::ModuleHandle m_module = nullptr;
    Vst2::ControlProc m_control = nullptr;
};

} // namespace Tovik::Testing
