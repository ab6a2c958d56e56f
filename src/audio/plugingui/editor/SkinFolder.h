#pragma once

#include "core/CharString.h"
#include "core/Collection.h"
#include "core/ContainerInterfaces.h"
#include "core/DynamicVector.h"

#include <memory>

namespace Tovik::Containers {

// One installed skin as the editor's menu lists it: the title shown and the skin file's path.
struct SkinFile {
    Core::CCharString title;
    Core::CCharString path;
};

// A named folder of files with its sub-folders, read-only.
template <typename I>
class IFolder {
public:
    virtual const char* GetName() const = 0;
    virtual const IConstVector<I>& GetFiles() const = 0;
    virtual int GetFolderCount() const = 0;
    // 0 <= index < GetFolderCount().
    virtual const IFolder<I>& GetFolder(int index) const = 0;
    virtual ~IFolder() = default;
};

// The folder that a scan fills: files of class C held by value, sub-folders each allocated on its
// own, so that the vector's growth moves the handles and neither drops nor copies a sub-folder.
// Not copyable. One thread at a time.
template <typename C, typename I>
class Folder : public IFolder<I> {
public:
    explicit Folder(const char* name = "")
        : m_name(name) {}
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() override = default;

    const char* GetName() const override { return m_name; }
    const IConstVector<I>& GetFiles() const override { return m_files; }
    int GetFolderCount() const override { return m_folders.GetSize(); }
    const IFolder<I>& GetFolder(int index) const override { return *m_folders[index]; }

    void AddFile(const C& file) {
        const int count = m_files.GetSize();
        m_files.SetSize(count + 1, false);
        m_files[count] = file;
    }
    // Appends the folder (not null), which the folder owns from now on.
    void AddFolder(std::shared_ptr<Folder> folder) {
        const int count = m_folders.GetSize();
        m_folders.SetSize(count + 1, false);
        m_folders[count] = std::move(folder);
    }

private:
    Core::CCharString m_name;
    CoreUtilities::TDynamicCollection<C, I, IConstVector<I>> m_files;
    Core::TDynamicVector<std::shared_ptr<Folder>, Core::CStepGrowthStrategy,
                         Core::TEqualOperatorCopier>
        m_folders;
};

} // namespace Tovik::Containers

namespace Tovik::Audio::Plugin {

using SkinFolder = Containers::Folder<Containers::SkinFile, Containers::SkinFile>;

// The title a skin is listed under: the entry's name without its extension, an ASCII lower-case
// first letter upper-cased (any other first character, a multi-byte one included, is kept as it
// is).
Core::CCharString SkinTitle(const char* entryName);

// Appends the skins ("*.xml", the extension compared with case) of the folder to the target, in
// name order; with lookIntoSubFolders one level of sub-folders too: a sub-folder with two or more
// skins as a sub-folder titled like it, one with a single skin as that skin under the
// sub-folder's title. A missing folder adds nothing. The number of skins found.
int ScanSkinFolder(const char* folder, SkinFolder& target, bool lookIntoSubFolders);

} // namespace Tovik::Audio::Plugin
