#pragma once

#include "audio/dsp/FilterProductInfo.h"
#include "audio/pluginhost/AudioPluginPropertyValue.h"
#include "core/CharString.h"
#include "core/files/Path.h"
#include "core/text/StringUtils.h"
#include "serialization/DataStream.h"
#include "serialization/MemDataObject.h"

#include <memory>
#include <string>

namespace Tovik::Audio::PluginHost {

// What the values of plug-ins loaded from files (VST2 libraries, VST3 modules) share: the file
// path, the plug-in name as last known, the state record kept while no plug-in is loaded
// (StateData: copyable, serializable, its record in GetData), the editor auto-scale flag, and the
// document entries around the identifier. The derived value says how its plug-in is identified,
// found and loaded.
template <class StateData>
class TFilePluginPropertyValue : public CAudioPluginPropertyValue,
                                 public virtual IPluginEditorScaling {
public:
    static constexpr const char* EditorScalingGUID = IPluginEditorScaling::InterfaceGUID;

    bool HasSavedState() const { return m_savedState != nullptr; }

    // The loaded plug-in's product name, else the stored name, else the file name without its
    // extension.
    Core::CCharString GetPluginName() const override {
        if (PluginItem* item = GetPlugin()) {
            const DSP::IConstFilterProductInfo* info = item->Get()->GetProductInfo();
            const char* name = info ? info->GetName() : nullptr;
            return name ? name : "";
        }
        if (!m_pluginName.IsEmpty())
            return m_pluginName;
        const std::unique_ptr<char[]> name(System::CPath(m_path).GetFileNameWithoutExtension());
        return name ? name.get() : "";
    }

    void SetAutoScaleEditor(bool autoScale) override {
        if (autoScale == m_autoScaleEditor)
            return;
        m_autoScaleEditor = autoScale;
        Reload();
    }
    bool IsAutoScaleEditor() const override { return m_autoScaleEditor; }

protected:
    TFilePluginPropertyValue() = default;
    TFilePluginPropertyValue(const TFilePluginPropertyValue& other)
        : CAudioPluginPropertyValue(other)
        , m_path(other.m_path)
        , m_pluginName(other.m_pluginName)
        , m_savedState(other.m_savedState ? std::make_unique<StateData>(*other.m_savedState)
                                          : nullptr)
        , m_autoScaleEditor(other.m_autoScaleEditor) {}

    void* GetInterface(const char* interfaceGUID) override {
        if (interfaceGUID && Core::StringUtils::AreEqual(interfaceGUID, EditorScalingGUID))
            return static_cast<IPluginEditorScaling*>(this);
        return CAudioPluginPropertyValue::GetInterface(interfaceGUID);
    }
    bool IsSameFile(const TFilePluginPropertyValue& other) const {
        return Core::StringUtils::AreEqual(other.m_path, m_path) &&
               other.m_autoScaleEditor == m_autoScaleEditor;
    }

    // Without a new plug-in, the loaded one's state goes into the saved state when it is of the
    // same identifier (an empty saved state at least); then the file is the new path and the
    // loaded plug-in is released.
    void ReleaseKeepingState(bool newPlugin, bool sameIdentifier, const char* path) {
        const Core::CCharString newPath(path ? path : "");
        if (!newPlugin) {
            if (!m_savedState)
                m_savedState = std::make_unique<StateData>();
            if (PluginItem* item = GetPlugin(); item && sameIdentifier) {
                Serialization::CMemDataObject record;
                if (item->Get()->Serialize(record)) {
                    auto state = std::make_unique<StateData>();
                    if (state->DeSerialize(record))
                        m_savedState = std::move(state);
                }
            }
        }
        m_path = newPath;
        ReleasePlugin();
    }

    // Holds the new plug-in (not null), initialised when the host asked for a sample rate, with
    // the saved state applied and dropped.
    void InstallPlugin(Plugin::IAudioPlugin* plugin) {
        const char* name = plugin->GetProductInfo()->GetName();
        m_pluginName = name ? name : "";
        CAudioPluginPropertyValue::SetPlugin(plugin);
        if (GetRequestedSettings().sampleRate > 0.0)
            InitPlugin(!m_savedState);
        if (m_savedState) {
            if (PluginItem* item = GetPlugin())
                item->Get()->DeSerialize(m_savedState->GetData());
            m_savedState.reset();
        }
    }

    // "savedState", the state record under the key, "pluginName", "autoScaleEditor"; whether
    // every write succeeded.
    bool WriteStateEntries(Serialization::IWriteDataStream& stream, const std::string& key) const {
        PluginItem* item = GetPlugin();
        bool ok = stream.WriteBool("savedState", item || m_savedState);
        if (item)
            ok = stream.WriteObject(key.c_str(), *item->Get()) && ok;
        else if (m_savedState)
            ok = stream.WriteObject(key.c_str(), *m_savedState) && ok;
        ok = stream.WriteString("pluginName", GetPluginName()) && ok;
        return stream.WriteBool("autoScaleEditor", m_autoScaleEditor) && ok;
    }

    // "autoScaleEditor" (missing: false, unless incremental) and "type" (ignored); whether the
    // flag changed.
    bool ReadLeadingEntries(const Serialization::IReadDataStream& stream) {
        const bool autoScale = m_autoScaleEditor;
        if (!stream.ReadBool("autoScaleEditor", m_autoScaleEditor) && !stream.IsIncremental())
            m_autoScaleEditor = false;
        char* ignored = nullptr;
        stream.ReadString("type", ignored);
        delete[] ignored;
        return autoScale != m_autoScaleEditor;
    }

    // "savedState" and the state record (under the key, else under "plugin") into the loaded
    // plug-in or the saved state, then "pluginName"; the result anded with what failed.
    bool ReadStateEntries(const Serialization::IReadDataStream& stream, const std::string& key,
                          bool result) {
        const bool incremental = stream.IsIncremental();
        bool saved = false;
        if (!stream.ReadBool("savedState", saved)) {
            saved = incremental;
            result = false;
        }
        if (saved) {
            Serialization::IDeSerialize* target = nullptr;
            if (PluginItem* item = GetPlugin())
                target = item->Get();
            else if (m_savedState)
                target = m_savedState.get();
            if (target && !stream.ReadObject(key.c_str(), *target))
                result = stream.ReadObject("plugin", *target) && result;
        }
        char* name = nullptr;
        if (stream.ReadString("pluginName", name)) {
            m_pluginName = name ? name : "";
            delete[] name;
        } else if (!incremental) {
            m_pluginName.Clear();
        }
        return result;
    }

    Core::CCharString m_path;
    Core::CCharString m_pluginName;
    std::unique_ptr<StateData> m_savedState;
    bool m_autoScaleEditor = false;
};

} // namespace Tovik::Audio::PluginHost
