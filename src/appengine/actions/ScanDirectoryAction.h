#pragma once

#include "appengine/skin/actions/CustomAction.h"
#include "core/CharString.h"
#include "core/Command.h"
#include "core/files/FolderPaths.h"
#include "core/threads/Thread.h"
#include "datamodel/capture/Forward.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Tovik::System {
class CCancellableThreadInvoker;
class CVisitedFolders;
} // namespace Tovik::System

namespace Tovik::AppEngine::ModelActions {

// What a directory scan is built from: the element's texts and flags, the root folders already
// split and normalised.
struct SScanDirectorySettings {
    Core::CCharString directoryStringId;
    Core::CCharString wildcardsStringId;
    Core::CCharString wildcards; // ";"-separated patterns over the entry's relative path
    Core::CCharString fileTypes; // ";"-separated "*.ext" items; "" or "*.*" accepts every file
    System::FolderList rootFolders;
    bool recursive = false;
    bool threaded = false;
    bool keepExtensions = false;
    Core::CCharString filesCollectionId;
    Core::CCharString dirsCollectionId;
};

// Lists the files (and, on request, the folders) under the root folders, or under the folder a
// linked string names, and publishes them into collections of the model: one item per entry,
// whose "name", "relative_path", "absolute_path" and "path" members (each optional) receive the
// entry's name and paths. Entries come in the sorted walk order of each folder, a sub-folder's
// entries right after it, files and folders mixed.
//
// A recursive walk enters each folder once however it is reached (a link back up the tree ends
// there) and goes at most System::kMaxFindDepth folders deep. An empty directory string with no
// root folder walks nothing.
//
// Threads: Link, Unlink, Execute and the publication run on the model's thread. In threaded mode
// the walk runs on the action's worker thread and reads only what Execute handed it (texts,
// flags, folders: never a model object); its entries are published through a cancellable
// invoker over the model's thread invoker. Execute ends a walk under way first (it publishes
// nothing), and a publication queued by an earlier walk does nothing once a newer walk began.
// Unlink and the destructor end the walk and drop a queued publication. Not for the audio thread.
class CScanDirectoryAction : public CBaseCustomAction {
public:
    explicit CScanDirectoryAction(SScanDirectorySettings settings);
    ~CScanDirectoryAction() override;

    CScanDirectoryAction(const CScanDirectoryAction&) = delete;
    CScanDirectoryAction& operator=(const CScanDirectoryAction&) = delete;

    // True when the files collection was found.
    bool Link(IAppModelConnect& model) override;
    void Unlink() override;
    void Execute() override;

private:
    struct CEntry {
        Core::CCharString base;     // the folder the walk started from
        Core::CCharString relative; // the folder inside it, "" at the top
        Core::CCharString name;
    };
    using EntryList = std::vector<CEntry>;

    // What one walk reads: filled by Execute on the model's thread before the walk starts.
    struct CWalk {
        int number = 0;
        std::vector<Core::CCharString> patterns;
        Core::CCharString fileTypes;
        bool useDirectory = false;
        Core::CCharString directory;
        bool listFiles = false;
        bool listFolders = false;
        bool foldersWithFiles = false; // one collection takes both
        bool publishQueued = false;    // through the invoker rather than at once
    };

    class CPublishCommand;

    void Run();
    void ScanFolder(const Core::CCharString& base, const Core::CCharString& relative,
                    EntryList* files, EntryList* folders, int depth,
                    System::CVisitedFolders& visited);
    // Adds the entry unless the list holds as many as a collection can: then the walk stops.
    bool AddEntry(EntryList& list, CEntry entry);
    bool MatchesWildcards(const char* relativePath) const;
    void Publish(int walkNumber);
    void WriteItem(DataModel::ICollection& collection, int index, const CEntry& entry);
    void StopWalk();
    void ReleaseInvoker();

    SScanDirectorySettings m_settings;

    const DataModel::IConstCaptureString* m_directoryString = nullptr;
    const DataModel::IConstCaptureString* m_wildcardsString = nullptr;
    DataModel::ICollection* m_filesCollection = nullptr;
    DataModel::ICollection* m_dirsCollection = nullptr;
    std::unique_ptr<System::CCancellableThreadInvoker> m_invoker;

    Core::TCommand<CScanDirectoryAction> m_runCommand;
    std::atomic<bool> m_running{false};
    System::CCommandThread m_thread;
    EntryList m_files;
    EntryList m_folders;
    // Set by a walk that found more entries than a collection holds (it stops there); told to
    // the log once per action.
    std::atomic<bool> m_walkTruncated{false};
    bool m_truncationReported = false;

    // The model's thread's count of walks begun; a publication of an older walk does nothing.
    int m_walkNumber = 0;
    CWalk m_walk;
};

// Makes directory scans from the "ScanDirectory" element's attributes (see the settings); always
// makes an action. The loading thread only.
class CScanDirectoryActionFactory : public CBaseCustomActionFactory {
public:
    ICustomActionFactory* Clone() const override { return new CScanDirectoryActionFactory(); }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Tovik::AppEngine::ModelActions
