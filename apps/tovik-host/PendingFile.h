#pragma once

#include <cstddef>
#include <string>

namespace Tovik::Host {

// A file written under a temporary name beside its final path and put in place only by Commit,
// so that a run that fails leaves no file behind (and an older file of that name untouched).
//
// The constructor throws CHostError (EExitStatus::kOutput) when the folder takes no new file;
// Write and Commit throw it when writing fails. Destruction without Commit removes the temporary
// file, and so does SIGINT, SIGTERM, SIGHUP or SIGPIPE while the file is pending (the signal then
// ends the program as it would have; a signal the program ignores stays ignored). One thread.
class CPendingFile {
public:
    explicit CPendingFile(std::string path);
    ~CPendingFile();

    CPendingFile(const CPendingFile&) = delete;
    CPendingFile& operator=(const CPendingFile&) = delete;

    const std::string& Path() const { return m_path; }
    // Where the file is written until Commit.
    const std::string& TemporaryPath() const { return m_temporaryPath; }
    // The open temporary file, for writers that take a descriptor; it stays owned here.
    int Descriptor() const { return m_descriptor; }
    void Write(const void* data, std::size_t size);
    // Closes the file and renames it to its path; a file that replaces another is put on disk
    // first.
    void Commit();
    // Copies what the temporary file holds to the descriptor (standard output), instead of
    // putting it in place; the temporary file goes with the object.
    void SendTo(int descriptor);

private:
    [[noreturn]] void Fail(const std::string& what, int error) const;
    void WriteAll(int descriptor, const void* data, std::size_t size) const;

    std::string m_path;
    std::string m_temporaryPath;
    int m_descriptor = -1;
    int m_slot = -1; // in the list of files a signal removes
};

} // namespace Tovik::Host
