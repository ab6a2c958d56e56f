#pragma once

#include "audio/dsp/FilterProductInfo.h"
#include "audio/pluginhost/AudioPluginPropertyValue.h"
#include "audio/pluginhost/HostedPluginMessages.h"
#include "core/CharString.h"
#include "core/files/Path.h"
#include "core/text/StringUtils.h"
#include "serialization/DataStream.h"
#include "serialization/MemDataObject.h"

#include <memory>
#include <mutex>
#include <string>

namespace Tovik::Audio::PluginHost {

// What the values of plug-ins loaded from files (VST2 libraries, VST3 modules) share: the file
// path, the plug-in name as last known, the state record kept while no plug-in is loaded
// (StateData: copyable, serializable, its record in GetData), the editor auto-scale flag, and the
// document entries around the identifier. The derived value says how its plug-in is identified,
// found and loaded.
//
// A loaded plug-in's state is what it saves; the value also keeps the last record it knew of it
// (the one it was loaded with, or its last good save). When the plug-in cannot save (it failed,
// or its save fails) or refused the record it was given and the user has not changed it since,
// that record is what the value writes and hands on to a reload: a failing plug-in never costs
// the document its state, and never turns it into an empty record.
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
        , m_autoScaleEditor(other.m_autoScaleEditor)
        , m_kept(other.m_kept) {}

    void* GetInterface(const char* interfaceGUID) override {
        if (interfaceGUID && Core::StringUtils::AreEqual(interfaceGUID, EditorScalingGUID))
            return static_cast<IPluginEditorScaling*>(this);
        return CAudioPluginPropertyValue::GetInterface(interfaceGUID);
    }
    bool IsSameFile(const TFilePluginPropertyValue& other) const {
        return Core::StringUtils::AreEqual(other.m_path, m_path) &&
               other.m_autoScaleEditor == m_autoScaleEditor;
    }

    // Without a new plug-in, the state of the one loaded (its save, else the record kept for it)
    // becomes the saved state when it is of the same identifier; then the file is the new path
    // and the loaded plug-in is released. A plug-in of which nothing is known leaves no saved
    // state: the next one starts from its own defaults.
    void ReleaseKeepingState(bool newPlugin, bool sameIdentifier, const char* path) {
        const Core::CCharString newPath(path ? path : "");
        if (!newPlugin && GetPlugin() != nullptr) {
            std::unique_ptr<StateData> state = sameIdentifier ? TakeLoadedState() : nullptr;
            m_savedState = std::move(state);
        }
        // Clones that still hold the plug-in keep what is known of it.
        m_kept = std::make_shared<SKept>();
        m_path = newPath;
        ReleasePlugin();
    }

    // Holds the new plug-in (not null), initialised when the host asked for a sample rate, with
    // the saved state applied; that record becomes the one kept for the plug-in.
    void InstallPlugin(Plugin::IAudioPlugin* plugin) {
        const char* name = plugin->GetProductInfo()->GetName();
        m_pluginName = name ? name : "";
        CAudioPluginPropertyValue::SetPlugin(plugin);
        if (GetRequestedSettings().sampleRate > 0.0)
            InitPlugin(!m_savedState);
        std::unique_ptr<StateData> record = std::move(m_savedState);
        bool refused = false;
        if (record) {
            if (PluginItem* item = GetPlugin()) {
                item->Get()->DeSerialize(record->GetData());
                refused = RefusedByPlugin(*item->Get());
            }
        }
        const std::lock_guard lock(m_kept->mutex);
        m_kept->record = std::move(record);
        m_kept->inPlace = refused;
    }

    // "savedState", the state record under the key, "pluginName", "autoScaleEditor"; whether
    // every write succeeded. A plug-in that cannot save is written as the record kept for it
    // (or as none, when nothing is known of it): the document is still whole.
    bool WriteStateEntries(Serialization::IWriteDataStream& stream, const std::string& key) const {
        std::unique_ptr<StateData> loaded = GetPlugin() != nullptr ? TakeLoadedState() : nullptr;
        const StateData* record = GetPlugin() != nullptr ? loaded.get() : m_savedState.get();
        bool ok = stream.WriteBool("savedState", record != nullptr);
        if (record)
            ok = stream.WriteObject(key.c_str(), *record) && ok;
        ok = stream.WriteString("pluginName", GetPluginName()) && ok;
        return stream.WriteBool("autoScaleEditor", m_autoScaleEditor) && ok;
    }

    // The loaded plug-in's state as a record: its save when it can save and the record kept does
    // not stand in its place (it took that record, or the user changed it since it refused it),
    // which is then the one kept; else a copy of the record kept (null when none).
    std::unique_ptr<StateData> TakeLoadedState() const {
        PluginItem* item = GetPlugin();
        const std::lock_guard lock(m_kept->mutex);
        if (item != nullptr && !(m_kept->inPlace && RefusedByPlugin(*item->Get()))) {
            Serialization::CMemDataObject saved;
            auto state = std::make_unique<StateData>();
            if (item->Get()->Serialize(saved) && state->DeSerialize(saved)) {
                m_kept->record = std::make_unique<StateData>(*state);
                m_kept->inPlace = false;
                return state;
            }
        }
        return m_kept->record ? std::make_unique<StateData>(*m_kept->record) : nullptr;
    }

    static bool RefusedByPlugin(const Plugin::IAudioPlugin& plugin) {
        const IHostedRecordRefusal* refusal = GetHostedRecordRefusal(&plugin);
        return refusal != nullptr && refusal->RefusedLastRecord();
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
            const char* name = HoldsObject(stream, key.c_str()) ? key.c_str()
                               : HoldsObject(stream, "plugin")  ? "plugin"
                                                                : nullptr;
            if (name == nullptr)
                result = false;
            else if (PluginItem* item = GetPlugin())
                ReadIntoPlugin(stream, name, *item->Get());
            else {
                if (!m_savedState)
                    m_savedState = std::make_unique<StateData>();
                result = stream.ReadObject(name, *m_savedState) && result;
            }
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

private:
    // Answers whether the stream holds an object of the name, reading nothing of it.
    struct SObjectProbe : Serialization::IDeSerialize {
        bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }
    };
    static bool HoldsObject(const Serialization::IReadDataStream& stream, const char* name) {
        SObjectProbe probe;
        return stream.ReadObject(name, probe);
    }

    // The record of the name into the loaded plug-in. Whatever it answers, the slot keeps its
    // plug-in: a record it refused (or met failed) is kept in its place, to be written back.
    void ReadIntoPlugin(const Serialization::IReadDataStream& stream, const char* name,
                        Plugin::IAudioPlugin& plugin) {
        stream.ReadObject(name, plugin);
        const bool refused = RefusedByPlugin(plugin);
        const std::lock_guard lock(m_kept->mutex);
        if (stream.IsIncremental()) {
            // Changes over what the plug-in holds: the kept record follows them too.
            if (m_kept->record)
                stream.ReadObject(name, *m_kept->record);
            m_kept->inPlace = m_kept->inPlace && refused;
            return;
        }
        auto record = std::make_unique<StateData>();
        stream.ReadObject(name, *record);
        m_kept->record = std::move(record);
        m_kept->inPlace = refused;
    }

    // The last record known of the loaded plug-in, and whether it stands in the plug-in's place
    // (the plug-in refused it; the plug-in's own answer says until when): the plug-in's, so shared
    // by the clones that share it. Saving may run on another thread than restoring.
    struct SKept {
        std::mutex mutex;
        std::unique_ptr<StateData> record;
        bool inPlace = false;
    };
    std::shared_ptr<SKept> m_kept = std::make_shared<SKept>();
};

} // namespace Tovik::Audio::PluginHost
