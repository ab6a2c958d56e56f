#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Tovik::Host {

// A file written out of sight and put in place only by Commit, so that a run that fails leaves no
// file behind (and an older file of that name untouched). Where the file system allows it the
// file has no name until Commit (O_TMPFILE), so that even a run killed outright leaves nothing;
// elsewhere it is written under a hidden temporary name beside its path.
//
// An output replaces what is there as sox replaces it: a symbolic link is written through (its
// target is replaced, or created when the link dangles), an existing file keeps its permissions
// and, where the user may keep them, its owner and group; a read-only file, and anything that is
// not a regular file (a folder, a device, a FIFO), is refused before anything is written.
//
// The constructor throws CHostError (EExitStatus::kOutput) when the path is refused or its folder
// takes no new file (a message that names the folder); Write and Commit throw it when writing
// fails. Destruction without Commit removes the temporary file, and so does SIGINT, SIGTERM, SIGHUP
// or SIGPIPE while a named temporary file is pending (the signal then ends the program as it would
// have; a signal the program ignores stays ignored). One thread.
class CPendingFile {
public:
    // How the file is kept out of sight until Commit: with no name where the file system allows
    // it, or under the hidden temporary name (the way taken where it does not).
    enum class EWay { kUnnamedWhereAllowed, kNamed };

    // A scratch file is never put in place (SendTo): its path only names the folder it is
    // written in, and nothing there is checked or replaced. kind is what messages call a file
    // that is put in place ("output", "state file").
    explicit CPendingFile(std::string path, bool scratch = false,
                          EWay way = EWay::kUnnamedWhereAllowed,
                          const std::string& kind = "output");
    ~CPendingFile();

    CPendingFile(const CPendingFile&) = delete;
    CPendingFile& operator=(const CPendingFile&) = delete;

    const std::string& Path() const { return m_path; }
    // What messages call the file: "output PATH" (its kind and path), or "standard output" for a
    // scratch file.
    const std::string& Named() const { return m_named; }
    // For a scratch file, where its bytes wait before they are sent (" (it is buffered in
    // FOLDER first)"), for messages of a write that fails there; empty otherwise.
    const std::string& Buffered() const { return m_buffered; }
    // A path that opens the file being written until Commit (for writers that take a path).
    const std::string& TemporaryPath() const { return m_temporaryPath; }
    // The open temporary file, for writers that take a descriptor; it stays owned here.
    int Descriptor() const { return m_descriptor; }
    void Write(const void* data, std::size_t size);
    // Closes the file and renames it to its path; a file that replaces another is put on disk
    // first.
    void Commit() { CommitTogether({this}); }
    // Puts the files of one run in place together, so that a failure on the way loses no file.
    // First each that replaces a file is put on disk under a hidden name beside its target, and a
    // scratch file among them is sent to standard output; then the ones that name a new path go
    // in place, and the ones that replace a file last. A failure before any file replaced another
    // leaves none of them behind; one after that keeps every file already in place, as what
    // replaced an older file cannot be brought back. The message names the file that failed, then
    // every other one: written, or not written (an older file there kept as it was).
    static void CommitTogether(const std::vector<CPendingFile*>& files);
    // Copies what the temporary file holds to the descriptor (standard output), instead of
    // putting it in place; the temporary file goes with the object.
    void SendTo(int descriptor);

private:
    // The first step of putting the file in place, after which only a rename or a link is left:
    // one that replaces a file is on disk, under a hidden name beside its target.
    void Prepare();
    // Puts the prepared file at its target: linked or renamed where the path is new, else
    // renamed over the file there. Whether it replaced a file.
    bool Place();
    [[noreturn]] void Fail(const std::string& what, int error) const;
    void WriteAll(int descriptor, const void* data, std::size_t size) const;
    // Where the links at path lead, link by link (a dangling one included): the first path
    // that is no link.
    std::string FollowLinks(const std::string& path) const;
    // The file as the present way writes it: a hidden temporary name beside the target.
    void CreateNamed(const std::string& folder, const std::string& name, bool replaces);
    // Gives the unnamed file a temporary name beside the target, from which the named way
    // renames it over the file it replaces.
    void NameBesideTarget();

    std::string m_path;
    bool m_scratch;
    std::string m_named;
    std::string m_buffered;
    std::string m_target; // where the file goes: the path, or what the link at the path names
    bool m_unnamed = false;
    bool m_synced = false; // on disk, for a file that replaces another
    std::string m_temporaryPath;
    int m_descriptor = -1;
    int m_slot = -1; // in the list of files a signal removes
};

// The folder where the run's own files wait (buffers, what the plug-in writes for it): $TMPDIR
// where it names a folder, else /tmp.
std::string TemporaryFolder();

} // namespace Tovik::Host
