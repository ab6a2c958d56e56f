/*
 * Ties one class of a VST3 module to a document value: the module path and class identifier lead
 * to an adapter, and the same two entries plus the plug-in's state go to and from the data stream.
 * Adapters are created behind the scanner's check and put in place by SetAdapter, whichever of
 * loading, reloading or relocating asked for them. Reading a stream settles path and class first,
 * searches for a moved module if they differ, and takes the state last. The iterator and its
 * factory list a module's classes and turn a chosen one into such a value.
 */
#include "audio/pluginhost/vst3/VST3PluginPropertyValue.h"

#include "audio/pluginhost/vst3/VST3PluginAdapter.h"
#include "core/files/Path.h"
#include "core/files/SpecialFolders.h"
#include "core/runtime/ObjectsFactory.h"
#include "core/text/StringUtils.h"
#include "gui/windows/WindowGeometry.h"
#include "serialization/DataStream.h"

#include <optional>

namespace Tovik::Audio::VST3Host {

namespace {

constexpr const char* kVst3ScanFormat = "vst3";
constexpr const char* kVst3Kind = "VST3";

// Takes over a new[] buffer and frees it on return; null becomes an empty string.
std::string Vst3Text(char* owned) {
    const std::unique_ptr<char[]> text(owned);
    return text ? text.get() : "";
}

// Null for a missing file or a scanner refusal leaves failure as the caller had it: only Create
// writes a reason there.
Plugin::IAudioPlugin* CreateScannedVst3Adapter(const char* path, const Steinberg::FUID& classId,
                                               std::string* failure = nullptr) {
    if (!PluginHost::PluginFileExists(path) ||
        !PluginHost::PluginScannerAllows(kVst3ScanFormat, path, classId.toString()))
        return nullptr;
    return CVST3PluginAdapter::Create(path, classId, failure);
}

// Writing and reading the state must build the same key, so a record is found again only under the
// class that wrote it.
std::string Vst3StateKey(const Steinberg::FUID& classId) {
    return "plugin" + classId.toString();
}

System::FolderList Vst3SearchFolders() {
    System::FolderList folders;
    System::AddFoldersFromList(folders, GetDefaultVST3Folder(), ';');
    return folders;
}

std::string ComputeDefaultVst3Folder() {
    char* programs = nullptr;
    System::GetProgramFilesFolder(programs);
    const std::string base = Vst3Text(programs);
    // Without a base the appends would leave a relative folder; an empty text says there is none.
    // A base of C:\Program Files leads to Common Files\VST3 below it.
    if (base.empty())
        return {};
    System::CPath folder(base.c_str());
    folder.Append("Common Files");
    folder.Append("VST3");
    return folder.GetString();
}

} // namespace

// The static string keeps the returned pointer valid for later callers.
const char* GetDefaultVST3Folder() {
    static const std::string folder = ComputeDefaultVst3Folder();
    return folder.c_str();
}

PluginHost::CPluginPathCache& GetVST3PathCache() {
    static PluginHost::CPluginPathCache cache;
    return cache;
}

// CVST3PluginPropertyValue

CVST3PluginPropertyValue::CVST3PluginPropertyValue() = default;

// Clone copies through here, so a new member has to join this list or clones lose it.
CVST3PluginPropertyValue::CVST3PluginPropertyValue(const CVST3PluginPropertyValue& other)
    : TFilePluginPropertyValue(other)
    , m_classId(other.m_classId) {}

CVST3PluginPropertyValue::~CVST3PluginPropertyValue() = default;

const void* CVST3PluginPropertyValue::GetConstInterface(const char* interfaceGUID) const {
    return const_cast<CVST3PluginPropertyValue*>(this)->GetInterface(interfaceGUID);
}

void* CVST3PluginPropertyValue::GetInterface(const char* interfaceGUID) {
    if (interfaceGUID && Core::StringUtils::AreEqual(interfaceGUID, ClassGUID))
        return this;
    return TFilePluginPropertyValue::GetInterface(interfaceGUID);
}

bool CVST3PluginPropertyValue::IsEqual(
    const DataModel::Objects::IDynamicPropertyValue& other) const {
    if (!CAudioPluginPropertyValue::IsEqual(other))
        return false;
    // The cast is valid because GetInterface answers this GUID with a pointer of exactly this
    // class; a value of another kind is expected to give null.
    const auto* vst3 =
        static_cast<const CVST3PluginPropertyValue*>(other.GetConstInterface(ClassGUID));
    return vst3 && vst3->m_classId == m_classId && IsSameFile(*vst3);
}

DataModel::Objects::IDynamicPropertyValue* CVST3PluginPropertyValue::Clone() const {
    return new CVST3PluginPropertyValue(*this);
}

bool CVST3PluginPropertyValue::Reload() {
    // Copies, because SetAdapter assigns m_classId and hands the path to the base before Load
    // needs both. The old plug-in is let go before the new one is created, whereas Load alone
    // creates the new one while the old is still held.
    const Core::CCharString path(m_path);
    const Steinberg::FUID classId = m_classId;
    SetAdapter(nullptr, path, classId);
    return Load(path, classId);
}

bool CVST3PluginPropertyValue::Load(const char* path, const Steinberg::FUID& classId,
                                    std::string* failure) {
    // Lives until the function returns, so the scope covers both creating and installing the
    // plug-in.
    std::optional<GUI::CDpiUnawareScope> unaware;
    if (m_autoScaleEditor)
        unaware.emplace();
    Plugin::IAudioPlugin* adapter = CreateScannedVst3Adapter(path, classId, failure);
    // Has to run before SetAdapter, which overwrites m_classId and would hide the change. A state
    // record kept for another class is dropped only once a new adapter exists; the name goes
    // either way.
    if (classId != m_classId) {
        if (adapter)
            m_savedState.reset();
        m_pluginName.Clear();
    }
    SetAdapter(adapter, path, classId);
    return GetPlugin() != nullptr;
}

void CVST3PluginPropertyValue::SetAdapter(Plugin::IAudioPlugin* adapter, const char* path,
                                          const Steinberg::FUID& classId) {
    // The class comparison needs the old m_classId, so this precedes the assignment. The held
    // plug-in is released before the new one is installed.
    ReleaseKeepingState(adapter != nullptr, classId == m_classId, path);
    m_classId = classId;
    if (adapter)
        InstallPlugin(adapter);
}

bool CVST3PluginPropertyValue::Relocate(const char* path) {
    // Created before anything is touched, so a failure leaves the value as it was.
    Plugin::IAudioPlugin* adapter = CreateScannedVst3Adapter(path, m_classId);
    if (!adapter)
        return false;
    SetAdapter(adapter, path, m_classId);
    return true;
}

Core::CCharString CVST3PluginPropertyValue::GetStoredPath() const {
    return PluginHost::MakeStoredPluginPath(Vst3SearchFolders(), m_path);
}

bool CVST3PluginPropertyValue::Serialize(Serialization::IWriteDataStream& stream) const {
    bool ok = WriteSettings(stream);
    // The write stands left of the && so that it runs even after an earlier one failed; ok still
    // ends false.
    ok = stream.WriteString("type", "vst3") && ok;
    ok = stream.WriteString("path", GetStoredPath()) && ok;
    ok = stream.WriteString("pluginID", m_classId.toString().c_str()) && ok;
    return WriteStateEntries(stream, Vst3StateKey(m_classId)) && ok;
}

bool CVST3PluginPropertyValue::DeSerialize(const Serialization::IReadDataStream& stream) {
    const bool incremental = stream.IsIncremental();
    bool changed = ReadSettings(stream);
    changed = ReadLeadingEntries(stream) || changed;

    // An incremental stream without an identifier keeps the current class; a full one starts from
    // an empty identifier and inherits nothing.
    Steinberg::FUID classId = incremental ? m_classId : Steinberg::FUID();
    char* storedText = nullptr;
    const bool pathRead = stream.ReadString("path", storedText);
    const std::string stored = Vst3Text(storedText);
    char* idText = nullptr;
    // Only a text of exactly 32 hexadecimal digits is an identifier: anything else leaves the
    // identifier as it was, never partly parsed.
    const bool idRead = stream.ReadString("pluginID", idText) && classId.fromString(idText);
    delete[] idText;
    bool result = pathRead && idRead;

    // Starting from the current path lets a stream with only a new identifier load that class from
    // the same module.
    Core::CCharString candidate(m_path);
    if (pathRead)
        candidate = PluginHost::ReadStoredPluginPath(Vst3SearchFolders(), stored.c_str(),
                                                     kModuleExtension, false);
    // An incremental stream with only a new path gives idRead false and an unchanged classId, yet
    // loads from the new path. One repeating the current path and class skips this branch.
    if ((pathRead || idRead) &&
        (!Core::StringUtils::AreEqual(candidate, m_path) || classId != m_classId)) {
        CVST3PluginFileChecker checker(candidate, classId);
        PluginHost::FindMovedPluginFile(GetVST3PathCache(), Vst3SearchFolders(), candidate,
                                        checker);
        Load(candidate, classId);
    } else if (GetPlugin() && changed && GetRequestedSettings().sampleRate > 0.0) {
        Reload();
    }

    // Comes after any load, since the key uses the class now in place and the state needs its
    // plug-in to be there first.
    result = ReadStateEntries(stream, Vst3StateKey(m_classId), result);
    return incremental || result;
}

// CVST3PluginPropertyValueFactory

PluginHost::IAudioPluginPropertyValue*
CVST3PluginPropertyValueFactory::CreatePropertyValue() const {
    auto value = std::make_unique<CVST3PluginPropertyValue>();
    // Clears the reason of an earlier attempt, so GetLoadFailure speaks of this one.
    m_loadFailure.clear();
    if (!value->Load(m_path, m_classId, &m_loadFailure))
        return nullptr;
    return value.release();
}

// CVST3PluginIterator

CVST3PluginIterator::CVST3PluginIterator(const char* path)
    : m_factory("", path, Steinberg::FUID()) {
    ReadList(kVst3ScanFormat, path, [path](std::vector<PluginHost::SScannedPlugin>& entries) {
        CVST3PluginAdapter::CVST3ShellIterator shell(path);
        for (shell.Reset(); !shell.IsDone(); shell.Next()) {
            const Steinberg::PClassInfo& info = shell.GetClassInfo();
            PluginHost::SScannedPlugin entry;
            entry.classID = Steinberg::FUID(info.cid).toString();
            // The name is a fixed-size array that may be full without a terminator; strnlen stops
            // at its end.
            entry.name.assign(info.name, strnlen(info.name, sizeof info.name));
            entries.push_back(std::move(entry));
        }
        // An empty text reports success; one listed class is enough.
        if (!entries.empty())
            return std::string();
        // The module's own failure, where it failed before it could list anything.
        return *shell.GetFailure() != '\0' ? std::string(shell.GetFailure())
                                           : std::string("the module offers no audio class");
    });
}

const PluginHost::IAudioPluginPropertyValueFactory*
CVST3PluginIterator::Describe(const PluginHost::SScannedPlugin& entry) const {
    Steinberg::FUID classId;
    classId.fromString(entry.classID.c_str());
    // One factory is reused for each entry: the next call overwrites what the returned pointer
    // shows, so a caller keeping it needs Clone.
    m_factory.Set(entry.name.c_str(), classId);
    return &m_factory;
}

std::string
CVST3PluginIterator::GetScanID(const PluginHost::IAudioPluginPropertyValueFactory& factory) const {
    return static_cast<const CVST3PluginPropertyValueFactory&>(factory).GetClassId().toString();
}

// CVST3PluginFileChecker

CVST3PluginFileChecker::CVST3PluginFileChecker(const char* missingPath,
                                               const Steinberg::FUID& classId)
    : m_classId(classId)
    , m_name(missingPath) {}

bool CVST3PluginFileChecker::Check(const char* folder, const char* fileName) {
    const std::string candidate = m_name.Match(folder, fileName);
    // The name test comes first, so the scanner is asked only about files whose name fits.
    return !candidate.empty() &&
           PluginHost::PluginScannerMatches(
               kVst3ScanFormat, candidate.c_str(), m_classId.toString(),
               [&] { return CVST3PluginAdapter::HasClass(candidate.c_str(), m_classId); });
}

// CVST3PluginPropertyLoader

DataModel::Objects::IDynamicPropertyValue* CVST3PluginPropertyLoader::Load(const char* path) {
    CVST3PluginIterator iterator(path);
    return PluginHost::LoadChosenPlugin(path, iterator, kVst3Kind);
}

} // namespace Tovik::Audio::VST3Host

// The value class is instantiated twice, once for each interface it can be created as.
template class Tovik::Runtime::TStaticFactory<Tovik::Audio::VST3Host::CVST3PluginPropertyValue,
                                              Tovik::DataModel::Objects::IDynamicPropertyValue>;
template class Tovik::Runtime::TStaticFactory<Tovik::Audio::VST3Host::CVST3PluginPropertyValue,
                                              Tovik::Audio::PluginHost::IAudioPluginPropertyValue>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Audio::VST3Host::CVST3PluginPropertyLoader,
    Tovik::DataModel::Objects::IDynamicPropertyValueLoader>;
