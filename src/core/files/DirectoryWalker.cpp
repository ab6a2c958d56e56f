/*
 * Lists folders entry by entry or sorted, and searches a folder tree for a file. The plain walker
 * reads from one open directory reader, and First fetches its first entry. The sorted walker runs
 * a plain walk to its end inside First, copies the names and folder flags, sorts them and from
 * then on moves only a cursor. The search uses a plain walker for each folder it enters, and one
 * set of visited identities, shared by the whole recursion, keeps a folder from being walked
 * twice.
 */
#include "core/files/DirectoryWalker.h"

#include "core/files/Files.h"
#include "core/files/Path.h"
#include "core/text/StringUtils.h"
#include "system/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Tovik::System {

CDirectoryWalker::CDirectoryWalker(const char* folder)
    : m_folder(ToNativePath(folder)) {}

CDirectoryWalker::~CDirectoryWalker() {
    GoToEnd();
}

void CDirectoryWalker::GoToEnd() {
    m_reader.Close();
}

void CDirectoryWalker::First() {
    if (m_reader.Open(m_folder))
        m_reader.Read();
}

void CDirectoryWalker::Next() {
    if (!IsEnd())
        m_reader.Read();
}

namespace {

int LastDot(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot ? static_cast<int>(dot - name) : -1;
}

// Base-name order compares only as many characters as the shorter base name has. For "a.txt" and
// "a-b.txt" the last dots are at 1 and 3, so one character is compared, it is equal, and the
// smaller dot puts "a.txt" first; strcmp would put "a-b.txt" first. "a.txt" and "a.wav" tie.
bool Precedes(const char* a, const char* b, int sortOrder) {
    if (sortOrder != CSortedDirectoryWalker::kBaseNameOrder)
        return std::strcmp(a, b) < 0;
    const int dotA = LastDot(a);
    const int dotB = LastDot(b);
    const int length = dotA < dotB ? dotA : dotB;
    // A name without a dot gives -1, and then whole names are compared. Mixing the two rules can
    // form a cycle: "a.x" precedes "a-d.x", which precedes "a-e", which precedes "a.x".
    const int comparison =
        length < 0 ? std::strcmp(a, b) : std::strncmp(a, b, static_cast<std::size_t>(length));
    return comparison < 0 || (comparison == 0 && dotA < dotB);
}

// Bottom-up merge sort: stable, and safe with any comparison (the base-name order is not a
// strict weak order for every set of names, which the standard sorts require).
template <typename T, typename Less>
void StableMergeSort(std::vector<T>& items, Less less) {
    const std::size_t count = items.size();
    std::vector<T> buffer(count);
    for (std::size_t width = 1; width < count; width *= 2) {
        // With 5 items the widths are 1, 2 and 4. At width 2 the last run starts at 4, middle and
        // end are both cut to 5, and its item is just moved across.
        for (std::size_t start = 0; start < count; start += 2 * width) {
            const std::size_t middle = std::min(start + width, count);
            const std::size_t end = std::min(start + 2 * width, count);
            std::size_t left = start, right = middle, out = start;
            while (left < middle && right < end) {
                // Take from the right only when it strictly precedes: equal items keep order.
                if (less(items[right], items[left]))
                    buffer[out++] = std::move(items[right++]);
                else
                    buffer[out++] = std::move(items[left++]);
            }
            while (left < middle)
                buffer[out++] = std::move(items[left++]);
            while (right < end)
                buffer[out++] = std::move(items[right++]);
        }
        items.swap(buffer);
    }
}

} // namespace

CSortedDirectoryWalker::CSortedDirectoryWalker(const char* folder, int sortOrder)
    : m_folder(folder)
    , m_sortOrder(sortOrder) {}

void CSortedDirectoryWalker::First() {
    m_entries.clear();
    CDirectoryWalker walker(m_folder);
    for (walker.First(); !walker.IsEnd(); walker.Next())
        m_entries.push_back({Core::CCharString(walker.GetValue()), walker.IsFolder()});
    const int order = m_sortOrder;
    StableMergeSort(m_entries, [order](const CEntry& a, const CEntry& b) {
        return Precedes(a.name, b.name, order);
    });
    m_cursor = 0;
}

void CSortedDirectoryWalker::Next() {
    if (!IsEnd())
        ++m_cursor;
}

const char* CSortedDirectoryWalker::GetValue() const {
    return IsEnd() ? ""
                   : static_cast<const char*>(m_entries[static_cast<std::size_t>(m_cursor)].name);
}

bool CSortedDirectoryWalker::IsFolder() const {
    return !IsEnd() && m_entries[static_cast<std::size_t>(m_cursor)].isFolder;
}

bool CVisitedFolders::Enter(const char* folder) {
    Platform::CFileIdentity identity;
    const Core::CCharString native = ToNativePath(folder);
    if (!Platform::GetFileIdentity(native.IsEmpty() ? "." : static_cast<const char*>(native),
                                   identity))
        return false;
    // False for a folder already entered, and above for one whose identity cannot be read: the
    // search passes over both without reporting an error.
    return m_visited.insert(identity).second;
}

namespace {

class CFileSearch {
public:
    CFileSearch(const char* fileName, IFindFileCheck* check)
        : m_fileName(fileName)
        , m_check(check) {}

    // True, with found set, when the file was found in the folder or below it.
    bool Search(const char* folder, int depth, char*& found) {
        // Depth is tested first, so a folder refused for its depth is not marked visited and a
        // shorter path can still reach it.
        if (depth > kMaxFindDepth || !m_visited.Enter(folder))
            return false;
        CDirectoryWalker walker(folder);
        for (walker.First(); !walker.IsEnd(); walker.Next()) {
            const char* name = walker.GetValue();
            if (walker.IsFolder()) {
                // Following ".." would climb out of the tree, and the visited set would not stop
                // it at a parent not yet entered.
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                    continue;
                CPath subfolder(folder);
                subfolder.Append(name);
                if (Search(subfolder.GetString(), depth + 1, found))
                    return true;
            } else if (Matches(folder, name)) {
                CPath file(folder);
                file.Append(name);
                // Detach hands the text over to the caller, since file itself is destroyed on
                // return.
                found = file.Detach();
                return true;
            }
        }
        return false;
    }

private:
    bool Matches(const char* folder, const char* name) const {
        // With a check the file name is not looked at; the check alone decides.
        return m_check ? m_check->Check(folder, name)
                       : Core::StringUtils::AreEqual(name, m_fileName);
    }

    const char* m_fileName;
    IFindFileCheck* m_check;
    CVisitedFolders m_visited;
};

} // namespace

bool FindFileRecursive(const char* folder, const char* fileName, char*& found,
                       IFindFileCheck* check) {
    found = nullptr;
    CFileSearch search(fileName, check);
    return search.Search(folder ? folder : "", 0, found);
}

} // namespace Tovik::System
