#pragma once

// What the VST2 and VST3 values share in finding their plug-in files: the plug-in scanner asked
// before a file is loaded into the host, the stored path form of documents, the search for a file
// that moved (the path cache, the same file name, then a close name), the close-name test, the
// scanner's listing of a file's plug-ins, and the file loader's choice among them.

#include "audio/pluginhost/AudioPluginPropertyValue.h"
#include "audio/pluginhost/PluginPathCache.h"
#include "audio/pluginhost/scan/PluginScanner.h"
#include "core/CharString.h"
#include "core/files/DirectoryWalker.h"
#include "core/files/FolderPaths.h"
#include "core/runtime/Iterator.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Tovik::Audio::PluginHost {

// Whether a regular file exists at the path (null or "": no).
bool PluginFileExists(const char* path);

// Whether the plug-in scanner lets this process load the plug-in of the file (it said yes, or
// there is no scanner program to ask); the reason when it did not.
bool PluginScannerAllows(const char* format, const char* path, const std::string& id,
                         std::string* reason = nullptr);

// The scanner's "check": whether the file's plug-in of that identifier is the one asked for;
// inProcess answers when there is no scanner program.
bool PluginScannerMatches(const char* format, const char* path, const std::string& id,
                          const std::function<bool()>& inProcess);

// The stored path form: relative to the first folder that holds the file, without the file's
// extension, '/' as the separator.
Core::CCharString MakeStoredPluginPath(const System::FolderList& folders, const char* path);
// The stored form turned back ('\' read as a separator too, the extension appended); a relative
// form is resolved in the folders (with mustExist, only to an existing file).
Core::CCharString ReadStoredPluginPath(const System::FolderList& folders, const char* stored,
                                       const char* extension, bool mustExist);

// The candidate itself when it exists; else a replacement the cache holds that exists; else a
// file below the folders named like it, then one the close-name check accepts (the answer then
// remembered in the cache). The candidate stays as it is when none is found.
void FindMovedPluginFile(CPluginPathCache& cache, const System::FolderList& folders,
                         Core::CCharString& candidate, System::IFindFileCheck& closeName);

// The name part of a moved file's close-name check: a file name sharing more leading characters
// with the missing file's name than the threshold (half the name without its extension, at
// least 2), with the missing file's extension.
class CPluginFileNameMatch {
public:
    explicit CPluginFileNameMatch(const char* missingPath);
    // The candidate's full path when its name matches; "" when not.
    std::string Match(const char* folder, const char* fileName) const;
    int GetThreshold() const { return m_threshold; }

private:
    std::string m_fileName;
    std::string m_extension;
    int m_threshold;
};

// The plug-ins of a file as the plug-in scanner lists them (a file that the scanner refused lists
// nothing; without a scanner program listInProcess lists them in this process and returns why
// there are none). GetCurrent hands out the iterator's own factory, described by Describe.
class CScannedPluginIterator : public Containers::IConstIterator<IAudioPluginPropertyValueFactory> {
public:
    bool IsEnd() const override { return m_index >= m_entries.size(); }
    void GoToEnd() override { m_index = m_entries.size(); }
    void First() override { m_index = 0; }
    void Next() override;
    const IAudioPluginPropertyValueFactory* GetCurrent() const override;

    std::size_t GetCount() const { return m_entries.size(); }
    // Why the file lists nothing ("" when it lists something).
    const char* GetFailure() const { return m_failure.c_str(); }
    // Why the scanner would not let this process load the plug-in of one of the factories the
    // iterator handed out ("" when it would).
    std::string GetRefusal(const IAudioPluginPropertyValueFactory& factory) const;

protected:
    using InProcessList = std::function<std::string(std::vector<SScannedPlugin>&)>;

    void ReadList(const char* format, const char* path, const InProcessList& listInProcess);
    virtual const IAudioPluginPropertyValueFactory* Describe(const SScannedPlugin& entry) const = 0;
    // The scanner's identifier text of the plug-in of one of the handed-out factories.
    virtual std::string GetScanID(const IAudioPluginPropertyValueFactory& factory) const = 0;

private:
    std::string m_format;
    std::string m_path;
    std::vector<SScannedPlugin> m_entries;
    std::size_t m_index = 0;
    std::string m_failure;
};

// The file loaders' common course: the user's choice among the iterator's plug-ins (the only one
// without asking), the chosen plug-in's value; a cancelled choice gives null without a message,
// a file without plug-ins or whose choice does not load the load-error box (with the scanner's
// reason) and null.
DataModel::Objects::IDynamicPropertyValue*
LoadChosenPlugin(const char* path, CScannedPluginIterator& iterator, const char* kind);

} // namespace Tovik::Audio::PluginHost
