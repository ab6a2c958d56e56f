/*
 * Ties a hosted VST2 plug-in to the data model as a property value that can be loaded, copied,
 * compared, moved to another path and stored. A path and an identifier become an adapter, which
 * SetPlugin installs in place of the previous one. Restoring takes the settings first, then finds
 * and loads the library, and reads the plug-in's state last, because the state's key depends on
 * the identifier that loading settles. Copies share one preferences object, guarded by its own
 * lock, while each value's pointer to it has a separate lock. The iterator and the file checker
 * serve listing a library's plug-ins and recognising a moved one.
 */
#include "audio/pluginhost/vst/VSTPluginPropertyValue.h"

#include "audio/dsp/FilterProductInfo.h"
#include "audio/pluginhost/PluginFileDiscovery.h"
#include "audio/pluginhost/vst/VSTPluginAdapter.h"
#include "core/files/Path.h"
#include "core/files/SpecialFolders.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "core/runtime/ObjectsFactory.h"
#include "core/text/StringUtils.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "gui/windows/WindowGeometry.h"
#include "serialization/DataStream.h"
#include "serialization/MemDataObject.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace Tovik::Audio::VSTHost {

namespace {

constexpr const char* kVst2ScanFormat = "vst2";
constexpr const char* kVst2Kind = "VST";
constexpr const char* kVst2PreferenceNames[] = {"vst_plugins_paths", "vst_plugins_paths_x64",
                                                "vst_plugins_path", "vst_plugins_path_x64"};

// Takes over a buffer allocated with new[] and frees it once copied. Null becomes an empty string,
// since std::string must not be built from a null pointer.
std::string Vst2Text(char* owned) {
    const std::unique_ptr<char[]> text(owned);
    return text ? text.get() : "";
}

// A missing file or one the scanner disallows gives null before any plug-in code is loaded, and
// failure is then left as the caller had it.
CVSTPluginAdapter* CreateScannedVst2Adapter(const char* path, int identifier,
                                            std::string* failure = nullptr) {
    if (!PluginHost::PluginFileExists(path) ||
        !PluginHost::PluginScannerAllows(kVst2ScanFormat, path, std::to_string(identifier)))
        return nullptr;
    return CVSTPluginAdapter::Create(path, identifier, failure);
}

// The cast keeps a minus sign out of the key: -1 gives "plugin4294967295". Serialize and
// DeSerialize must build the same key, or the stored state is not found again.
std::string Vst2StateKey(int identifier) {
    return "plugin" + std::to_string(static_cast<std::uint32_t>(identifier));
}

std::string ComputeDefaultVst2Folder() {
    char* programs = nullptr;
    System::GetProgramFilesFolder(programs);
    const std::string base = Vst2Text(programs);
    if (base.empty())
        return {};
    // Ordered by preference, as the first existing folder wins. Null fills the unused places of
    // shorter rows.
    const char* const candidates[][3] = {{"VstPlugins", nullptr, nullptr},
                                         {"Steinberg", "VstPlugins", nullptr},
                                         {"Common Files", "Steinberg", "VST2"}};
    for (const auto& components : candidates) {
        System::CPath folder(base.c_str());
        for (const char* component : components)
            if (component)
                folder.Append(component);
        // With an error code the check does not throw; a folder that cannot be examined counts as
        // absent and the next candidate is tried.
        std::error_code error;
        if (std::filesystem::is_directory(folder.GetString(), error))
            return folder.GetString();
    }
    return {};
}

} // namespace

const char* GetDefaultVST2Folder() {
    // Computed on the first call and kept, so the returned pointer stays valid, but a folder
    // created later is not noticed while the program runs.
    static const std::string folder = ComputeDefaultVst2Folder();
    return folder.c_str();
}

PluginHost::CPluginPathCache& GetVST2PathCache() {
    static PluginHost::CPluginPathCache cache;
    return cache;
}

// CVSTPluginPropertyValue

CVSTPluginPropertyValue::CVSTPluginPropertyValue() = default;

// The preferences pointer is read through Preferences() because the source's lock guards it. The
// copy shares the object, so disconnecting one value affects both.
CVSTPluginPropertyValue::CVSTPluginPropertyValue(const CVSTPluginPropertyValue& other)
    : TFilePluginPropertyValue(other)
    , m_pluginID(other.m_pluginID)
    , m_preferences(other.Preferences()) {}

CVSTPluginPropertyValue::~CVSTPluginPropertyValue() {
    m_savedState.reset();
}

const void* CVSTPluginPropertyValue::GetConstInterface(const char* interfaceGUID) const {
    return const_cast<CVSTPluginPropertyValue*>(this)->GetInterface(interfaceGUID);
}

// The result loses its type as a void pointer, so a caller must cast it back to exactly this
// class, as IsEqual does. A null GUID goes on to the base class.
void* CVSTPluginPropertyValue::GetInterface(const char* interfaceGUID) {
    if (interfaceGUID && Core::StringUtils::AreEqual(interfaceGUID, ClassGUID))
        return this;
    return TFilePluginPropertyValue::GetInterface(interfaceGUID);
}

bool CVSTPluginPropertyValue::IsEqual(
    const DataModel::Objects::IDynamicPropertyValue& other) const {
    if (!CAudioPluginPropertyValue::IsEqual(other))
        return false;
    // Null when the other value is of another kind, which makes the two unequal.
    const auto* vst =
        static_cast<const CVSTPluginPropertyValue*>(other.GetConstInterface(ClassGUID));
    return vst && vst->m_pluginID == m_pluginID && IsSameFile(*vst);
}

DataModel::Objects::IDynamicPropertyValue* CVSTPluginPropertyValue::Clone() const {
    return new CVSTPluginPropertyValue(*this);
}

bool CVSTPluginPropertyValue::Reload() {
    // Local copies, so that the calls below are not handed text belonging to a member that changes
    // under them.
    const Core::CCharString path(m_path);
    const int identifier = m_pluginID;
    // Clears the current plug-in before Load creates its successor; Load alone creates the new
    // adapter first.
    SetPlugin(nullptr, path, identifier);
    return Load(path, identifier);
}

bool CVSTPluginPropertyValue::Load(const char* path, int identifier, std::string* failure) {
    // Held until Load returns, so that creating and installing the plug-in both happen inside the
    // scope.
    std::optional<GUI::CDpiUnawareScope> unaware;
    if (m_autoScaleEditor)
        unaware.emplace();
    CVSTPluginAdapter* adapter = CreateScannedVst2Adapter(path, identifier, failure);
    if (adapter) {
        // The plug-in's own identifier replaces the requested one: asked for 0, a library may
        // report 1234. If m_pluginID is already 1234, saved state and name stay; otherwise both
        // are dropped. This must precede SetPlugin, which overwrites m_pluginID.
        identifier = adapter->GetUniqueID();
        if (identifier != m_pluginID)
            m_savedState.reset();
    }
    if (identifier != m_pluginID)
        m_pluginName.Clear();
    SetPlugin(adapter, path, identifier);
    return GetPlugin() != nullptr;
}

void CVSTPluginPropertyValue::SetPlugin(CVSTPluginAdapter* adapter, const char* path,
                                        int identifier) {
    // Must run before the assignment below, since it is told whether the identifier stays the
    // same.
    ReleaseKeepingState(adapter != nullptr, identifier == m_pluginID, path);
    m_pluginID = identifier;
    if (!adapter)
        return;
    m_pluginID = adapter->GetUniqueID();
    InstallPlugin(adapter);
}

// The new adapter is created and checked before the current plug-in is touched, so a false answer
// leaves the value unchanged. Until SetPlugin receives the adapter, this method owns it and must
// delete it.
bool CVSTPluginPropertyValue::Relocate(const char* path) {
    CVSTPluginAdapter* adapter = CreateScannedVst2Adapter(path, m_pluginID);
    if (!adapter)
        return false;
    if (adapter->GetUniqueID() != m_pluginID) {
        delete adapter;
        return false;
    }
    SetPlugin(adapter, path, m_pluginID);
    return true;
}

void CVSTPluginPropertyValue::ConnectPreferences(Runtime::INamedObjectsFactory& preferences) {
    if (m_preferences)
        return;
    // The first name the factory can supply wins, so the order of the array matters.
    for (const char* name : kVst2PreferenceNames) {
        void* object = preferences.CreateObject(
            name, Runtime::TTypeInfoTraits<DataModel::IConstCaptureString>::GUID);
        if (object) {
            auto shared = std::make_shared<SPreferences>();
            shared->folders.reset(static_cast<DataModel::IConstCaptureString*>(object));
            const std::lock_guard lock(m_lock);
            m_preferences = std::move(shared);
            return;
        }
    }
}

// The copies share the named object: it goes now, for all of them, while the model that owns it
// is still there (a copy in a reader's hands may go after the model).
void CVSTPluginPropertyValue::DisconnectPreferences() {
    std::shared_ptr<SPreferences> shared;
    {
        // This lock is released before the shared one is taken, so the two are never held together
        // here.
        const std::lock_guard lock(m_lock);
        shared = std::move(m_preferences);
    }
    if (shared) {
        // Waits for a reader that is inside GetValue in ReadSearchFolders. Copies still holding
        // the shared structure then find no object and use the default folder.
        const std::lock_guard lock(shared->lock);
        shared->folders.reset();
    }
}

std::shared_ptr<CVSTPluginPropertyValue::SPreferences>
CVSTPluginPropertyValue::Preferences() const {
    // Returns a counted copy, which keeps the structure alive for the caller after the lock is
    // released.
    const std::lock_guard lock(m_lock);
    return m_preferences;
}

System::FolderList CVSTPluginPropertyValue::ReadSearchFolders() const {
    System::FolderList folders;
    if (const std::shared_ptr<SPreferences> shared = Preferences()) {
        const std::lock_guard lock(shared->lock);
        // A connected preference is used even if it yields no folders; the default folder stands
        // in only when there is no object.
        if (shared->folders) {
            System::AddFoldersFromList(folders, shared->folders->GetValue(), ';');
            return folders;
        }
    }
    System::AddFoldersFromList(folders, GetDefaultVST2Folder(), ';');
    return folders;
}

const System::FolderList& CVSTPluginPropertyValue::GetSearchFolders() {
    // Refreshed on each call, so the returned reference shows new contents after the next one.
    // Const methods use ReadSearchFolders instead, which touches no member list.
    m_searchFolders = ReadSearchFolders();
    return m_searchFolders;
}

Core::CCharString CVSTPluginPropertyValue::GetStoredPath() const {
    return PluginHost::MakeStoredPluginPath(ReadSearchFolders(), m_path);
}

bool CVSTPluginPropertyValue::Serialize(Serialization::IWriteDataStream& stream) const {
    // Each write stands left of the &&, so a failed one does not stop the later entries from being
    // written.
    bool ok = WriteSettings(stream);
    ok = stream.WriteString("type", "vst") && ok;
    ok = stream.WriteString("path", GetStoredPath()) && ok;
    ok = stream.WriteInt("pluginID", m_pluginID) && ok;
    return WriteStateEntries(stream, Vst2StateKey(m_pluginID)) && ok;
}

// The candidate enters as the expected path and may be replaced by the place where the library was
// found.
void CVSTPluginPropertyValue::FindMovedLibrary(Core::CCharString& candidate, int identifier) {
    CVSTPluginFileChecker checker(candidate, identifier);
    PluginHost::FindMovedPluginFile(GetVST2PathCache(), GetSearchFolders(), candidate, checker);
}

bool CVSTPluginPropertyValue::DeSerialize(const Serialization::IReadDataStream& stream) {
    const bool incremental = stream.IsIncremental();
    bool changed = ReadSettings(stream);
    changed = ReadLeadingEntries(stream) || changed;

    // An incremental stream without an identifier keeps the current one; a complete stream without
    // it means 0.
    int identifier = incremental ? m_pluginID : 0;
    char* storedText = nullptr;
    const bool pathRead = stream.ReadString("path", storedText);
    const std::string stored = Vst2Text(storedText);
    const bool idRead = stream.ReadInt("pluginID", identifier);
    bool result = pathRead;

    // Starting from the current path lets a record that holds only a new identifier trigger a load
    // too.
    Core::CCharString candidate(m_path);
    if (pathRead)
        candidate = PluginHost::ReadStoredPluginPath(GetSearchFolders(), stored.c_str(),
                                                     kLibraryExtension, true);
    if ((pathRead || idRead) &&
        (!Core::StringUtils::AreEqual(candidate, m_path) || identifier != m_pluginID)) {
        FindMovedLibrary(candidate, identifier);
        Load(candidate, identifier);
        // The plug-in was just loaded with the settings read above, so a Reload for them would
        // only repeat the work.
        changed = false;
    }
    if (GetPlugin() && changed && GetRequestedSettings().sampleRate > 0.0)
        Reload();

    // Uses m_pluginID rather than the identifier read: a record without one gives 0, but if the
    // loaded plug-in reports 1234, the key is "plugin1234".
    result = ReadStateEntries(stream, Vst2StateKey(m_pluginID), result);
    return incremental || result;
}

// CVSTPluginPropertyValueFactory

PluginHost::IAudioPluginPropertyValue* CVSTPluginPropertyValueFactory::CreatePropertyValue() const {
    if (m_pluginID < 0)
        return nullptr;
    auto value = std::make_unique<CVSTPluginPropertyValue>();
    // Clears the text of an earlier attempt, since a file refused before creation writes no
    // failure of its own.
    m_loadFailure.clear();
    if (!value->Load(m_path, m_pluginID, &m_loadFailure))
        return nullptr;
    return value.release();
}

// CVSTPluginIterator

CVSTPluginIterator::CVSTPluginIterator(const char* path)
    : m_factory("", path, 0) {
    // The listing is passed as a function, so the library is loaded only if ReadList calls it. The
    // failure text is copied out because the shell dies with the call.
    ReadList(kVst2ScanFormat, path, [path](std::vector<PluginHost::SScannedPlugin>& entries) {
        CVSTPluginAdapter::CVSTShellIterator shell(path);
        for (shell.First();
             !shell.IsEnd() && entries.size() < CVSTPluginAdapter::CVSTShellIterator::kMaxEntries;
             shell.Next()) {
            PluginHost::SScannedPlugin entry;
            entry.id = shell.GetID();
            entry.name = shell.GetName();
            entries.push_back(std::move(entry));
        }
        return std::string(shell.GetFailure());
    });
}

const PluginHost::IAudioPluginPropertyValueFactory*
CVSTPluginIterator::Describe(const PluginHost::SScannedPlugin& entry) const {
    // One factory is reused for every entry: the returned pointer describes the latest entry only,
    // until the next Describe.
    m_factory.Set(entry.name.c_str(), entry.id);
    return &m_factory;
}

std::string
CVSTPluginIterator::GetScanID(const PluginHost::IAudioPluginPropertyValueFactory& factory) const {
    // Signed decimal, the same form the scanner is asked with when loading, unlike the unsigned
    // state key.
    return std::to_string(
        static_cast<const CVSTPluginPropertyValueFactory&>(factory).GetPluginID());
}

// CVSTPluginFileChecker

CVSTPluginFileChecker::CVSTPluginFileChecker(const char* missingPath, int identifier)
    : m_pluginID(identifier)
    , m_name(missingPath) {}

bool CVSTPluginFileChecker::Check(const char* folder, const char* fileName) {
    const std::string candidate = m_name.Match(folder, fileName);
    // A file whose name does not match is rejected without asking the scanner. Opening the library
    // to compare identifiers is left to the callback, which runs only if the scanner calls it.
    return !candidate.empty() &&
           PluginHost::PluginScannerMatches(
               kVst2ScanFormat, candidate.c_str(), std::to_string(m_pluginID),
               [&] { return CVSTPluginAdapter::HasUniqueID(candidate.c_str(), m_pluginID); });
}

// CVSTPluginPropertyLoader

DataModel::Objects::IDynamicPropertyValue* CVSTPluginPropertyLoader::Load(const char* path) {
    // The iterator owns the factory it describes entries with, so that factory must not be used
    // after this call.
    CVSTPluginIterator iterator(path);
    return PluginHost::LoadChosenPlugin(path, iterator, kVst2Kind);
}

} // namespace Tovik::Audio::VSTHost

// Explicit instantiations generate the factories' members here although no other code in these
// sources names them. The value class appears twice, once for each interface it is created
// through.
template class Tovik::Runtime::TStaticFactory<Tovik::Audio::VSTHost::CVSTPluginPropertyValue,
                                              Tovik::DataModel::Objects::IDynamicPropertyValue>;
template class Tovik::Runtime::TStaticFactory<Tovik::Audio::VSTHost::CVSTPluginPropertyValue,
                                              Tovik::Audio::PluginHost::IAudioPluginPropertyValue>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Audio::VSTHost::CVSTPluginPropertyLoader,
    Tovik::DataModel::Objects::IDynamicPropertyValueLoader>;
