#pragma once

#include "audio/pluginhost/AudioPluginPropertyValue.h"
#include "audio/pluginhost/FilePluginPropertyValue.h"
#include "audio/pluginhost/PluginFileDiscovery.h"
#include "audio/pluginhost/PluginPathCache.h"
#include "core/CharString.h"
#include "core/files/DirectoryWalker.h"
#include "core/files/FolderPaths.h"
#include "core/runtime/DynamicPropertyValueLoader.h"
#include "core/runtime/Iterator.h"
#include "datamodel/capture/Forward.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Tovik::Audio::VSTHost {

class CVSTStateData;

// The VST2 folder used without a "vst_plugins_paths" preference: the first existing one of
// "VstPlugins", "Steinberg/VstPlugins" and "Common Files/Steinberg/VST2" in the programs folder,
// computed once per process; empty when none exists.
const char* GetDefaultVST2Folder();
// The process-wide cache of moved VST2 libraries.
PluginHost::CPluginPathCache& GetVST2PathCache();

// The hosted plug-in value of a VST2 library: the library path and the plug-in's unique
// identifier say what to load. While the library cannot be loaded (missing, refused by the plug-in
// scanner) the value keeps the plug-in's last state record and writes it back unchanged. Paths are
// stored relative to the VST2 search folders of the preferences, and a document naming a library
// that moved is resolved again below them (same file name, then a close name whose plug-in has the
// identifier), the answer kept in the VST2 path cache.
//
// Every library goes through the plug-in scanner's "try" before the first in-process load, so a
// library that crashes or hangs is refused instead of ending the host.
//
// Threads: the GUI thread, as the base; the preference is read under the lock that the value
// shares with its copies.
class CVSTPluginPropertyValue : public PluginHost::TFilePluginPropertyValue<CVSTStateData> {
public:
    static constexpr const char* ClassGUID = "{37B3E375-2258-4189-8507-350088B68F4C}";
    static constexpr const char* kLibraryExtension = "dll";

    CVSTPluginPropertyValue();
    CVSTPluginPropertyValue(const CVSTPluginPropertyValue& other);
    ~CVSTPluginPropertyValue() override;

    // Loads the plug-in of the library (the shell's plug-in of that identifier); whether a plug-in
    // is held afterwards. A library that fails leaves the value missing; failure (when given)
    // then says why when this process refused it.
    bool Load(const char* path, int identifier, std::string* failure = nullptr);
    // Installs an adapter (owned from here on; null unloads, keeping the plug-in's state).
    void SetPlugin(class CVSTPluginAdapter* adapter, const char* path, int identifier);
    // Loads the library the user picked for the missing one; false, nothing changed, when it
    // cannot be loaded or its plug-in has another identifier.
    bool Relocate(const char* path);

    const char* GetLibraryPath() const { return m_path; }
    int GetPluginID() const { return m_pluginID; }
    // The search folders from the preference (or the default folder), rebuilt at every call.
    const System::FolderList& GetSearchFolders();
    // The path as documents store it.
    Core::CCharString GetStoredPath() const;

    const void* GetConstInterface(const char* interfaceGUID) const override;
    void* GetInterface(const char* interfaceGUID) override;
    const char* GetClassGUID() const override { return ClassGUID; }
    bool IsEqual(const DataModel::Objects::IDynamicPropertyValue& other) const override;
    DataModel::Objects::IDynamicPropertyValue* Clone() const override;

    bool Reload() override;

    void ConnectPreferences(Runtime::INamedObjectsFactory& preferences) override;
    void DisconnectPreferences() override;

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    // The search folders' named object of the plug-in model, shared by a value and its copies;
    // empty once disconnected.
    struct SPreferences {
        std::mutex lock;
        std::unique_ptr<DataModel::IConstCaptureString> folders;
    };
    std::shared_ptr<SPreferences> Preferences() const;

    // The candidate's file itself, a cached replacement, or a library found again below the
    // search folders; the candidate unchanged when none exists.
    void FindMovedLibrary(Core::CCharString& candidate, int identifier);
    System::FolderList ReadSearchFolders() const;

    int m_pluginID = 0;
    std::shared_ptr<SPreferences> m_preferences;
    System::FolderList m_searchFolders;
    mutable std::mutex m_lock;
};

// One plug-in of a VST2 library.
class CVSTPluginPropertyValueFactory : public PluginHost::IAudioPluginPropertyValueFactory {
public:
    CVSTPluginPropertyValueFactory(const char* name, const char* path, int identifier)
        : m_name(name)
        , m_path(path)
        , m_pluginID(identifier) {}

    const char* GetName() const override { return m_name; }
    PluginHost::IAudioPluginPropertyValue* CreatePropertyValue() const override;
    std::string GetLoadFailure() const override { return m_loadFailure; }
    PluginHost::IAudioPluginPropertyValueFactory* Clone() const override {
        return new CVSTPluginPropertyValueFactory(m_name, m_path, m_pluginID);
    }
    void Set(const char* name, int identifier) {
        m_name = name;
        m_pluginID = identifier;
    }
    int GetPluginID() const { return m_pluginID; }

private:
    Core::CCharString m_name;
    Core::CCharString m_path;
    int m_pluginID;
    mutable std::string m_loadFailure;
};

// The plug-ins of a VST2 library as the plug-in scanner lists them (a library that the scanner
// refused lists nothing; without a scanner program the library is listed in this process).
class CVSTPluginIterator : public PluginHost::CScannedPluginIterator {
public:
    explicit CVSTPluginIterator(const char* path);

protected:
    const PluginHost::IAudioPluginPropertyValueFactory*
    Describe(const PluginHost::SScannedPlugin& entry) const override;
    std::string
    GetScanID(const PluginHost::IAudioPluginPropertyValueFactory& factory) const override;

private:
    mutable CVSTPluginPropertyValueFactory m_factory;
};

// Accepts a library whose name starts like the missing one's, has its extension, and whose plug-in
// (asked through the plug-in scanner) has the identifier.
class CVSTPluginFileChecker : public System::IFindFileCheck {
public:
    CVSTPluginFileChecker(const char* missingPath, int identifier);
    bool Check(const char* folder, const char* fileName) override;
    int GetThreshold() const { return m_name.GetThreshold(); }

private:
    int m_pluginID;
    PluginHost::CPluginFileNameMatch m_name;
};

// Turns a VST2 library the user picked into a value, offering the choice of a shell's plug-ins.
class CVSTPluginPropertyLoader : public DataModel::Objects::IDynamicPropertyValueLoader {
public:
    static constexpr const char* ClassGUID = "{E7787AC0-ACF0-4D05-835B-2B2873E09513}";

    DataModel::Objects::IDynamicPropertyValue* Load(const char* path) override;
};

} // namespace Tovik::Audio::VSTHost
