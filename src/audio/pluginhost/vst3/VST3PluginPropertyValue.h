#pragma once

#include "audio/pluginhost/AudioPluginPropertyValue.h"
#include "audio/pluginhost/FilePluginPropertyValue.h"
#include "audio/pluginhost/PluginFileDiscovery.h"
#include "audio/pluginhost/PluginPathCache.h"
#include "core/CharString.h"
#include "core/files/DirectoryWalker.h"
#include "core/files/FolderPaths.h"
#include "core/runtime/DynamicPropertyValueLoader.h"
#include "vst/vst3/FUID.h"

#include <memory>
#include <string>

namespace Tovik::Audio::VST3Host {

class CVST3StateData;

// The VST3 folder: "Common Files/VST3" in the programs folder, computed once per process.
const char* GetDefaultVST3Folder();
// The process-wide cache of moved VST3 modules.
PluginHost::CPluginPathCache& GetVST3PathCache();

// The hosted plug-in value of one class of a VST3 module: the module path and the class
// identifier say what to load. While the module cannot be loaded (missing, refused by the plug-in
// scanner) the value keeps the plug-in's last state record and writes it back unchanged. Paths
// are stored relative to the default VST3 folder, and a document naming a module that moved is
// resolved again below it (same file name, then a close name whose module has the class), the
// answer kept in the VST3 path cache.
//
// Every module and class goes through the plug-in scanner's "try" before the first in-process
// load, so a module that crashes or hangs is refused instead of ending the host.
//
// Threads: the GUI thread, as the base.
class CVST3PluginPropertyValue : public PluginHost::TFilePluginPropertyValue<CVST3StateData> {
public:
    static constexpr const char* ClassGUID = "{F3E2022D-A285-4F68-9D9A-9BD01C3C1479}";
    static constexpr const char* kModuleExtension = "vst3";

    CVST3PluginPropertyValue();
    CVST3PluginPropertyValue(const CVST3PluginPropertyValue& other);
    ~CVST3PluginPropertyValue() override;

    // Loads the class of the module; whether a plug-in is held afterwards. A module that fails
    // leaves the value missing.
    // failure (when given) says why when this process refused the plug-in.
    bool Load(const char* path, const Steinberg::FUID& classId, std::string* failure = nullptr);
    // Installs an adapter (owned from here on; null unloads, keeping the plug-in's state).
    void SetAdapter(Plugin::IAudioPlugin* adapter, const char* path,
                    const Steinberg::FUID& classId);
    // Loads the module the user picked for the missing one; false, nothing changed, when its
    // class does not load.
    bool Relocate(const char* path);

    const char* GetModulePath() const { return m_path; }
    const Steinberg::FUID& GetClassId() const { return m_classId; }
    // The path as documents store it.
    Core::CCharString GetStoredPath() const;

    const void* GetConstInterface(const char* interfaceGUID) const override;
    void* GetInterface(const char* interfaceGUID) override;
    const char* GetClassGUID() const override { return ClassGUID; }
    bool IsEqual(const DataModel::Objects::IDynamicPropertyValue& other) const override;
    DataModel::Objects::IDynamicPropertyValue* Clone() const override;

    bool Reload() override;

    // The VST3 folder is no preference.
    void ConnectPreferences(Runtime::INamedObjectsFactory&) override {}
    void DisconnectPreferences() override {}

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    Steinberg::FUID m_classId;
};

// One audio class of a VST3 module.
class CVST3PluginPropertyValueFactory : public PluginHost::IAudioPluginPropertyValueFactory {
public:
    CVST3PluginPropertyValueFactory(const char* name, const char* path,
                                    const Steinberg::FUID& classId)
        : m_name(name)
        , m_path(path)
        , m_classId(classId) {}

    const char* GetName() const override { return m_name; }
    PluginHost::IAudioPluginPropertyValue* CreatePropertyValue() const override;
    std::string GetLoadFailure() const override { return m_loadFailure; }
    PluginHost::IAudioPluginPropertyValueFactory* Clone() const override {
        return new CVST3PluginPropertyValueFactory(m_name, m_path, m_classId);
    }
    void Set(const char* name, const Steinberg::FUID& classId) {
        m_name = name;
        m_classId = classId;
    }
    const Steinberg::FUID& GetClassId() const { return m_classId; }

private:
    Core::CCharString m_name;
    Core::CCharString m_path;
    Steinberg::FUID m_classId;
    mutable std::string m_loadFailure;
};

// The audio classes of a VST3 module as the plug-in scanner lists them (a module that the scanner
// refused lists nothing; without a scanner program the module is listed in this process).
class CVST3PluginIterator : public PluginHost::CScannedPluginIterator {
public:
    explicit CVST3PluginIterator(const char* path);

protected:
    const PluginHost::IAudioPluginPropertyValueFactory*
    Describe(const PluginHost::SScannedPlugin& entry) const override;
    std::string
    GetScanID(const PluginHost::IAudioPluginPropertyValueFactory& factory) const override;

private:
    mutable CVST3PluginPropertyValueFactory m_factory;
};

// Accepts a module whose name starts like the missing one's, has its extension, and that (asked
// through the plug-in scanner) has the class.
class CVST3PluginFileChecker : public System::IFindFileCheck {
public:
    CVST3PluginFileChecker(const char* missingPath, const Steinberg::FUID& classId);
    bool Check(const char* folder, const char* fileName) override;
    int GetThreshold() const { return m_name.GetThreshold(); }

private:
    Steinberg::FUID m_classId;
    PluginHost::CPluginFileNameMatch m_name;
};

// Turns a VST3 module the user picked into a value, offering the choice of its audio classes.
class CVST3PluginPropertyLoader : public DataModel::Objects::IDynamicPropertyValueLoader {
public:
    static constexpr const char* ClassGUID = "{5B0B1FE2-600B-465C-8475-406D0F298701}";

    DataModel::Objects::IDynamicPropertyValue* Load(const char* path) override;
};

} // namespace Tovik::Audio::VST3Host
