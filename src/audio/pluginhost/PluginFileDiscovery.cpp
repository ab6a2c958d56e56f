/*
 * Finds plug-in files, asks the scanner about them and loads the one the user picks. Stored paths
 * are turned into full ones, and a missing file is sought in the cache and then in the folders.
 * The scanner's answer decides what may be loaded or listed, with in-process fallbacks where no
 * scanner is available. A CScannedPluginIterator must be filled by ReadList before
 * LoadChosenPlugin walks it, and it keeps the format and path so that a refusal can be explained
 * later.
 */
#include "audio/pluginhost/PluginFileDiscovery.h"

#include "core/files/Path.h"
#include "core/text/StringUtils.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace Tovik::Audio::PluginHost {

namespace {

// Takes ownership of a new[] array and returns a copy of its text; null becomes "".
std::string DiscoveryText(char* owned) {
    const std::unique_ptr<char[]> text(owned);
    return text ? text.get() : "";
}

} // namespace

bool PluginFileExists(const char* path) {
    std::error_code error;
    // The error_code form does not throw on a file system error; such a path simply counts as
    // missing.
    return path && *path && std::filesystem::is_regular_file(path, error);
}

bool PluginScannerAllows(const char* format, const char* path, const std::string& id,
                         std::string* reason) {
    const SPluginScanResult answer = CPluginScanner::Get().Try(format, path, id);
    using EStatus = SPluginScanResult::EStatus;
    // On this path reason is left untouched, and GetRefusal relies on that to return "" for an
    // allowed plug-in.
    if (answer.status == EStatus::Done || answer.status == EStatus::Unavailable)
        return true;
    if (reason)
        *reason = answer.reason;
    return false;
}

bool PluginScannerMatches(const char* format, const char* path, const std::string& id,
                          const std::function<bool()>& inProcess) {
    const SPluginScanResult answer = CPluginScanner::Get().Check(format, path, id);
    if (answer.status == SPluginScanResult::EStatus::Unavailable)
        return inProcess();
    // Both are needed: a scan that did not finish is a mismatch, whatever matches holds.
    return answer.IsDone() && answer.matches;
}

Core::CCharString MakeStoredPluginPath(const System::FolderList& folders, const char* path) {
    Core::CCharString relative(path ? path : "");
    System::MakeRelativeToFolders(folders, relative);
    const System::CPath split(relative);
    // No separator is added between the two parts, so the folder text has to bring its own.
    std::string stored = DiscoveryText(split.GetFolder());
    stored += DiscoveryText(split.GetFileNameWithoutExtension());
    std::replace(stored.begin(), stored.end(), '\\', '/');
    return stored.c_str();
}

Core::CCharString ReadStoredPluginPath(const System::FolderList& folders, const char* stored,
                                       const char* extension, bool mustExist) {
    // The dot is added here, so the extension comes without one: "synths/Echo" and "dll" give
    // "synths/Echo.dll".
    System::CPath path((std::string(stored ? stored : "") + "." + extension).c_str());
    path.Normalize();
    Core::CCharString result(path.GetString());
    // An absolute path is returned without a look at the folders, so mustExist has no effect on
    // it.
    if (!path.IsAbsolute())
        System::ResolveInFolders(folders, result, mustExist, -1);
    return result;
}

void FindMovedPluginFile(CPluginPathCache& cache, const System::FolderList& folders,
                         Core::CCharString& candidate, System::IFindFileCheck& closeName) {
    if (PluginFileExists(candidate))
        return;
    Core::CCharString cached;
    // A remembered file may itself have moved since, so it counts only if it still exists;
    // otherwise the search below can replace it.
    if (cache.Lookup(candidate, cached) && PluginFileExists(cached)) {
        candidate = cached;
        return;
    }
    Core::CCharString found(candidate);
    // The close-name search runs only after the exact name was found nowhere, so a similar file
    // cannot win over an exact one.
    if (System::FindFileInFolders(folders, found, -1, nullptr) < 0)
        System::FindFileInFolders(folders, found, -1, &closeName);
    if (!Core::StringUtils::AreEqual(found, candidate)) {
        // Remembered before candidate changes, because the old path is the key.
        cache.Remember(candidate, found);
        candidate = found;
    }
}

// CPluginFileNameMatch

CPluginFileNameMatch::CPluginFileNameMatch(const char* missingPath)
    : m_fileName(DiscoveryText(System::CPath(missingPath ? missingPath : "").GetFileName()))
    , m_extension(DiscoveryText(System::CPath(m_fileName.c_str()).GetExtension()))
    , m_threshold(std::max(2, static_cast<int>(m_fileName.size() - m_extension.size()) / 2)) {}

std::string CPluginFileNameMatch::Match(const char* folder, const char* fileName) const {
    if (!folder || !fileName)
        return {};
    int shared = 0;
    while (fileName[shared] && static_cast<std::size_t>(shared) < m_fileName.size() &&
           fileName[shared] == m_fileName[static_cast<std::size_t>(shared)])
        ++shared;
    // The shared start must exceed the threshold: for a missing "Reverb.dll" it is 3, so
    // "Reveal.dll" with 4 shared characters passes and "Rev2.dll" with 3 does not. The comparison
    // is case-sensitive.
    if (shared <= m_threshold)
        return {};
    System::CPath candidate(folder);
    candidate.Append(fileName);
    if (DiscoveryText(candidate.GetExtension()) != m_extension)
        return {};
    return candidate.GetString();
}

// CScannedPluginIterator

void CScannedPluginIterator::ReadList(const char* format, const char* path,
                                      const InProcessList& listInProcess) {
    m_format = format ? format : "";
    m_path = path ? path : "";
    m_entries.clear();
    m_index = 0;
    const SPluginScanResult answer = CPluginScanner::Get().List(format, path);
    if (answer.status == SPluginScanResult::EStatus::Unavailable) {
        // The callback fills the list itself and returns the reason, which is dropped below if
        // anything was listed.
        m_failure = listInProcess(m_entries);
    } else {
        m_entries = answer.plugins;
        // An empty list always gets some reason on this path, so the load-error box has text to
        // show.
        m_failure = answer.reason.empty() ? "no plug-in" : answer.reason;
    }
    if (!m_entries.empty())
        m_failure.clear();
}

void CScannedPluginIterator::Next() {
    // The index stops at the size, so repeated calls at the end stay at the end.
    if (m_index < m_entries.size())
        ++m_index;
}

std::string
CScannedPluginIterator::GetRefusal(const IAudioPluginPropertyValueFactory& factory) const {
    std::string reason;
    // The answer of the load's own query, kept by the scanner: no second run.
    PluginScannerAllows(m_format.c_str(), m_path.c_str(), GetScanID(factory), &reason);
    return reason;
}

const IAudioPluginPropertyValueFactory* CScannedPluginIterator::GetCurrent() const {
    return IsEnd() ? nullptr : Describe(m_entries[m_index]);
}

DataModel::Objects::IDynamicPropertyValue*
LoadChosenPlugin(const char* path, CScannedPluginIterator& iterator, const char* kind) {
    iterator.First();
    std::string reason = iterator.GetFailure();
    if (!iterator.IsEnd()) {
        std::unique_ptr<IAudioPluginPropertyValueFactory> factory(
            CAudioPluginPropertyValue::SelectShellPlugin(nullptr, iterator, kind));
        // Null here includes a cancelled dialog, so it returns without the error box.
        if (!factory)
            return nullptr;
        if (IAudioPluginPropertyValue* value = factory->CreatePropertyValue())
            return value;
        // The scanner's refusal comes first; the factory's own failure text is used only when the
        // scanner had no objection.
        reason = iterator.GetRefusal(*factory);
        if (reason.empty())
            reason = factory->GetLoadFailure();
    }
    const std::string name =
        DiscoveryText(System::CPath(path ? path : "").GetFileNameWithoutExtension());
    CAudioPluginPropertyValue::ShowLoadError(nullptr, name.c_str(), kind, reason.c_str());
    return nullptr;
}

} // namespace Tovik::Audio::PluginHost
