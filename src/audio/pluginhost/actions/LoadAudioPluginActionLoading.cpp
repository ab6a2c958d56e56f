/*
 * Follows the plug-in property: when its value brings another plug-in, the old one is released and
 * the new one attached. OnPluginPropertyChanged drives this, holding one reference on the
 * plug-in's holder from its AddRef until ReleasePlugin. AttachPlugin connects listeners, bypass,
 * timer and mapping, and ReleasePlugin undoes these before giving the reference back. Name, loaded
 * and error parameters are updated along the way, and the editor window is passed on to the next
 * plug-in or deleted.
 */
#include "audio/pluginhost/actions/LoadAudioPluginAction.h"

#include "audio/dsp/FilterProductInfo.h"
#include "audio/plugin/AudioPlugin.h"
#include "audio/plugin/ThreadUpdateNotifier.h"
#include "audio/plugingui/editor/GenericPluginEditor.h"
#include "audio/pluginhost/AudioPluginWrapper.h"
#include "audio/pluginhost/windows/PluginEditorWindow.h"
#include "core/threads/TimerProvider.h"
#include "datamodel/capture/Capture.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/persistence/ValueMetadata.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "gui/TimerCommand.h"
#include "gui/WidgetInterfaces.h"

namespace Tovik::Audio::PluginHost {

namespace {

// Null stands for two cases: there is no property, or its value is of a kind that is not a hosted
// plug-in.
const IAudioPluginPropertyValue*
LoadPluginHostedValue(const DataModel::IConstCaptureCustomProperty* property) {
    if (!property)
        return nullptr;
    return static_cast<const IAudioPluginPropertyValue*>(
        property->GetValue().GetConstInterface(IAudioPluginPropertyValue::InterfaceGUID));
}

} // namespace

void CLoadAudioPluginAction::OnPluginPropertyChanged() {
    const bool requested = IsEditorRequested();
    const IAudioPluginPropertyValue* value = LoadPluginHostedValue(m_property);
    PluginItem* holder = value ? value->GetPlugin() : nullptr;
    // A new value around the same holder changes nothing for the running plug-in, so listeners,
    // timer and editor stay as they are.
    if (m_property && holder && holder == m_plugin)
        return;

    m_lastPresetFilePath = "";
    if (m_plugin) {
        if (m_editorWindow) {
            if (!holder) {
                // The window goes before the position parameters are cleared: UpdateEditorPosition
                // does nothing without a window, so the clearing moves nothing. With the marker
                // stored, the next window opens centred.
                DeleteEditorWindow();
                for (DataModel::ICaptureParam* position :
                     {m_editorHPositionParam, m_editorVPositionParam}) {
                    if (!position)
                        continue;
                    position->BeginCapture();
                    position->SetValue(kNoEditorPosition);
                    position->EndCapture();
                }
                OnEditorWindowClosed();
            } else {
                // The window stays for the next plug-in; the old editor closes with its native
                // window.
                m_editorWindow->SetEditor(nullptr, nullptr, nullptr, false);
            }
        }
        // Comes after the window let go of its editor, because ReleasePlugin deletes the generic
        // editor that the window may have been showing.
        ReleasePlugin();
    }
    if (holder) {
        // This reference keeps the holder alive independently of the property's value;
        // ReleasePlugin gives it back.
        holder->AddRef();
        m_plugin = holder;
    }
    Plugin::IAudioProcessor* processor = GetProcessor();
    if (!processor) {
        // An error means that the property names a plug-in but no processor came of it; a value
        // that is no hosted plug-in sets 0.
        if (m_property && m_errorParam)
            m_errorParam->SetValue(value ? 1.0 : 0.0);
    } else {
        AttachPlugin();
    }
    UpdatePluginName();
    if (m_loadedParam)
        m_loadedParam->SetValue(processor ? 1.0 : 0.0);
    if (processor) {
        if (requested && m_hostWidget)
            OpenEditorWindow();
        else if (m_editorWindow)
            m_editorWindow->DestroySystemObject();
    }
}

// Expects a loaded plug-in with a processor, which its caller has checked. What is connected here
// has its counterpart in ReleasePlugin.
void CLoadAudioPluginAction::AttachPlugin() {
    Plugin::IAudioProcessor* processor = GetProcessor();
    // The plug-in's parameters are edited from here on: its update thread is this one, whichever
    // thread loaded it.
    Plugin::IAudioPlugin* plugin = m_plugin->Get();
    // The notifier is looked for on the wrapped plug-in's processor, so a wrapper is opened first.
    // Parameters and bypass below still come from the outer processor.
    if (auto* wrapper = dynamic_cast<CAudioPluginWrapper*>(plugin))
        plugin = &wrapper->GetInnerPlugin();
    if (auto* notifier = dynamic_cast<Plugin::IThreadUpdateNotifier*>(plugin->GetAudioProcessor()))
        notifier->BindUpdateThread();
    if (Plugin::IAudioPluginParams* params = processor->GetParams()) {
        const int count = params->GetCount();
        for (int i = 0; i < count; ++i) {
            DataModel::ICaptureParam* param = params->GetItem(i);
            if (!param)
                continue;
            // Parameters that are not persistent report their gestures but not their value
            // changes. The flag is stored with the parameter, so ReleasePlugin removes exactly the
            // listeners added here.
            const bool persistent = Serialization::MetadataIsPersistent(param->GetInfo());
            param->GetBeginCaptureEvent().AddListener(&m_beginEditListener);
            if (persistent)
                param->GetValueChangedEvent().AddListener(&m_changeListener);
            param->GetEndCaptureEvent().AddListener(&m_endEditListener);
            m_hostedParams.push_back({param, persistent});
        }
    }
    if (m_errorParam)
        m_errorParam->SetValue(0.0);
    if (m_bypassParam && IsAlive()) {
        m_bypassParam->BeginCapture();
        m_bypassParam->SetValue(processor->IsBypassed() ? 1.0 : 0.0);
        m_bypassParam->EndCapture();
    }
    // Must be settled before StartTimer, which polls the bypass only if no event was found.
    m_pluginBypassEvent = processor->GetBypassChangedEvent();
    if (m_pluginBypassEvent)
        m_pluginBypassEvent->AddListener(&m_pluginBypassListener);
    StartTimer();
    if (m_mapping) {
        m_mapping->SetHostedPlugin(m_property ? &m_property->GetValue() : nullptr);
        m_mapping->OnPluginTakenUp();
    }
}

// The timer polls the bypass of a processor without a bypass event, and runs on the GUI thread
// what the hosted plug-in's handlers left there and shows the messages the plug-in kept: the
// host widget's timer, else the link context's (which only runs the follow-ups).
void CLoadAudioPluginAction::StartTimer() {
    // A running timer is kept, so calling this twice does not add a second one.
    if (m_timerCommand)
        return;
    System::ITimerProvider* provider =
        m_hostWidget ? &m_hostWidget->GetTimerProvider() : m_contextTimers;
    m_timerCommand =
        GUI::AddTimerCommand(provider, kTimerPeriodMs, this, &CLoadAudioPluginAction::OnTimer);
    if (!m_timerCommand)
        return;
    // The provider is remembered because StopTimer has to remove the command from the one that
    // issued it, even if the host widget has changed since.
    m_timerProvider = provider;
    m_pollsBypass = m_hostWidget && m_bypassParam && !m_pluginBypassEvent;
}

void CLoadAudioPluginAction::StopTimer() {
    if (m_timerCommand && m_timerProvider)
        m_timerProvider->RemoveTimer(m_timerCommand, true);
    m_timerCommand = nullptr;
    m_timerProvider = nullptr;
    m_pollsBypass = false;
}

void CLoadAudioPluginAction::ReleasePlugin() {
    // Tells a preset dialog that is still open that its loader or saver is gone; OpenPresetFile
    // and SavePresetFile compare this mark on return.
    ++m_pluginMark;
    if (m_mapping) {
        m_mapping->ReleasePlugin();
        m_mapping->SetHostedParameters(false, {});
    }
    // Generic editor, listeners and timer are all dropped before Release below, since that may
    // destroy the plug-in and the parameters they refer to.
    delete m_genericEditor;
    m_genericEditor = nullptr;
    for (const SHostedParam& hosted : m_hostedParams) {
        hosted.param->GetBeginCaptureEvent().RemoveListener(&m_beginEditListener);
        if (hosted.listensToValue)
            hosted.param->GetValueChangedEvent().RemoveListener(&m_changeListener);
        hosted.param->GetEndCaptureEvent().RemoveListener(&m_endEditListener);
    }
    m_hostedParams.clear();
    if (m_pluginBypassEvent)
        m_pluginBypassEvent->RemoveListener(&m_pluginBypassListener);
    m_pluginBypassEvent = nullptr;
    StopTimer();
    if (m_plugin)
        m_plugin->Release();
    m_plugin = nullptr;
    // No handler runs any more: what was pending belonged to the plug-in that went.
    m_gestureCount.store(0);
    m_changePending.store(false);
    m_bypassDue.store(false);
    m_notificationDue.store(false);
    m_undoStepDue.store(false);
}

// With a plug-in loaded, a custom name that is not empty wins over the product name, and the
// window title follows. Otherwise the text tells a plug-in that failed to load from a slot that
// holds none; without a property the name stays as it was.
void CLoadAudioPluginAction::UpdatePluginName() {
    if (!m_nameString)
        return;
    Plugin::IAudioPlugin* plugin = m_plugin ? m_plugin->Get() : nullptr;
    if (plugin) {
        const DSP::IConstFilterProductInfo* product = plugin->GetProductInfo();
        Core::CCharString name(product ? product->GetName() : "");
        if (m_customNameString) {
            const char* custom = m_customNameString->GetValue();
            if (custom && *custom)
                name = custom;
        }
        m_nameString->SetValue(name);
        SetEditorTitle();
        return;
    }
    if (m_property)
        m_nameString->SetValue(LoadPluginHostedValue(m_property)
                                   ? "Plug-In Missing!"
                                   : static_cast<const char*>(m_noPluginText));
}

} // namespace Tovik::Audio::PluginHost
