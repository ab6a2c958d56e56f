#include "scripting/api/ScriptFiles.h"

#include "appengine/skin/loader/SkinModelFactory.h"
#include "core/files/Files.h"

#include <filesystem>
#include <system_error>

namespace Tovik::AngelScriptEngine {

bool IsReadableScriptResourceFile(const std::string& path) {
    const Core::CCharString native = System::ToNativePath(path.c_str());
    if (!System::IsRegularFile(native))
        return false;
    std::error_code error;
    const auto size = std::filesystem::file_size(static_cast<const char*>(native), error);
    return !error && size <= AppEngine::CSkinModelFactory::kMaxFileTextBytes;
}

} // namespace Tovik::AngelScriptEngine
