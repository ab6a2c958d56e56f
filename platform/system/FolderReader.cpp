/*
 * Walks one directory stream: Open starts it, each Read copies the next entry into the name and
 * folder flag, and Close, which Read also calls at the end, resets both.
 */
#include "system/FolderReader.h"

#include "system/FileSystem.h"

#include <dirent.h>

namespace Tovik::Platform {

CFolderReader::~CFolderReader() {
    Close();
}

bool CFolderReader::Open(const char* folder) {
    Close();
    m_folder = folder && *folder ? folder : ".";
    m_stream = opendir(m_folder.c_str());
    return m_stream != nullptr;
}

bool CFolderReader::Read() {
    if (!m_stream)
        return false;
    const dirent* entry = readdir(static_cast<DIR*>(m_stream));
    if (!entry) {
        Close();
        return false;
    }
    m_isFolder = false;
    // Copied, because a later readdir or closedir may overwrite or free the entry.
    m_name = entry->d_name;
    if (entry->d_type == DT_DIR) {
        m_isFolder = true;
    } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
        // Links and file systems that do not report types need a look at the target itself.
        std::string path = m_folder;
        // "/usr" and "lib" give "/usr/lib", while the root "/" already ends in the separator.
        if (path.back() != '/')
            path += '/';
        path += m_name;
        m_isFolder = IsDirectory(path.c_str());
    }
    return true;
}

void CFolderReader::Close() noexcept {
    m_name.clear();
    m_isFolder = false;
    if (m_stream) {
        closedir(static_cast<DIR*>(m_stream));
        m_stream = nullptr;
    }
}

} // namespace Tovik::Platform
