/*
 * Scans folders into a menu and keeps one selected file in step between the menu's check marks and
 * the linked model objects. Configure sets the folders and filters; Rebuild then walks them and
 * gives each accepted file an entry whose place in the list is also the index its menu command
 * carries. A chosen item, a changed path string and a changed index parameter all lead to
 * SelectEntry, which publishes the entry and then moves the marks. Entries point into the menus of
 * the last scan, so Rebuild empties and refills the menu and the list together.
 */
#include "appengine/skinui/menus/DirectoryMenuBuilder.h"

#include "core/files/DirectoryWalker.h"
#include "core/files/Path.h"
#include "core/text/NamedAttributes.h"
#include "core/text/StringTokenizer.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/info/Action.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace Tovik::AppEngine {

namespace {

// What a file item runs: the selection of its entry.
class CSelectEntryCommand : public Core::ICommand {
public:
    CSelectEntryCommand(CDirectoryMenuBuilder& builder, int index)
        : m_builder(builder)
        , m_index(index) {}
    void Execute() override { m_builder.SelectEntry(m_index); }

private:
    // Borrowed: the command sits in an item of the target menu, so the builder must still exist
    // when that item is chosen.
    CDirectoryMenuBuilder& m_builder;
    // Place in m_entries, good until the next Rebuild, which replaces the items and the entries
    // alike.
    int m_index;
};

// Entries are compared with a path by their text alone, so a path from outside goes through here
// before FindEntry sees it.
Core::CCharString Normalized(const char* path) {
    System::CPath normalized(path);
    normalized.Normalize();
    return Core::CCharString(normalized.GetString());
}

// The "file_types" items as extensions with their dot ("*.wav" gives ".wav"); empty fields name
// no type. False when an item accepts every file.
bool ReadFileTypes(const char* text, std::vector<std::string>& types) {
    const Core::CCharString list(text);
    Core::CStringTokenizer tokens(list, ';');
    for (tokens.First(); !tokens.IsEnd(); tokens.Next()) {
        Core::CCharString type = tokens.GetToken();
        // "*.*" becomes ".*" here, which is the form the next test takes as every file.
        type.Replace("*.", ".");
        if (type == ".*")
            return false;
        if (!type.IsEmpty())
            types.emplace_back(static_cast<const char*>(type));
    }
    return true;
}

// A value read as an index: truncated, and -1 for what no index can be.
int ToIndex(double value) {
    // The bounds keep the cast defined and still let fractions truncate: 3.9 gives 3, -0.5 gives
    // 0, while -1.0 and 2147483647.0 give -1.
    if (!std::isfinite(value) || value <= -1.0 || value >= 2147483647.0)
        return -1;
    return static_cast<int>(value);
}

} // namespace

CDirectoryMenuBuilder::CDirectoryMenuBuilder(GUI::IMenu* targetMenu)
    : m_targetMenu(targetMenu) {}

CDirectoryMenuBuilder::~CDirectoryMenuBuilder() {
    Disconnect();
}

void CDirectoryMenuBuilder::Configure(const Containers::IConstNamedAttributes& attributes) {
    // Empty fields name no folder (never the current one).
    System::AddFoldersFromList(m_folders, attributes.GetAttribute("directories"), ';');
    std::vector<std::string> types;
    // New extensions join those already held. An item that accepts every file empties the set
    // instead, even if other types stand beside it, because AcceptsExtension reads an empty set as
    // no filter.
    if (ReadFileTypes(attributes.GetAttribute("file_types"), types))
        m_extensions.insert(types.begin(), types.end());
    else
        m_extensions.clear();
    System::AddFoldersFromList(m_rootFolders, attributes.GetAttribute("root_path"), ';');
}

Core::CCharString
CDirectoryMenuBuilder::MakeCacheKey(const Containers::IConstNamedAttributes& attributes) {
    const auto appendFolders = [&](Core::CCharString& key, const char* name) {
        System::FolderList folders;
        System::AddFoldersFromList(folders, attributes.GetAttribute(name), ';');
        for (const Core::CCharString& folder : folders)
            key.Append(folder);
    };
    Core::CCharString key("directories=[");
    appendFolders(key, "directories");
    key.Append("]-filetypes=[");
    std::vector<std::string> types;
    // A list that accepts every file leaves this part of the key empty, just as a missing list
    // does; for a new builder both mean no filter, so the two may share one.
    if (ReadFileTypes(attributes.GetAttribute("file_types"), types)) {
        for (const std::string& type : types)
            key.Append(type.c_str());
    }
    key.Append("]-root_path=[");
    appendFolders(key, "root_path");
    key.Append("]");
    return key;
}

// The old string loses the listener before the pointer is replaced, so a string that is no longer
// linked cannot move the selection. A new one is read at once, since its present value raises no
// change event.
void CDirectoryMenuBuilder::SetFilePathString(DataModel::ICaptureString* string) {
    if (m_filePathString)
        m_filePathString->GetValueChangedEvent().RemoveListener(&m_pathListener);
    m_filePathString = string;
    if (!string)
        return;
    string->GetValueChangedEvent().AppendListener(&m_pathListener);
    OnFilePathChanged();
}

void CDirectoryMenuBuilder::SetFileNameString(DataModel::ICaptureString* string) {
    m_fileNameString = string;
}

void CDirectoryMenuBuilder::SetRootIndexParameter(DataModel::ICaptureParam* parameter) {
    m_rootIndexParameter = parameter;
}

// Unlike the path string, the parameter is not read when it is linked: its value first counts when
// it changes.
void CDirectoryMenuBuilder::SetSelectedIndexParameter(
    DataModel::Objects::CCaptureParam* parameter) {
    if (m_selectedIndexParameter)
        m_selectedIndexParameter->GetValueChangedEvent().RemoveListener(&m_indexListener);
    m_selectedIndexParameter = parameter;
    if (parameter)
        parameter->GetValueChangedEvent().AppendListener(&m_indexListener);
}

void CDirectoryMenuBuilder::Disconnect() {
    // The two setters also take the listeners off; the other two objects carry no listener of the
    // builder, so clearing their pointers is enough.
    SetFilePathString(nullptr);
    SetSelectedIndexParameter(nullptr);
    m_fileNameString = nullptr;
    m_rootIndexParameter = nullptr;
}

int CDirectoryMenuBuilder::ReadRootIndex() const {
    return m_rootIndexParameter ? ToIndex(m_rootIndexParameter->GetValue()) : -1;
}

// Works in a fixed order: note the selected path while the old entries exist, empty the menu and
// the list, scan, then look the path up again. The index alone would not do, as files may have
// come or gone.
void CDirectoryMenuBuilder::Rebuild() {
    Core::CCharString remembered;
    if (m_currentSelection >= 0 && m_currentSelection < GetEntryCount())
        remembered = m_entries[static_cast<std::size_t>(m_currentSelection)].storedPath;
    else
        m_currentSelection = -1;
    // The linked string outranks the old entry, so a path that matched no file before is found
    // once its file appears.
    if (m_filePathString)
        remembered = Normalized(m_filePathString->GetValue());
    const int previous = m_currentSelection;

    if (m_targetMenu)
        m_targetMenu->RemoveAllItems(false);
    // The items just removed included the replayed ones, whose old positions must not receive
    // later check marks.
    m_fixedItems.ForgetReplay();
    m_entries.clear();

    if (m_fixedItemsFirst)
        m_fixedItems.ReplayInto(m_targetMenu);
    if (m_targetMenu) {
        for (const Core::CCharString& folder : m_folders) {
            ParentChain chain;
            chain.reserve(10);
            System::CVisitedFolders visited;
            // The start folder is entered too, so a link below it that leads back here is not
            // followed.
            if (visited.Enter(folder))
                ScanFolder(folder, *m_targetMenu, chain, 0, visited);
        }
    }
    if (m_selectedIndexParameter)
        m_selectedIndexParameter->m_info.SetMax(GetEntryCount() - 1);

    const int found = FindEntry(remembered, ReadRootIndex());
    // The new items carry no marks yet. Without this reset MarkSelection would take an unchanged
    // index as already marked and return early.
    m_currentSelection = -1;
    // An unchanged index only needs its marks back. If a new file moves the selected one from 3 to
    // 4, SelectEntry publishes the 4; if the file is gone, it gets -1 and publishes nothing.
    if (found == previous)
        MarkSelection(found);
    else
        SelectEntry(found);

    if (!m_fixedItemsFirst)
        m_fixedItems.ReplayInto(m_targetMenu);
}

bool CDirectoryMenuBuilder::AcceptsExtension(const char* name) const {
    if (m_extensions.empty())
        return true;
    const std::unique_ptr<char[]> extension(System::CPath(name).GetExtension());
    return m_extensions.count(extension.get()) != 0;
}

// Adds the sub-folders first and the folder's own files after them, at every level. Entries are
// numbered in that order, so files inside sub-folders have lower indexes than the files beside
// those sub-folders.
void CDirectoryMenuBuilder::ScanFolder(const Core::CCharString& folder, GUI::IMenu& menu,
                                       ParentChain& chain, int depth,
                                       System::CVisitedFolders& visited) {
    System::CSortedDirectoryWalker walker(folder, System::CSortedDirectoryWalker::kBaseNameOrder);
    std::vector<Core::CCharString> files;
    for (walker.First(); !walker.IsEnd(); walker.Next()) {
        const char* name = walker.GetValue();
        if (!walker.IsFolder()) {
            // Held back until the walk ends, so that the file items follow the sub-menus.
            files.emplace_back(name);
            continue;
        }
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        System::CPath path(folder);
        path.Append(name);
        // A folder reached again (a link back up the tree) or too deep gets no sub-menu.
        if (depth + 1 > System::kMaxFindDepth || !visited.Enter(path.GetString()))
            continue;
        auto* subMenu = new GUI::CMenu(name);
        const int position = menu.AddSubMenu(subMenu, true);
        if (position < 0) {
            // The menu did not take the sub-menu, so it is still ours to delete.
            delete subMenu;
            continue;
        }
        // The chain lists the sub-menu items from the target menu down to the folder being
        // scanned. It is popped after the recursion so that the next sibling does not inherit this
        // step.
        chain.emplace_back(&menu, position);
        ScanFolder(Core::CCharString(path.GetString()), *subMenu, chain, depth + 1, visited);
        chain.pop_back();
    }
    for (const Core::CCharString& name : files) {
        if (!AcceptsExtension(name))
            continue;
        const std::unique_ptr<char[]> baseName(System::CPath(name).GetFileNameWithoutExtension());
        // A file without a base name would give an item without a caption.
        if (!baseName || !*baseName.get())
            continue;
        System::CPath full(folder);
        full.Append(name);
        CEntry entry;
        entry.storedPath = full.GetString();
        // Shortens storedPath in place when a root folder contains the file, and returns that
        // root's index.
        entry.rootIndex = System::MakeRelativeToFolders(m_rootFolders, entry.storedPath);
        entry.name = baseName.get();
        // Equals the place the entry takes below. If the menu refuses the item, nothing is pushed
        // and the next file gets the same number.
        const int index = GetEntryCount();
        auto* action = new DataModel::Objects::CAction(new CSelectEntryCommand(*this, index), true);
        action->GetActionInfo().SetName(baseName.get());
        entry.position = menu.AddItem(action, true, nullptr);
        if (entry.position < 0) {
            delete action;
            continue;
        }
        entry.menu = &menu;
        // A copy, since the scan goes on changing the shared chain.
        entry.parentChain = chain;
        m_entries.push_back(std::move(entry));
    }
}

int CDirectoryMenuBuilder::FindEntry(const char* storedPath, int rootIndex) const {
    const Core::CCharString path(storedPath);
    for (int pass = 0; pass < 2; ++pass) {
        for (int index = 0; index < GetEntryCount(); ++index) {
            const CEntry& entry = m_entries[static_cast<std::size_t>(index)];
            if (entry.storedPath == path && (rootIndex == -1 || entry.rootIndex == rootIndex))
                return index;
        }
        // The second pass drops the root: with root 2 asked for and the path present only under
        // root 0, the first pass finds nothing and the second returns the entry of root 0.
        if (rootIndex == -1)
            break;
        rootIndex = -1;
    }
    return -1;
}

void CDirectoryMenuBuilder::SelectEntry(int index) {
    if (index >= 0 && index < GetEntryCount()) {
        // Copied: a listener may rebuild the list.
        const CEntry entry = m_entries[static_cast<std::size_t>(index)];
        // Written before the path, so listeners of the path string already read the matching root
        // index.
        if (DataModel::ICaptureParam* root = m_rootIndexParameter) {
            root->BeginCapture();
            root->SetValue(entry.rootIndex);
            root->EndCapture();
        }
        // The builder's own writes do not come back into it.
        if (DataModel::ICaptureString* path = m_filePathString) {
            path->GetValueChangedEvent().RemoveListener(&m_pathListener);
            path->BeginCapture();
            path->SetValue(entry.storedPath);
            path->EndCapture();
            // A listener may have unlinked or replaced the string during the write. The new string
            // then got its listener from SetFilePathString, and the old one must stay without.
            if (m_filePathString == path)
                path->GetValueChangedEvent().AppendListener(&m_pathListener);
        }
        if (DataModel::ICaptureString* name = m_fileNameString) {
            name->BeginCapture();
            name->SetValue(entry.name);
            name->EndCapture();
        }
        if (DataModel::Objects::CCaptureParam* selected = m_selectedIndexParameter) {
            selected->GetValueChangedEvent().RemoveListener(&m_indexListener);
            selected->BeginCapture();
            selected->SetValue(index);
            selected->EndCapture();
            if (m_selectedIndexParameter == selected)
                selected->GetValueChangedEvent().AppendListener(&m_indexListener);
        }
    }
    MarkSelection(index);
}

void CDirectoryMenuBuilder::SetMarks(int index, bool checked) {
    if (index < 0 || index >= GetEntryCount())
        return;
    const CEntry& entry = m_entries[static_cast<std::size_t>(index)];
    entry.menu->SetItemChecked(entry.position, checked);
    // The sub-menu items on the way are marked as well, so the selected file can be traced from
    // the top menu.
    for (const auto& [menu, position] : entry.parentChain)
        menu->SetItemChecked(position, checked);
}

void CDirectoryMenuBuilder::MarkSelection(int index) {
    if (!m_markSelection || index == m_currentSelection)
        return;
    // The old marks go first: two files in one folder share their parent items, and clearing
    // afterwards would uncheck the items just marked.
    SetMarks(m_currentSelection, false);
    SetMarks(index, true);
    m_currentSelection = index >= 0 && index < GetEntryCount() ? index : -1;
}

void CDirectoryMenuBuilder::OnSelectedIndexChanged() {
    if (!m_selectedIndexParameter)
        return;
    const int index = ToIndex(m_selectedIndexParameter->GetValue());
    // An index outside the list leaves the present selection and its marks alone.
    if (index < 0 || index >= GetEntryCount())
        return;
    SelectEntry(index);
    if (m_targetMenu) {
        // Listeners of the target menu hear of the change as if an item had been chosen. The event
        // is notified only if its object also offers INotify.
        if (auto* notify = dynamic_cast<Core::INotify*>(&m_targetMenu->GetItemCommandEvent()))
            notify->Notify();
    }
}

void CDirectoryMenuBuilder::OnFilePathChanged() {
    if (!m_filePathString)
        return;
    const Core::CCharString path = Normalized(m_filePathString->GetValue());
    // A path that is already selected needs no new publication. One that matches no entry goes on
    // as -1, which clears the marks.
    if (m_currentSelection >= 0 && m_currentSelection < GetEntryCount() &&
        m_entries[static_cast<std::size_t>(m_currentSelection)].storedPath == path)
        return;
    SelectEntry(FindEntry(path, ReadRootIndex()));
}

} // namespace Tovik::AppEngine
