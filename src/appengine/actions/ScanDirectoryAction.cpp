/*
 * Walks a directory, or each root folder in turn, and writes the files and folders it finds into
 * collections of the model. Execute copies the walk's inputs into m_walk, Run gathers entries on
 * the worker thread or within Execute, and Publish writes them out, directly or through a command
 * queued for the model's thread. The entry lists pass from the walk to Publish without a lock, so
 * order matters: a walk is stopped before its inputs or the linked objects change, and a walk
 * number keeps outdated publications away from the lists.
 */
#include "appengine/actions/ScanDirectoryAction.h"
#include "appengine/skin/collections/SkinCollection.h"
#include "core/log/MessageLog.h"

#include "core/files/DirectoryWalker.h"
#include "core/files/Path.h"
#include "core/runtime/DynamicObject.h"
#include "core/text/NamedAttributes.h"
#include "core/text/StringTokenizer.h"
#include "core/text/StringUtils.h"
#include "core/threads/CancellableThreadInvoker.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/Collection.h"

#include <cstring>
#include <memory>
#include <utility>

namespace Tovik::AppEngine::ModelActions {

namespace {

// Without a folder the name stands alone, so an entry directly below the base has the relative
// path "a.xml" with no separator in front.
Core::CCharString Join(const Core::CCharString& folder, const char* name) {
    if (folder.IsEmpty())
        return name;
    System::CPath path(folder);
    path.Append(name);
    return path.GetString();
}

// Following these two entries would lead the walk back into the same folder or out above its
// start.
bool IsDotEntry(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Null when the item has no such member or the member is not a string; WriteItem then skips it, so
// items need to define only the members they use.
DataModel::ICaptureString* StringMember(DataModel::ICollectionItem& item, const char* name) {
    Runtime::IDynamicObject* object = item.GetObject(name);
    return object ? Runtime::QueryInterface<DataModel::ICaptureString>(*object) : nullptr;
}

// One change made on the user's behalf: a gesture of its own.
void SetCapturedText(DataModel::ICaptureString& text, const char* value) {
    text.BeginCapture();
    text.SetValue(value);
    text.EndCapture();
}

// A missing attribute reads as empty text, which keeps null out of the settings and the path built
// from them.
const char* Text(const Containers::IConstNamedAttributes& attributes, const char* name) {
    const char* value = attributes.GetAttribute(name);
    return value ? value : "";
}

} // namespace

// Delivers one walk's entries on the model's thread; does nothing once a newer walk has begun.
class CScanDirectoryAction::CPublishCommand : public Core::ICommand {
public:
    CPublishCommand(CScanDirectoryAction& action, int walkNumber)
        : m_action(action)
        , m_walkNumber(walkNumber) {}
    void Execute() override { m_action.Publish(m_walkNumber); }

private:
    // A plain reference, so no command may stay queued longer than the action lives;
    // ReleaseInvoker flushes the queue for that reason.
    CScanDirectoryAction& m_action;
    int m_walkNumber;
};

CScanDirectoryAction::CScanDirectoryAction(SScanDirectorySettings settings)
    : m_settings(std::move(settings))
    , m_runCommand(this, &CScanDirectoryAction::Run)
    , m_thread(&m_runCommand, 0, false) {}

// The walk must have ended before the invoker goes, because Run uses the invoker from the worker
// thread to queue its result.
CScanDirectoryAction::~CScanDirectoryAction() {
    StopWalk();
    ReleaseInvoker();
}

bool CScanDirectoryAction::Link(IAppModelConnect& model) {
    // Ends a walk from an earlier link and clears the old pointers, so an object whose identifier
    // is empty stays null below.
    Unlink();
    if (m_settings.threaded) {
        // Without a model thread to publish on, the walk runs within Execute.
        if (System::IThreadInvoker* invoker = model.GetThreadInvoker())
            m_invoker = std::make_unique<System::CCancellableThreadInvoker>(invoker);
    }
    Core::IMessageLog* log = GetMessageLog();
    if (!m_settings.wildcardsStringId.IsEmpty())
        m_wildcardsString = model.GetTypedObject<DataModel::IConstCaptureString>(
            m_settings.wildcardsStringId, log, "string");
    if (!m_settings.directoryStringId.IsEmpty())
        m_directoryString = model.GetTypedObject<DataModel::IConstCaptureString>(
            m_settings.directoryStringId, log, "string");
    if (!m_settings.filesCollectionId.IsEmpty())
        m_filesCollection = model.GetTypedObject<DataModel::ICollection>(
            m_settings.filesCollectionId, log, "collection");
    if (!m_settings.dirsCollectionId.IsEmpty())
        m_dirsCollection = model.GetTypedObject<DataModel::ICollection>(m_settings.dirsCollectionId,
                                                                        log, "collection");

    // In the pre-parse pass nothing is found yet: asking for the item members tells the loader
    // which ones the collections' items need.
    const std::pair<const Core::CCharString*, DataModel::ICollection*> collections[] = {
        {&m_settings.filesCollectionId, m_filesCollection},
        {&m_settings.dirsCollectionId, m_dirsCollection}};
    for (const auto& [id, found] : collections) {
        if (id->IsEmpty() || found)
            continue;
        for (const char* member : {"[].name", "[].path", "[].relative_path", "[].absolute_path"}) {
            // For a collection "files" this asks for "files[].name", "files[].path" and so on; the
            // objects returned are not needed, only the request counts.
            Core::CCharString name(*id);
            name.Append(member);
            model.GetObject(name);
        }
    }
    // The files collection alone decides the result; a string or folders collection that was not
    // found does not change it.
    return m_filesCollection != nullptr;
}

void CScanDirectoryAction::Unlink() {
    StopWalk();
    ReleaseInvoker();
    m_directoryString = nullptr;
    m_wildcardsString = nullptr;
    m_filesCollection = nullptr;
    m_dirsCollection = nullptr;
}

void CScanDirectoryAction::StopWalk() {
    // Lowered before the wait: the walk tests the flag at each entry and leaves early, where
    // otherwise the wait would last until the whole tree was listed.
    m_running.store(false);
    m_thread.Wait(-1);
}

void CScanDirectoryAction::ReleaseInvoker() {
    if (!m_invoker)
        return;
    // A flushed publication runs here, sees a newer walk number and does nothing.
    ++m_walkNumber;
    // Closed to new commands before the flush, so that nothing can be queued between the flush and
    // the reset.
    m_invoker->SetAccepting(false);
    m_invoker->FlushPending();
    m_invoker.reset();
}

void CScanDirectoryAction::Execute() {
    // The linked string replaces the wildcards on each run. It is normalised like the attribute
    // was in the factory, because file paths are normalised before they are matched.
    if (m_wildcardsString) {
        System::CPath wildcards(m_wildcardsString->GetValue());
        wildcards.Normalize();
        m_settings.wildcards = wildcards.GetString();
    }
    // File types are compared as whole words and not as patterns, so "*.*" would not fit an
    // ordinary extension; empty text switches the test off.
    if (m_settings.fileTypes == "*.*")
        m_settings.fileTypes = "";
    if (!m_filesCollection && !m_dirsCollection)
        return;

    StopWalk();
    m_running.store(true);

    // Everything the walk reads is taken here, on the model's thread, while no walk runs.
    m_walk = CWalk();
    // Outdates whatever earlier walks have queued: if walk 3 has finished but its publication is
    // still waiting, this becomes 4 and Publish(3) returns without touching anything.
    m_walk.number = ++m_walkNumber;
    Core::CStringTokenizer patterns(m_settings.wildcards, ';');
    for (patterns.First(); !patterns.IsEnd(); patterns.Next())
        m_walk.patterns.push_back(patterns.GetToken());
    m_walk.fileTypes = m_settings.fileTypes;
    if (m_directoryString) {
        const char* directory = m_directoryString->GetValue();
        // An empty directory text gives way to the root folders if there are any; it is taken as
        // the directory only when there are none, and Run then scans nothing unless resolving
        // yields a folder.
        if ((directory && *directory) || m_settings.rootFolders.empty()) {
            m_walk.useDirectory = true;
            m_walk.directory = directory;
        }
    }
    m_walk.listFiles = m_filesCollection != nullptr;
    m_walk.listFolders = m_dirsCollection != nullptr;
    // When one collection serves both purposes, folders and files go into one list in the order of
    // the walk, since two separate fills would overwrite each other.
    m_walk.foldersWithFiles = m_dirsCollection == m_filesCollection;
    m_walk.publishQueued = m_settings.threaded && m_invoker;

    // If the thread does not start, the walk runs here instead; publishQueued stays set, so the
    // result still goes through the invoker.
    if (m_walk.publishQueued && m_thread.Start(-1.0f))
        return;
    Run();
}

void CScanDirectoryAction::Run() {
    // Drops what a stopped or outdated walk left behind. Publish does not touch the lists
    // meanwhile, as the walk number was raised before this walk began.
    m_files.clear();
    m_folders.clear();
    m_walkTruncated = false;
    if (!m_walk.listFiles && !m_walk.listFolders)
        return;
    EntryList* files = m_walk.listFiles ? &m_files : nullptr;
    EntryList* folders = !m_walk.listFolders       ? nullptr
                         : m_walk.foldersWithFiles ? &m_files
                                                   : &m_folders;
    System::CVisitedFolders visited;
    if (m_walk.useDirectory) {
        System::CPath normalized(m_walk.directory);
        normalized.Normalize();
        Core::CCharString folder(normalized.GetString());
        System::ResolveInFolders(m_settings.rootFolders, folder, true, -1);
        // An empty directory with no root folder names no folder (not the current one).
        if (!folder.IsEmpty())
            ScanFolder(folder, "", files, folders, 0, visited);
    } else {
        for (const Core::CCharString& root : m_settings.rootFolders) {
            // Each root starts afresh, so a folder reached from two roots is listed under both:
            // with roots "p" and "p/a", the files in "p/a" appear twice in a recursive scan.
            visited.Clear();
            ScanFolder(root, "", files, folders, 0, visited);
        }
    }
    if (!m_running.load())
        return; // stopped by Execute or Unlink: the entries are dropped with the next walk

    if (m_walk.publishQueued) {
        auto* publish = new CPublishCommand(*this, m_walk.number);
        // A refused command still belongs to this method and must be deleted here; an accepted one
        // must not be touched again.
        if (!m_invoker->InvokeAsync(publish, true))
            delete publish;
    } else {
        Publish(m_walk.number);
    }
}

void CScanDirectoryAction::ScanFolder(const Core::CCharString& base,
                                      const Core::CCharString& relative, EntryList* files,
                                      EntryList* folders, int depth,
                                      System::CVisitedFolders& visited) {
    const Core::CCharString folder = Join(base, relative);
    // The depth limit and the set of visited folders end a recursion that links between folders
    // could otherwise keep going.
    if (depth > System::kMaxFindDepth || !visited.Enter(folder))
        return;
    System::CSortedDirectoryWalker walker(folder, System::CSortedDirectoryWalker::kBaseNameOrder);
    // The truncation flag is tested here too, because a nested scan that hits the limit simply
    // returns; its callers then stop at their next entry.
    for (walker.First(); !walker.IsEnd() && m_running.load() && !m_walkTruncated; walker.Next()) {
        const char* name = walker.GetValue();
        const bool isFolder = walker.IsFolder();
        if (isFolder || !files) {
            if (IsDotEntry(name))
                continue;
            const Core::CCharString path = Join(relative, name);
            if (folders && MatchesWildcards(path) && !AddEntry(*folders, {base, relative, name}))
                return;
            // Wildcards decide what is listed, not where the walk goes: with "*.xml" a folder
            // "presets" is left out but its contents are still scanned. A folder that is listed
            // comes before its contents.
            if (m_settings.recursive && isFolder)
                ScanFolder(base, path, files, folders, depth + 1, visited);
            continue;
        }
        System::CPath path(Join(relative, name));
        path.Normalize();
        if (!MatchesWildcards(path.GetString()))
            continue;
        if (!m_walk.fileTypes.IsEmpty()) {
            // The extension comes as an array that the caller owns. For ".xml" the word looked up
            // in the file types is "*.xml".
            const std::unique_ptr<char[]> extension(System::CPath(name).GetExtension());
            Core::CCharString type("*");
            type.Append(extension.get());
            if (!Core::StringUtils::ContainsWord(type, m_walk.fileTypes, ';'))
                continue;
        }
        if (!AddEntry(*files, {base, relative, name}))
            return;
    }
}

bool CScanDirectoryAction::AddEntry(EntryList& list, CEntry entry) {
    // One full list ends the walk for both lists and for the remaining roots; what was gathered
    // until then is still published.
    if (list.size() >= static_cast<std::size_t>(CSkinCollectionBase::kMaxItems)) {
        m_walkTruncated = true;
        return false;
    }
    list.push_back(std::move(entry));
    return true;
}

bool CScanDirectoryAction::MatchesWildcards(const char* relativePath) const {
    // No patterns means that everything matches; otherwise one fitting pattern is enough.
    if (m_walk.patterns.empty())
        return true;
    for (const Core::CCharString& pattern : m_walk.patterns) {
        if (Core::StringUtils::MatchWildcard(relativePath, pattern, false))
            return true;
    }
    return false;
}

void CScanDirectoryAction::Publish(int walkNumber) {
    // Execute or ReleaseInvoker has raised the number since this walk, and a newer walk may be
    // filling the lists on its thread right now, so they must be left alone.
    if (walkNumber != m_walkNumber)
        return;
    const auto fill = [this](DataModel::ICollection& collection, EntryList& entries) {
        // Setting the count first also removes items left from a longer earlier result; a walk
        // that found nothing empties the collection.
        collection.SetCount(static_cast<int>(entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i)
            WriteItem(collection, static_cast<int>(i), entries[i]);
        entries.clear();
    };
    // With a shared collection the folders are already in m_files and m_folders is empty, so
    // filling from it would only clear the collection first.
    if (m_dirsCollection && m_dirsCollection != m_filesCollection)
        fill(*m_dirsCollection, m_folders);
    if (m_filesCollection)
        fill(*m_filesCollection, m_files);
    // The flag stays set after the first report, so an action that runs often does not repeat the
    // message.
    if (Core::IMessageLog* log = GetMessageLog(); log && m_walkTruncated && !m_truncationReported) {
        m_truncationReported = true;
        Core::CCharString message;
        message.Format("ScanDirectory: more entries than a collection holds, the first %d are "
                       "listed",
                       CSkinCollectionBase::kMaxItems);
        log->LogMessage(1, message, 0);
    }
}

void CScanDirectoryAction::WriteItem(DataModel::ICollection& collection, int index,
                                     const CEntry& entry) {
    // The count is checked again for each item and raised once if it is too low; if the collection
    // does not grow, the entry is dropped.
    if (index >= collection.GetCount()) {
        collection.SetCount(index + 1);
        if (index >= collection.GetCount())
            return;
    }
    DataModel::ICollectionItem* item = collection.GetItem(index);
    if (!item)
        return;
    if (DataModel::ICaptureString* name = StringMember(*item, "name")) {
        if (m_settings.keepExtensions) {
            SetCapturedText(*name, entry.name);
        } else {
            const std::unique_ptr<char[]> bare(
                System::CPath(entry.name).GetFileNameWithoutExtension());
            SetCapturedText(*name, bare.get());
        }
    }
    if (DataModel::ICaptureString* relative = StringMember(*item, "relative_path"))
        SetCapturedText(*relative, Join(entry.relative, entry.name));
    DataModel::ICaptureString* absolute = StringMember(*item, "absolute_path");
    DataModel::ICaptureString* path = StringMember(*item, "path");
    if (!absolute && !path)
        return;
    // The two path members can differ from relative_path, which starts at the scanned folder.
    // Scanning "/p/a" with the root folder "/p", the file "/p/a/b/c.xml" has the relative_path
    // "b/c.xml", while path is shortened against the root folders to "a/b/c.xml".
    System::CPath full(Join(Join(entry.base, entry.relative), entry.name));
    full.Normalize();
    if (absolute)
        SetCapturedText(*absolute, full.GetString());
    if (path) {
        Core::CCharString shown(full.GetString());
        System::MakeRelativeToFolders(m_settings.rootFolders, shown);
        SetCapturedText(*path, shown);
    }
}

ICustomAction*
CScanDirectoryActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes) {
    SScanDirectorySettings settings;
    settings.directoryStringId = Text(attributes, "directory_string_id");
    settings.wildcardsStringId = Text(attributes, "wildcards_string_id");
    // Normalised here because Execute does so only for the text of a linked string; without one,
    // this text is split into patterns as it stands.
    System::CPath wildcards(Text(attributes, "wildcards"));
    wildcards.Normalize();
    settings.wildcards = wildcards.GetString();
    settings.fileTypes = Text(attributes, "file_types");
    System::AddFoldersFromList(settings.rootFolders, attributes.GetAttribute("root_path"), ';');
    settings.recursive = attributes.IsAttributeTrue("recursive");
    settings.threaded = attributes.IsAttributeTrue("threaded");
    settings.keepExtensions = attributes.IsAttributeTrue("file_extensions");
    settings.filesCollectionId = Text(attributes, "files_collection_id");
    settings.dirsCollectionId = Text(attributes, "dirs_collection_id");
    return new CScanDirectoryAction(std::move(settings));
}

} // namespace Tovik::AppEngine::ModelActions
