#pragma once

#include <cstddef>
#include <string>

namespace Tovik::Host {

// A file written under a temporary name beside its final path and put in place only by Commit,
// so that a run that fails leaves no file behind (and an older file of that name untouched).
//
// The constructor throws CHostError (EExitStatus::kOutput) when the folder takes no new file;
// Write and Commit throw it when writing fails. Destruction without Commit removes the temporary
// file. One thread.
class CPendingFile {
public:
    explicit CPendingFile(std::string path);
    ~CPendingFile();

    CPendingFile(const CPendingFile&) = delete;
    CPendingFile& operator=(const CPendingFile&) = delete;

    const std::string& Path() const { return m_path; }
    // The open temporary file, for writers that take a descriptor; it stays owned here.
    int Descriptor() const { return m_descriptor; }
    void Write(const void* data, std::size_t size);
    // Closes the file and renames it to its path.
    void Commit();

private:
    [[noreturn]] void Fail(const std::string& what, int error) const;

    std::string m_path;
    std::string m_temporaryPath;
    int m_descriptor = -1;
};

} // namespace Tovik::Host
