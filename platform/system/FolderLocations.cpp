#include "system/FolderLocations.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace Tovik::Platform {
namespace {

// The XDG conventions ignore relative values: they would depend on the current folder.
const char* AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? value : nullptr;
}

std::string UnderHome(const char* name) {
    std::string home = GetUserHomeFolder();
    if (home.empty())
        return home;
    if (home.back() != '/')
        home += '/';
    return home + name;
}

} // namespace

std::string GetUserHomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry;
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return {};
    return found->pw_dir;
}

std::string GetUserConfigFolder() {
    if (const char* value = AbsoluteVariable("XDG_CONFIG_HOME"))
        return value;
    return UnderHome(".config");
}

std::string GetUserDocumentsFolder() {
    if (const char* value = AbsoluteVariable("XDG_DOCUMENTS_DIR"))
        return value;
    return UnderHome("Documents");
}

std::string GetProgramsFolder() {
    return "/opt";
}

} // namespace Tovik::Platform
