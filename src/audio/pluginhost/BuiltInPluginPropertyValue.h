#pragma once

#include "audio/pluginhost/AudioPluginPropertyValue.h"
#include "core/CharString.h"
#include "datamodel/capture/Forward.h"

#include <memory>
#include <string>

namespace Tovik::Audio::PluginHost {

// The hosted plug-in value of a plug-in compiled into the program: the class registry creates the
// plug-in from its identifier (a class GUID). The value keeps the plug-in's state as XML text while
// none is installed, so that unloading and loading again (an oversampling change) carries it over,
// and stores it under a key derived from the identifier.
//
// The plug-in core presents a running instance through such a value (the self-plugin maker of this
// library). That value holds the instance itself, whose state document contains the value again:
// it writes its settings and identity only, never the instance's document, and a Serialize entered
// again while it runs fails at once instead of recursing.
//
// Ownership and threads as the base.
class CBuiltInPluginPropertyValue : public CAudioPluginPropertyValue {
public:
    static constexpr const char* ClassGUID = "{3E2902C6-FFDD-448D-8848-B2BE23C77690}";

    CBuiltInPluginPropertyValue() = default;
    CBuiltInPluginPropertyValue(const CBuiltInPluginPropertyValue& other);
    ~CBuiltInPluginPropertyValue() override;

    // Creates the plug-in of that identifier through the class registry and installs it; whether
    // a plug-in is installed afterwards.
    bool Load(const char* identifier);
    // Installs an already created plug-in (owned from here on) under the identifier; null
    // unloads, keeping the unloaded plug-in's state.
    void InstallPlugin(Plugin::IAudioPlugin* plugin, const char* identifier);
    // Marks the installed plug-in as the running instance that holds this value in its own state
    // (the self-plugin maker does); installing another plug-in clears the mark.
    void SetHoldsRunningInstance() { m_holdsRunningInstance = GetPlugin() != nullptr; }
    bool HoldsRunningInstance() const { return m_holdsRunningInstance && GetPlugin() != nullptr; }

    const char* GetIdentifier() const { return m_identifier; }
    // The kept state, null when none.
    const char* GetKeptState() const {
        return m_keptState ? static_cast<const char*>(*m_keptState) : nullptr;
    }
    // "plugin" followed by the identifier, in the name-safe Base64.
    static std::string StateKey(const char* identifier);

    const void* GetConstInterface(const char* interfaceGUID) const override;
    void* GetInterface(const char* interfaceGUID) override;

    Core::CCharString GetPluginName() const override;
    bool Reload() override;
    DataModel::Objects::IDynamicPropertyValue* Clone() const override;
    const char* GetClassGUID() const override { return ClassGUID; }

    void ConnectPreferences(Runtime::INamedObjectsFactory&) override {}
    void DisconnectPreferences() override {}
    void ConnectMetadata(Runtime::INamedObjectsFactory& metadata) override;
    void DisconnectMetadata() override;

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    using LockItem = Core::IRefCountItem<DataModel::IConstCaptureParam*>;

    // The installed plug-in's state as a "Root" document's text; false when it cannot be written.
    bool WritePluginState(Core::CCharString& text) const;
    // Has the installed plug-in read a stored state; false when it does not parse or read.
    bool ReadPluginState(const char* text, const Containers::IConstNamedAttributes* metadata);
    bool IsControllerLocked() const;
    void ReleaseLock();

    Core::CCharString m_pluginName;
    Core::CCharString m_identifier;
    std::unique_ptr<Core::CCharString> m_keptState;
    LockItem* m_lock = nullptr;
    bool m_holdsRunningInstance = false;
};

} // namespace Tovik::Audio::PluginHost
