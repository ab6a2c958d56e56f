/*
 * Resolves special folders and composes data paths beneath them, handing each result to the caller
 * as a string to free with delete[]. The getters pass a platform location through HandOut, which
 * creates the folder and turns a failure into an errno value with an empty path. The application
 * data and documents paths go through BuildUnder, which calls a getter and then has
 * BuildFolderPath join the levels. The data folder beside a module is only composed, not created.
 */
#include "core/files/SpecialFolders.h"

#include "core/files/Files.h"
#include "core/files/Module.h"
#include "core/files/Path.h"
#include "system/FolderLocations.h"

#include <cerrno>
#include <string>

namespace Tovik::System {
namespace {

int HandOut(const std::string& folder, char*& path) {
    int result = 0;
    // Cleared first, so that a failure that sets no errno is not reported with a stale value but
    // becomes EACCES.
    errno = 0;
    if (folder.empty())
        result = ENOENT;
    else if (!CreateFolderRecursive(folder.c_str()))
        result = errno != 0 ? errno : EACCES;
    CPath out(result == 0 ? folder.c_str() : "");
    path = out.Detach();
    if (!path)
        path = new char[1]{'\0'};
    return result;
}

char* ModuleFileNameWithoutExtension() {
    CModule module(nullptr);
    return CPath(module.GetPath()).GetFileNameWithoutExtension();
}

// The getter creates the special folder itself even when create is false; create governs only the
// levels below it.
void BuildUnder(int (*getFolder)(char*&), const char* subfolder, const char* name, char*& path,
                bool create) {
    char* base = nullptr;
    // Without the special folder the levels would land relative to the working folder: the
    // path stays "" and nothing is created.
    if (getFolder(base) == 0 && base && *base)
        BuildFolderPath(base, subfolder, name, path, create);
    else
        path = new char[1]{'\0'};
    // The getters allocate a string on failure too, so base is freed on both branches.
    delete[] base;
}

} // namespace

int GetProgramFilesFolder(char*& path) {
    return HandOut(Platform::GetProgramsFolder(), path);
}

int GetProgramFilesX64Folder(char*& path) {
    return HandOut(Platform::GetProgramsFolder(), path);
}

int GetProgramFilesX86Folder(char*& path) {
    return HandOut(Platform::GetProgramsFolder(), path);
}

int GetAppDataFolder(char*& path) {
    return HandOut(Platform::GetUserConfigFolder(), path);
}

int GetDocumentsFolder(char*& path) {
    return HandOut(Platform::GetUserDocumentsFolder(), path);
}

void GetModuleDataFolderPath(char*& path) {
    CModule module(nullptr);
    GetDataFolderPathOf(module.GetPath(), path);
}

void GetDataFolderPathOf(const char* modulePath, char*& path) {
    CPath file(modulePath);
    CPath folder;
    folder.Attach(file.GetFolder());
    char* name = file.GetFileNameWithoutExtension();
    Core::CCharString entry(name);
    delete[] name;
    entry.Append(" data");
    folder.Append(entry);
    path = folder.Detach();
    if (!path)
        path = new char[1]{'\0'};
}

void BuildFolderPath(const char* base, const char* subfolder, const char* name, char*& path,
                     bool create) {
    CPath folder(base);
    if (create)
        CreateFolder(folder.GetString());
    // With base /home/u/.config, subfolder "Sub" and name "Effect", the path grows to
    // /home/u/.config/Sub and then /home/u/.config/Sub/Effect. Each level is created before the
    // next is appended, because CreateFolder makes one level only.
    if (subfolder && *subfolder) {
        folder.Append(subfolder);
        if (create)
            CreateFolder(folder.GetString());
    }
    folder.Append(name);
    if (create)
        CreateFolder(folder.GetString());
    path = folder.Detach();
    if (!path)
        path = new char[1]{'\0'};
}

void GetAppDataModulePath(const char* subfolder, char*& path, bool create) {
    char* name = ModuleFileNameWithoutExtension();
    BuildUnder(GetAppDataFolder, subfolder, name, path, create);
    delete[] name;
}

void GetDocumentsModulePath(const char* subfolder, char*& path, bool create) {
    char* name = ModuleFileNameWithoutExtension();
    BuildUnder(GetDocumentsFolder, subfolder, name, path, create);
    delete[] name;
}

void GetDocumentsSubPath(const char* subfolder, const char* name, char*& path, bool create) {
    BuildUnder(GetDocumentsFolder, subfolder, name, path, create);
}

} // namespace Tovik::System
