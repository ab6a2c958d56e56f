/*
 * Scans preset folders into two lists with matching folder trees, and turns combined indices,
 * banks and steps into presets to load. One recursive scan fills both lists; the user scan numbers
 * its presets after the factory ones, so the factory folder has to be scanned first. Stepping
 * methods compute a target index and hand it to LoadPreset, which copies the path under the lock
 * and passes it to the owner after releasing it. Finding or selecting a preset ends in
 * SetCurrentPreset, which updates name, bank and index together and notifies once the lock is
 * released.
 */
#include "audio/plugin/PresetLists.h"

#include "core/ScopedLock.h"
#include "core/files/DirectoryWalker.h"
#include "core/files/Files.h"
#include "core/files/FolderPaths.h"
#include "core/files/Path.h"
#include "core/text/StringUtils.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace Tovik::Audio::Plugin {

namespace {

constexpr const char* kPresetExtension = ".preset";
constexpr const char* kDefaultPresetName = "Default";

struct SEntry {
    std::string name;
    bool isFolder = false;
};

// Takes the whole listing up front because ScanFolder goes over it twice, folders first and then
// files. The base name order decides the preset indices, so an unchanged folder gives the same
// indices on a rescan.
std::vector<SEntry> ListFolder(const char* path) {
    std::vector<SEntry> entries;
    System::CSortedDirectoryWalker walker(path, System::CSortedDirectoryWalker::kBaseNameOrder);
    for (walker.First(); !walker.IsEnd(); walker.Next())
        entries.push_back({walker.GetValue(), walker.IsFolder()});
    return entries;
}

bool IsDotEntry(const std::string& name) {
    return name == "." || name == "..";
}

// A link to a folder elsewhere could list a tree twice or lead back up into the scan.
bool IsSymbolicLink(const char* path) {
    // The error_code overload reports a failure instead of throwing. symlink_status looks at the
    // link itself, where status would follow it to its target. A path that cannot be examined
    // counts as no link, and the scan then tries to list it.
    std::error_code error;
    const auto status =
        std::filesystem::symlink_status(System::ToNativePath(path).operator const char*(), error);
    return !error && std::filesystem::is_symlink(status);
}

// Compares from the last dot and is case-sensitive: "A.preset" passes, "A.preset.bak" and
// "A.PRESET" do not.
bool HasPresetExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot != std::string::npos && name.compare(dot, std::string::npos, kPresetExtension) == 0;
}

// The % operator keeps the sign of the dividend, so -1 % 5 is -1 and becomes 4 here. The modulus
// must be positive; callers make sure that the range is not empty.
int PositiveModulo(int value, int modulus) {
    const int rest = value % modulus;
    return rest < 0 ? rest + modulus : rest;
}

} // namespace

CPresetLists::CPresetLists(IPresetFileLoader& owner, Core::ILock& lock)
    : m_owner(owner)
    , m_lock(lock) {}

CPresetLists::~CPresetLists() = default;

// Returns how many presets were added below path, sub-folders included. firstIndex is the combined
// index of the first entry of the list, not of this folder, so recursion passes it on unchanged.
// Example with 10 factory presets and a user folder holding A (3 presets), B (empty), C (2) and
// one loose file: the bank starts become 10, 13, 13, 15.
int CPresetLists::ScanFolder(const char* path, CPresetFolder& node, PresetArray& presets,
                             int firstIndex, std::vector<int>* bankStarts, int depth) {
    // An unknown folder ("") is no folder: never the working directory.
    if (depth > kMaxScanDepth || !path || !*path)
        return 0;
    const std::vector<SEntry> entries = ListFolder(path);
    int count = 0;
    // Presets of sub-folders come before the folder's own presets.
    for (const SEntry& entry : entries) {
        if (!entry.isFolder || IsDotEntry(entry.name))
            continue;
        System::CPath childPath(path);
        childPath.Append(entry.name.c_str());
        if (IsSymbolicLink(childPath.GetString()))
            continue;
        CPresetFolder& child = node.AddFolder(entry.name.c_str());
        // Sub-folders get a null bankStarts, so deeper folders add to their top-level folder's
        // bank instead of starting their own.
        const int found =
            ScanFolder(childPath.GetString(), child, presets, firstIndex, nullptr, depth + 1);
        // count does not yet include found, so this is the index of the first preset of the child.
        if (bankStarts)
            bankStarts->push_back(firstIndex + count);
        count += found;
    }
    bool firstFile = true;
    for (const SEntry& entry : entries) {
        if (entry.isFolder || !HasPresetExtension(entry.name))
            continue;
        // The loose files share one bank, started at the first of them; without such a file there
        // is no bank for them.
        if (firstFile && bankStarts)
            bankStarts->push_back(firstIndex + count);
        firstFile = false;
        System::CPath filePath(path);
        filePath.Append(entry.name.c_str());
        auto preset = std::make_unique<CXMLPresetFile>();
        preset->SetOwner(&m_owner);
        // The preset gets its combined index, while the folder tree below gets the index within
        // its own list. Both must be taken before push_back changes the size.
        preset->SetPath(firstIndex + static_cast<int>(presets.size()), filePath.GetString());
        node.AddItem(static_cast<int>(presets.size()));
        presets.push_back(std::move(preset));
        ++count;
    }
    return count;
}

void CPresetLists::ScanFactoryPresets(const char* folder) {
    System::CScopedLock lock(m_lock);
    m_factoryPresets.clear();
    m_factoryFolder.Clear();
    m_factoryFolderPath = folder;
    ScanFolder(m_factoryFolderPath, m_factoryFolder, m_factoryPresets, 0, nullptr, 0);
}

void CPresetLists::ReloadUserPresets(const char* folder) {
    {
        System::CScopedLock lock(m_lock);
        // The pointer may refer to a user preset that the next line destroys. The two searches
        // below also rely on it being null, as they stop once it is set.
        m_defaultPreset = nullptr;
        m_userPresets.clear();
        m_userFolder.Clear();
        m_userBankStarts.clear();
        m_userFolderPath = folder;
        ScanFolder(m_userFolderPath, m_userFolder, m_userPresets, GetFactoryCount(),
                   &m_userBankStarts, 0);
        m_userPresets.shrink_to_fit();

        // Only a "Default" directly in the user folder stands in for the factory one.
        for (int item = 0; item < m_userFolder.GetItemCount() && !m_defaultPreset; ++item) {
            CXMLPresetFile* preset = m_userPresets[m_userFolder.GetItem(item)].get();
            if (Core::StringUtils::AreEqual(preset->GetName(), kDefaultPresetName))
                m_defaultPreset = preset;
        }
        // Runs only when the user folder gave no default, and goes backwards so that the last
        // match wins.
        for (auto it = m_factoryPresets.rbegin(); it != m_factoryPresets.rend() && !m_defaultPreset;
             ++it) {
            if (Core::StringUtils::AreEqual((*it)->GetName(), kDefaultPresetName))
                m_defaultPreset = it->get();
        }
    }
    // Called after the lock is released, because it ends in a notification whose listeners may
    // call back into the lists.
    UpdateCurrentPreset();
}

int CPresetLists::GetFactoryCount() const {
    System::CScopedLock lock(m_lock);
    return static_cast<int>(m_factoryPresets.size());
}

int CPresetLists::GetUserCount() const {
    System::CScopedLock lock(m_lock);
    return static_cast<int>(m_userPresets.size());
}

std::vector<int> CPresetLists::GetUserBankStarts() const {
    System::CScopedLock lock(m_lock);
    return m_userBankStarts;
}

// Searches backwards like the fallback in ReloadUserPresets, so both settle on the same factory
// preset. Only the first seven characters are compared, with case: "Factory
// Presets/Default.preset" gives 1, "Default.preset" gives 0.
int CPresetLists::FindFactoryDefaultMode() const {
    System::CScopedLock lock(m_lock);
    for (auto it = m_factoryPresets.rbegin(); it != m_factoryPresets.rend(); ++it) {
        if (!Core::StringUtils::AreEqual((*it)->GetName(), kDefaultPresetName))
            continue;
        System::CPath relative((*it)->GetPath());
        relative.MakeRelative(m_factoryFolderPath);
        return std::strncmp(relative.GetString(), "Factory", 7) == 0 ? 1 : 0;
    }
    return 0;
}

// Takes no lock itself: the caller must hold it, and use the pointer only while holding it, since
// a rescan destroys the user presets.
CXMLPresetFile* CPresetLists::At(int index) const {
    const int factoryCount = static_cast<int>(m_factoryPresets.size());
    if (index < 0)
        return nullptr;
    if (index < factoryCount)
        return m_factoryPresets[index].get();
    if (index - factoryCount < static_cast<int>(m_userPresets.size()))
        return m_userPresets[index - factoryCount].get();
    return nullptr;
}

int CPresetLists::BankOf(int index) const {
    System::CScopedLock lock(m_lock);
    const int factoryCount = static_cast<int>(m_factoryPresets.size());
    const int total = factoryCount + static_cast<int>(m_userPresets.size());
    if (index < 0 || index >= total)
        return -1;
    if (index < factoryCount)
        return 0;
    // Counts the starts at or below the index. With starts 10, 13, 13, 15, index 13 gives bank 3,
    // so a preset is never attributed to the empty bank 2 that shares its start.
    int bank = 0;
    for (const int start : m_userBankStarts) {
        if (start <= index)
            ++bank;
    }
    return bank;
}

void CPresetLists::SetCurrentPreset(int index) {
    {
        System::CScopedLock lock(m_lock);
        const int factoryCount = static_cast<int>(m_factoryPresets.size());
        int bank = 0;
        // A negative index means a state from no listed preset: the program is named after its
        // file, or keeps its name when there is no path. An index past the lists also keeps the
        // name, and in both cases the bank becomes 0, not the -1 of BankOf.
        if (index < 0) {
            if (!m_currentPresetFilePath.IsEmpty())
                m_programName.Attach(
                    System::CPath(m_currentPresetFilePath).GetFileNameWithoutExtension());
        } else if (const CXMLPresetFile* preset = At(index)) {
            m_programName = preset->GetName();
            if (index >= factoryCount)
                bank = BankOf(index);
        }
        m_currentBank = bank;
        m_currentProgram = index;
    }
    m_programChanged.Notify();
}

void CPresetLists::UpdateCurrentPreset() {
    int index = -1;
    {
        System::CScopedLock lock(m_lock);
        if (!m_currentPresetFilePath.IsEmpty()) {
            Core::CCharString relative(m_currentPresetFilePath);
            // The result tells which folder holds the path, 0 factory or 1 user, and so which list
            // to search. The call works on a copy because the comparison below needs the full
            // path.
            const int root = System::MakeRelativeToFolders(
                System::FolderList{m_factoryFolderPath, m_userFolderPath}, relative);
            const PresetArray* presets =
                root == 0 ? &m_factoryPresets : (root == 1 ? &m_userPresets : nullptr);
            for (std::size_t i = 0; presets && i < presets->size(); ++i) {
                if (std::strcmp((*presets)[i]->GetPath(), m_currentPresetFilePath) == 0) {
                    // Turns the list position into a combined index: user position 3 after 10
                    // factory presets gives 13.
                    index = static_cast<int>(i) +
                            (root == 1 ? static_cast<int>(m_factoryPresets.size()) : 0);
                    break;
                }
            }
        }
    }
    SetCurrentPreset(index);
}

void CPresetLists::LoadPreset(int index) {
    Core::CCharString path;
    bool exists = false;
    {
        System::CScopedLock lock(m_lock);
        const int total = static_cast<int>(m_factoryPresets.size() + m_userPresets.size());
        // Wrapping goes to the opposite end, not by modulo: with 16 presets, 20 loads 0 and -3
        // loads 15. With empty lists the index becomes 0 and no file is loaded.
        if (index >= total)
            index = 0;
        if (index < 0)
            index = total > 0 ? total - 1 : 0;
        if (const CXMLPresetFile* preset = At(index)) {
            path = preset->GetPath();
            exists = true;
        }
    }
    if (exists)
        LoadPresetPath(path, index);
    else
        SetCurrentPreset(index);
}

bool CPresetLists::LoadListedPreset(int index, const char* name) {
    Core::CCharString path;
    {
        System::CScopedLock lock(m_lock);
        // The name check and the copy of the path share one lock, so a rescan cannot put another
        // preset at the index in between.
        const CXMLPresetFile* preset = At(index);
        if (preset == nullptr || name == nullptr || std::strcmp(preset->GetName(), name) != 0)
            return false;
        path = preset->GetPath();
    }
    return LoadPresetPath(path, index);
}

// Reading takes the instance's other locks, and saving a preset from a listener rescans the
// lists: never under the presets lock.
bool CPresetLists::LoadPresetPath(const Core::CCharString& path, int index) {
    return m_owner.LoadPresetFile(path, "Preset", index);
}

void CPresetLists::ReadLists(IPresetListsReader& reader) const {
    System::CScopedLock lock(m_lock);
    reader.ReadPresetLists(m_factoryView, m_factoryFolder, m_userView, m_userFolder,
                           m_currentProgram.load());
}

void CPresetLists::SelectNextPrevPreset(int from, int step, bool cycleInBank) {
    int target = from + step;
    if (cycleInBank) {
        System::CScopedLock lock(m_lock);
        const int factoryCount = static_cast<int>(m_factoryPresets.size());
        const int total = factoryCount + static_cast<int>(m_userPresets.size());
        // BankOf takes the lock again, which works because the lock is recursive. A from outside
        // the lists gives -1 and leaves the range at the whole combined list.
        const int bank = BankOf(from);
        int start = 0;
        int end = total;
        if (bank == 0) {
            end = factoryCount;
        } else if (bank >= 1) {
            start = m_userBankStarts[bank - 1];
            if (bank < static_cast<int>(m_userBankStarts.size()))
                end = m_userBankStarts[bank];
        }
        // An empty range would mean a modulo by zero. In a bank from 13 to 15, stepping on from 14
        // gives 13 + 2 % 2 = 13, and stepping back from 13 gives 14.
        if (end > start)
            target = start + PositiveModulo(target - start, end - start);
    }
    LoadPreset(target);
}

void CPresetLists::SelectNextPrevBank(int from, int step) {
    int target = 0;
    {
        System::CScopedLock lock(m_lock);
        const int banks = static_cast<int>(m_userBankStarts.size());
        // The factory list is the extra bank, so with four user banks a step of 1 from bank 4
        // gives 5 % 5 = 0 and loads preset 0.
        const int bank = PositiveModulo(BankOf(from) + step, banks + 1);
        if (bank > 0) {
            const int direction = step > 0 ? 1 : -1;
            int current = bank;
            target = m_userBankStarts[current - 1];
            // Empty banks share their start with the next bank; at the first or last bank there
            // is nowhere further to go.
            while (target == from) {
                // With starts 10, 13, 13, 15, stepping back from 13 goes from bank 3 to bank 2,
                // which also starts at 13, and then on to bank 1 at 10. The clamp keeps this
                // search among the user banks; when it cannot move, the loop ends and from is
                // loaded again.
                const int next = std::clamp(current + direction, 1, banks);
                if (next == current)
                    break;
                current = next;
                target = m_userBankStarts[current - 1];
            }
        }
    }
    LoadPreset(target);
}

Core::CCharString CPresetLists::GetProgramName() const {
    System::CScopedLock lock(m_lock);
    return m_programName;
}

void CPresetLists::SetProgramName(const char* name) {
    System::CScopedLock lock(m_lock);
    // Does not notify; the name lasts until SetCurrentPreset takes one from a preset or from the
    // current path.
    m_programName = name;
}

Core::CCharString CPresetLists::GetCurrentPresetFilePath() const {
    System::CScopedLock lock(m_lock);
    return m_currentPresetFilePath;
}

void CPresetLists::SetCurrentPresetFilePath(const char* path) {
    System::CScopedLock lock(m_lock);
    // Stores the path only. The current index and bank follow when UpdateCurrentPreset looks the
    // path up.
    m_currentPresetFilePath = path;
}

Core::CCharString CPresetLists::GetInitPresetFilePath() const {
    System::CScopedLock lock(m_lock);
    return m_initPresetFilePath;
}

void CPresetLists::SetInitPresetFilePath(const char* path) {
    System::CScopedLock lock(m_lock);
    m_initPresetFilePath = path;
}

} // namespace Tovik::Audio::Plugin
