#include "scripting/api/ScriptFiles.h"

#include "appengine/skin/loader/SkinModelFactory.h"
#include "core/files/Files.h"
#include "scripting/engine/ContainedCall.h"
#include "scripting/engine/ReplacingRegistrar.h"
#include "scripting/engine/WeighedRequest.h"

#include <angelscript.h>
#include <angelscript/scriptfile.h>
#include <angelscript/scriptfilesystem.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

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
    return Contained("file.readString", std::string(),
                     [&] { return self.ReadString(static_cast<asUINT>(bytes)); });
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
        return self.CopyFile(source, target);
    });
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
    {"filesystem",
     "int copyFile(const string &in, const string &in)",
     {asFUNCTION(FileSystemCopy), asCALL_CDECL_OBJLAST}},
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
