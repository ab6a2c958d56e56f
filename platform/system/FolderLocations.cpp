#include "system/FolderLocations.h"

#include <cstdlib>
#include <fstream>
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

// The documents folder that $XDG_CONFIG_HOME/user-dirs.dirs names; "" when it names none. The
// file is a list of shell assignments of which desktops write only two forms,
// XDG_DOCUMENTS_DIR="$HOME/relative" and XDG_DOCUMENTS_DIR="/absolute", with '\' escaping the
// next character; as in a shell, the last assignment counts.
std::string DocumentsFromUserDirs() {
    const std::string config = GetUserConfigFolder();
    if (config.empty())
        return {};
    std::ifstream file(config + "/user-dirs.dirs");
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    std::string folder;
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        std::string value;
        bool closed = false;
        for (std::size_t i = start + key.size(); i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value += line[i];
            }
        }
        if (!closed)
            continue;
        if (value == "$HOME" || value == "$HOME/")
            folder = GetUserHomeFolder(); // the desktop's way of saying "no separate folder"
        else if (value.compare(0, 6, "$HOME/") == 0)
            folder = UnderHome(value.c_str() + 6);
        else if (!value.empty() && value[0] == '/')
            folder = value;
    }
    return folder;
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
    if (std::string folder = DocumentsFromUserDirs(); !folder.empty())
        return folder;
    return UnderHome("Documents");
}

std::string GetProgramsFolder() {
    if (const char* value = AbsoluteVariable("TOVIK_PROGRAMS_FOLDER"))
        return value;
    return "/opt";
}

} // namespace Tovik::Platform
