#pragma once

namespace Tovik::System {

// The special folders of the user and of the machine, and the plug-in's own data folders built
// on them. On this system the user's application data is $XDG_CONFIG_HOME (default
// ~/.config), the user's documents $XDG_DOCUMENTS_DIR (default ~/Documents), and programs are
// installed under /opt (there is no separate folder for 32-bit programs).
//
// Each getter hands the caller a new[] string through path (freed with delete[]), creates the
// folder when it is missing, and returns 0 on success; otherwise an errno value, with path
// holding "". Reentrant while no thread changes the environment; they do I/O, so never on the
// audio thread.
int GetProgramFilesFolder(char*& path);
int GetProgramFilesX64Folder(char*& path);
int GetProgramFilesX86Folder(char*& path);
int GetAppDataFolder(char*& path);
int GetDocumentsFolder(char*& path);

// The folder beside this library's file named after the file, without its extension, followed
// by " data" (/p/lib/Effect.so gives /p/lib/Effect data). A new[] string.
void GetModuleDataFolderPath(char*& path);
// The same beside the module file at modulePath. A new[] string.
void GetDataFolderPathOf(const char* modulePath, char*& path);

// base, then the subfolder when it is not null or empty, then the name, joined as path
// components (a new[] string). With create, the folders base, base + subfolder and the full path
// are created in that order, one level each.
void BuildFolderPath(const char* base, const char* subfolder, const char* name, char*& path,
                     bool create);
// BuildFolderPath over the application data folder, the subfolder and this library's file name
// without its extension. "" (and nothing created) when the special folder is not available; so
// for the two below.
void GetAppDataModulePath(const char* subfolder, char*& path, bool create);
// The same under the documents folder.
void GetDocumentsModulePath(const char* subfolder, char*& path, bool create);
// BuildFolderPath over the documents folder, the subfolder and the given name.
void GetDocumentsSubPath(const char* subfolder, const char* name, char*& path, bool create);

} // namespace Tovik::System
