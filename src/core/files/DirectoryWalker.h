#pragma once

#include "core/CharString.h"
#include "core/text/ConstValueIterator.h"
#include "system/FileSystem.h"
#include "system/FolderReader.h"

#include <set>
#include <vector>

namespace Tovik::System {

// Walks the entries of one folder in the order the file system keeps them; the value is the
// entry's name (no folder part). "." and ".." come like any other entry. A folder that does not
// exist or cannot be listed gives no entries: the walk is at its end right after First. A
// symbolic link to a folder counts as a folder.
//
// The walk is
//     for (walker.First(); !walker.IsEnd(); walker.Next()) use(walker.GetValue());
// and First restarts it. Owns its open listing until the end of the walk. One thread at a time;
// does I/O, so not for the audio thread.
class CDirectoryWalker : public Containers::IConstValueIterator<const char*> {
public:
    // The folder may use '/' or '\' as separator; null or "" is the current folder.
    explicit CDirectoryWalker(const char* folder);
    ~CDirectoryWalker() override;

    CDirectoryWalker(const CDirectoryWalker&) = delete;
    CDirectoryWalker& operator=(const CDirectoryWalker&) = delete;

    bool IsEnd() const override { return !m_reader.IsOpen(); }
    // Ends the walk and closes the listing.
    void GoToEnd() override;
    void First() override;
    // Nothing at the end.
    void Next() override;
    // The current entry's name, valid until the next Next or First; "" at the end.
    const char* GetValue() const override { return m_reader.GetName(); }

    // The current entry is a folder (false at the end).
    bool IsFolder() const { return m_reader.IsFolder(); }

private:
    Core::CCharString m_folder;
    Platform::CFolderReader m_reader;
};

// Reads a whole folder first, then walks its entries in name order (preset, skin and file
// lists). Folders and files are mixed; "." and ".." are entries like any other.
//
// Sort order 1 compares the names up to their last '.', so the extension takes no part: "a"
// comes before "a.txt", "a.txt" before "ab.txt", and "x.wav" and "x.txt" keep the order the
// file system gave them. Any other sort order is plain byte order of the whole names. Equal
// names keep the file system's order.
//
// First reads the folder again (a missing folder gives no entries); GoToEnd keeps the entries
// read. Owns its entries. One thread at a time; does I/O, so not for the audio thread.
class CSortedDirectoryWalker : public Containers::IConstValueIterator<const char*> {
public:
    static constexpr int kBaseNameOrder = 1;

    // The folder may use '/' or '\' as separator; null or "" is the current folder.
    CSortedDirectoryWalker(const char* folder, int sortOrder);

    bool IsEnd() const override { return m_cursor >= static_cast<int>(m_entries.size()); }
    void GoToEnd() override { m_cursor = static_cast<int>(m_entries.size()); }
    void First() override;
    // Nothing at the end.
    void Next() override;
    // The current entry's name; "" at the end.
    const char* GetValue() const override;

    // The current entry is a folder (false at the end).
    bool IsFolder() const;

private:
    struct CEntry {
        Core::CCharString name;
        bool isFolder = false;
    };

    std::vector<CEntry> m_entries;
    int m_cursor = 0;
    Core::CCharString m_folder;
    int m_sortOrder;
};

// The folders one recursive walk has entered, told apart however they were reached (through a
// link, "..", another mount point), so that a link back up the tree cannot make the walk loop.
// One walk, one thread; does I/O, so not for the audio thread.
class CVisitedFolders {
public:
    // Records the folder as entered; false when it was entered before or cannot be identified.
    bool Enter(const char* folder);
    void Clear() { m_visited.clear(); }

private:
    std::set<Platform::CFileIdentity> m_visited;
};

// Decides whether a file found during a search is the one wanted (the plug-in hosts recognise
// their library files this way).
class IFindFileCheck {
public:
    virtual bool Check(const char* folder, const char* fileName) = 0;
    virtual ~IFindFileCheck() = default;
};

// Searches the folder tree depth-first, in the order the file system lists each folder, for the
// first file that passes the check (without a check: whose name equals fileName exactly, letter
// case included). A subfolder is searched when the walk reaches it, before the entries that
// follow it. On success found receives the folder path, '/' and the file's name (a new[] string
// the caller frees) and the result is true; otherwise found is null.
//
// Symbolic links to folders are followed, but no folder is searched twice (a link back up the
// tree cannot loop), and the search goes at most kMaxFindDepth folders deep. Reentrant; does
// I/O, so never on the audio thread.
constexpr int kMaxFindDepth = 64;
bool FindFileRecursive(const char* folder, const char* fileName, char*& found,
                       IFindFileCheck* check);

} // namespace Tovik::System
