#pragma once

#include <string>

namespace Tovik::Platform {

// Reads the entries of one folder in the order the file system keeps them, "." and ".."
// included. A symbolic link to a folder reads as a folder, as it does for every other file
// operation.
//
// Owns its open directory stream and closes it when closed, reopened or destroyed. One thread
// at a time; does I/O, so never on the audio thread.
class CFolderReader {
public:
    CFolderReader() noexcept = default;
    ~CFolderReader();

    CFolderReader(const CFolderReader&) = delete;
    CFolderReader& operator=(const CFolderReader&) = delete;

    // Closes any open stream and opens the native folder ("" is the current folder). False when
    // the folder cannot be listed (missing, not a folder, no permission).
    bool Open(const char* folder);
    // Moves to the next entry. False, and closed, when there is none (or reading failed).
    bool Read();
    void Close() noexcept;
    bool IsOpen() const noexcept { return m_stream != nullptr; }

    // The current entry, after a successful Read; "" and false otherwise.
    const char* GetName() const noexcept { return m_name.c_str(); }
    bool IsFolder() const noexcept { return m_isFolder; }

private:
    void* m_stream = nullptr; // DIR*
    std::string m_folder;     // to look at entries whose type the listing does not give
    std::string m_name;
    bool m_isFolder = false;
};

} // namespace Tovik::Platform
