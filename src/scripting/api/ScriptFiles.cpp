#include "scripting/api/ScriptFiles.h"

#include "appengine/skin/loader/SkinModelFactory.h"
#include "core/files/Files.h"
#include "scripting/engine/CollectorGate.h"
#include "scripting/engine/ContainedCall.h"
#include "scripting/engine/ReplacingRegistrar.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/engine/WeighedRequest.h"
#include "system/FolderReader.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptfile.h>
#include <angelscript/scriptfilesystem.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

bool IsReadableScriptResourceFile(const std::string& path) {
    const Core::CCharString native = System::ToNativePath(path.c_str());
    if (!System::IsRegularFile(native))
        return false;
    std::error_code error;
    const auto size = std::filesystem::file_size(static_cast<const char*>(native), error);
    return !error && size <= AppEngine::CSkinModelFactory::kMaxFileTextBytes;
}

bool IsScriptSourceFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsScriptTargetFile(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0)
        return S_ISREG(info.st_mode);
    // A dangling link would have the write create its target wherever it points.
    return errno == ENOENT && lstat(path.c_str(), &info) != 0;
}

namespace {

// The add-on's open file, which it keeps to itself.
struct SOpenFile : CScriptFile {
    static FILE* Of(const CScriptFile& opened) { return opened.*(&SOpenFile::file); }
};

int FileOpen(const std::string& name, const std::string& mode, CScriptFile& self) {
    const bool reads = mode == "r";
    if (reads ? !IsScriptSourceFile(name) : !IsScriptTargetFile(name))
        return -1;
    return Contained("file.open", -1, [&] { return self.Open(name, mode); });
}

// The add-on sizes its buffer by the length asked for before it reads: the bytes the file holds
// past its position are weighed instead, and asked for.
std::string FileReadString(asUINT length, CScriptFile& self) {
    std::size_t bytes = length;
    if (FILE* file = SOpenFile::Of(self)) {
        struct stat info;
        const off_t position = ftello(file);
        if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && position >= 0)
            bytes = std::min<std::size_t>(
                bytes, static_cast<std::size_t>(std::max<off_t>(info.st_size - position, 0)));
    }
    if (!MayTakeScriptBytes(bytes))
        return {};
    return Contained("file.readString", std::string(), [&] {
        // Read into a string of its own: the engine's collections go on meanwhile.
        const CCollectorGate::CStepOut reading;
        return self.ReadString(static_cast<asUINT>(bytes));
    });
}

// The text is the caller's string, which no collection ends: the engine's collections go on
// while it is written.
int FileWriteString(const std::string& text, CScriptFile& self) {
    return Contained("file.writeString", -1, [&] {
        const CCollectorGate::CStepOut writing;
        return self.WriteString(text);
    });
}

// One line up to its '\n' (kept) or the file's end, as the add-on reads it, but no further than
// the file measures and weighed as it grows: the add-on reads on until it finds a line's end, so
// that a large file without one (a sparse file) takes its thread and the heap in one call. A file
// that holds more than it measures (one the kernel makes as it is read) is refused as the
// platform's whole-file reader refuses it: a script exception, and the line answers empty.
std::string FileReadLine(CScriptFile& self) {
    return Contained("file.readLine", std::string(), [&] {
        std::string line;
        FILE* file = SOpenFile::Of(self);
        struct stat info;
        const off_t position = file ? ftello(file) : -1;
        if (!file || position < 0 || fstat(fileno(file), &info) != 0)
            return line;
        auto left = static_cast<std::size_t>(std::max<off_t>(info.st_size - position, 0));
        char block[4096];
        while (left > 0) {
            const off_t start = ftello(file);
            const std::size_t read = std::fread(block, 1, std::min(left, sizeof block), file);
            if (read == 0)
                return line;
            left -= read;
            const auto* end = static_cast<const char*>(std::memchr(block, '\n', read));
            const std::size_t taken = end ? static_cast<std::size_t>(end - block) + 1 : read;
            const std::size_t size = line.size() + taken;
            if (size > line.capacity() && !MayTakeScriptBytes(2 * size))
                return std::string();
            line.append(block, taken);
            if (end) {
                // What was read past the line's end is read again by the next call.
                fseeko(file, start + static_cast<off_t>(taken), SEEK_SET);
                return line;
            }
        }
        if (std::fgetc(file) != EOF) {
            if (asIScriptContext* context = asGetActiveContext())
                context->SetException("file.readLine: the file holds more than it measures");
            return std::string();
        }
        return line;
    });
}

// A relative path is the file system object's current folder's, as the add-on reads it.
std::string FileSystemPath(const CScriptFileSystem& self, const std::string& path) {
    const std::filesystem::path named(path);
    return named.is_absolute() ? path
                               : (std::filesystem::path(self.GetCurrentPath()) / named).string();
}

int FileSystemCopy(const std::string& source, const std::string& target, CScriptFileSystem& self) {
    return Contained("filesystem.copyFile", -1, [&] {
        if (!IsScriptSourceFile(FileSystemPath(self, source)) ||
            !IsScriptTargetFile(FileSystemPath(self, target)))
            return -1;
        // The copy touches no script object: the engine's collections go on meanwhile.
        const CCollectorGate::CStepOut copying;
        return self.CopyFile(source, target);
    });
}

// The names of the file system object's current folder that are folders (or are not), in the
// order the folder keeps them, as the add-on lists them: hidden names left out, and entries whose
// target is missing. In one pass, where the add-on grows its array by one element per name (a
// folder a script filled keeps its thread for minutes); a folder of more than kMaxListedEntries
// entries, or names that would take the run past its heap budget, are refused with a script
// exception, and the listing answers null.
CScriptArray* ListFolder(const CScriptFileSystem& self, bool folders, const char* function) {
    return Contained(function, static_cast<CScriptArray*>(nullptr), [&]() -> CScriptArray* {
        asIScriptContext* context = asGetActiveContext();
        asITypeInfo* type =
            context ? context->GetEngine()->GetTypeInfoByDecl("array<string>") : nullptr;
        if (!type)
            return nullptr;
        std::string folder = self.GetCurrentPath();
        std::vector<std::string> names;
        std::size_t bytes = 0;
        bool tooMany = false;
        {
            // The reads of the folder and the looks at its files touch no script object: the
            // engine's collections go on meanwhile.
            const CCollectorGate::CStepOut listing;
            Platform::CFolderReader reader;
            if (reader.Open(folder.c_str())) {
                if (folder.empty() || folder.back() != '/')
                    folder += '/';
                for (std::size_t entries = 0; !tooMany && reader.Read(); ++entries) {
                    tooMany = entries == kMaxListedEntries;
                    const char* name = reader.GetName();
                    if (!tooMany && name[0] != '.' && reader.IsFolder() == folders)
                        names.emplace_back(name);
                }
            }
            // Files whose target is missing are left out once the folder is known not to be
            // refused: a folder past the bound is refused without a look at each of its files.
            if (!folders && !tooMany)
                std::erase_if(names, [&folder](const std::string& name) {
                    struct stat info;
                    return stat((folder + name).c_str(), &info) != 0;
                });
        }
        if (tooMany) {
            context->SetException((std::string(function) + ": more than " +
                                   std::to_string(kMaxListedEntries) + " entries")
                                      .c_str());
            return nullptr;
        }
        for (const std::string& name : names)
            bytes += name.size() + sizeof(std::string);
        // The names are copied once more into the array's strings.
        if (!MayTakeScriptBytes(bytes))
            return nullptr;
        CScriptArray* array = CScriptArray::Create(type, static_cast<asUINT>(names.size()));
        if (!array)
            return nullptr;
        if (array->GetSize() != names.size()) {
            array->Release();
            return nullptr;
        }
        // The names are the script's strings, counted to its skin as they are held.
        for (asUINT at = 0; at < names.size(); ++at) {
            auto* name = static_cast<std::string*>(array->At(at));
            name->swap(names[at]);
            CountScriptString(*name);
        }
        return array;
    });
}

CScriptArray* FileSystemFiles(CScriptFileSystem& self) {
    return ListFolder(self, false, "filesystem.getFiles");
}

CScriptArray* FileSystemDirs(CScriptFileSystem& self) {
    return ListFolder(self, true, "filesystem.getDirs");
}

// A move replaces what its target names: never a device or a FIFO, as copyFile writes none.
int FileSystemMove(const std::string& source, const std::string& target, CScriptFileSystem& self) {
    return Contained("filesystem.move", -1, [&] {
        if (!IsScriptTargetFile(FileSystemPath(self, target)))
            return -1;
        return self.Move(source, target);
    });
}

struct SFileReplacement {
    const char* object;
    const char* declaration; // as the add-on writes it
    CReplacingRegistrar::SReplacement replacement;
};

const SFileReplacement kFileReplacements[] = {
    {"file",
     "int open(const string &in, const string &in)",
     {asFUNCTION(FileOpen), asCALL_CDECL_OBJLAST}},
    {"file", "string readString(uint)", {asFUNCTION(FileReadString), asCALL_CDECL_OBJLAST}},
    {"file", "string readLine()", {asFUNCTION(FileReadLine), asCALL_CDECL_OBJLAST}},
    {"file",
     "int writeString(const string &in)",
     {asFUNCTION(FileWriteString), asCALL_CDECL_OBJLAST}},
    {"filesystem",
     "int copyFile(const string &in, const string &in)",
     {asFUNCTION(FileSystemCopy), asCALL_CDECL_OBJLAST}},
    {"filesystem",
     "array<string> @getFiles() const",
     {asFUNCTION(FileSystemFiles), asCALL_CDECL_OBJLAST}},
    {"filesystem",
     "array<string> @getDirs() const",
     {asFUNCTION(FileSystemDirs), asCALL_CDECL_OBJLAST}},
    {"filesystem",
     "int move(const string &in, const string &in)",
     {asFUNCTION(FileSystemMove), asCALL_CDECL_OBJLAST}},
};

class CFileRegistrar final : public CReplacingRegistrar {
public:
    using CReplacingRegistrar::CReplacingRegistrar;

private:
    const SReplacement* Replace(EKind kind, const char* object, const char* declaration,
                                const asSFuncPtr&, asDWORD) override {
        if (kind != EKind::Method)
            return nullptr;
        for (const SFileReplacement& each : kFileReplacements) {
            if (std::strcmp(each.object, object) == 0 &&
                std::strcmp(each.declaration, declaration) == 0)
                return &each.replacement;
        }
        return nullptr;
    }
};

} // namespace

bool RegisterBoundedScriptFiles(asIScriptEngine& engine) {
    CFileRegistrar registrar(engine);
    RegisterScriptFile(&registrar);
    RegisterScriptFileSystem(&registrar);
    return registrar.Replaced() == std::size(kFileReplacements);
}

} // namespace Tovik::AngelScriptEngine
