#pragma once

#include "appengine/skinui/menus/FakeMenu.h"
#include "core/CharString.h"
#include "core/Command.h"
#include "core/Disconnect.h"
#include "core/files/FolderPaths.h"
#include "datamodel/capture/Forward.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Tovik::Containers {
class IConstNamedAttributes;
} // namespace Tovik::Containers

namespace Tovik::DataModel::Objects {
class CCaptureParam;
} // namespace Tovik::DataModel::Objects

namespace Tovik::System {
class CVisitedFolders;
} // namespace Tovik::System

namespace Tovik::AppEngine {

// Fills a menu with the files of folders: one sub-menu per sub-folder, one item per file
// (captioned with its name without extension), optionally only some extensions, the selected
// file and the sub-menu items leading to it checked. Choosing a file publishes it to the linked
// model objects (its stored path, its name, its root folder's index, its index in the list);
// writing the path string or the selected index moves the selection.
//
// A stored path is relative to the first root folder that contains the file, else full. The
// folders are walked in name order (extensions aside); a folder is entered once however it is
// reached (a link back up the tree ends there) and at most System::kMaxFindDepth levels deep.
//
// Ownership: the target menu and the linked model objects are borrowed (Disconnect lets go of
// the objects; the target must outlive the builder's last Rebuild); the file items and folder
// sub-menus it adds belong to the target menu. GUI thread of the skin; scans synchronously.
class CDirectoryMenuBuilder : public Core::IDisconnect {
public:
    explicit CDirectoryMenuBuilder(GUI::IMenu* targetMenu);
    ~CDirectoryMenuBuilder() override;
    CDirectoryMenuBuilder(const CDirectoryMenuBuilder&) = delete;
    CDirectoryMenuBuilder& operator=(const CDirectoryMenuBuilder&) = delete;

    // "directories", "file_types" and "root_path" (each ';'-separated).
    void Configure(const Containers::IConstNamedAttributes& attributes);
    // The key under which users of equal settings may share one builder.
    static Core::CCharString MakeCacheKey(const Containers::IConstNamedAttributes& attributes);

    void SetFixedItemsFirst(bool first) { m_fixedItemsFirst = first; }
    void SetMarkSelection(bool mark) { m_markSelection = mark; }
    // The menu the skin's own items go into, placed before or after the files.
    GUI::IMenu& GetFixedItems() { return m_fixedItems; }

    // The linked model objects (null: none). Setting the path string selects the file it names.
    void SetFilePathString(DataModel::ICaptureString* string);
    void SetFileNameString(DataModel::ICaptureString* string);
    void SetRootIndexParameter(DataModel::ICaptureParam* parameter);
    void SetSelectedIndexParameter(DataModel::Objects::CCaptureParam* parameter);

    // Rescans the folders and refills the target menu; the selection is carried over by stored
    // path and root index.
    void Rebuild();
    // Publishes the entry to the linked objects and moves the check marks; an index out of
    // range publishes nothing and clears the marks.
    void SelectEntry(int index);
    // The first entry with the stored path and root index (any root for -1, and any root when
    // none has that one); -1 when none.
    int FindEntry(const char* storedPath, int rootIndex) const;

    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    int GetCurrentSelection() const { return m_currentSelection; }

    void Disconnect() override;

private:
    struct CEntry {
        Core::CCharString storedPath;
        Core::CCharString name;
        int position = -1;
        GUI::IMenu* menu = nullptr;
        int rootIndex = -1;
        std::vector<std::pair<GUI::IMenu*, int>> parentChain;
    };
    using ParentChain = std::vector<std::pair<GUI::IMenu*, int>>;

    void ScanFolder(const Core::CCharString& folder, GUI::IMenu& menu, ParentChain& chain,
                    int depth, System::CVisitedFolders& visited);
    bool AcceptsExtension(const char* name) const;
    void MarkSelection(int index);
    void SetMarks(int index, bool checked);
    int ReadRootIndex() const;
    void OnSelectedIndexChanged();
    void OnFilePathChanged();

    System::FolderList m_folders;
    std::set<std::string> m_extensions;
    System::FolderList m_rootFolders;
    GUI::IMenu* m_targetMenu;
    bool m_markSelection = true;
    bool m_fixedItemsFirst = false;
    CFakeMenu m_fixedItems;
    Core::TCommand<CDirectoryMenuBuilder> m_indexListener{
        this, &CDirectoryMenuBuilder::OnSelectedIndexChanged};
    Core::TCommand<CDirectoryMenuBuilder> m_pathListener{this,
                                                         &CDirectoryMenuBuilder::OnFilePathChanged};
    std::vector<CEntry> m_entries;
    DataModel::ICaptureString* m_filePathString = nullptr;
    DataModel::ICaptureString* m_fileNameString = nullptr;
    DataModel::Objects::CCaptureParam* m_selectedIndexParameter = nullptr;
    DataModel::ICaptureParam* m_rootIndexParameter = nullptr;
    int m_currentSelection = -1;
};

} // namespace Tovik::AppEngine
