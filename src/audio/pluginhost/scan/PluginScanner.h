#pragma once

// Plug-in libraries asked about in a child process (the program tovik-plugin-scan) before the
// host loads them into its own: a library that crashes, hangs, exits or answers garbage there
// takes down only the child, is refused with a reason and stays refused for the rest of the
// process, until its file changes (size or modification time).

#include <cstddef>
#include <string>
#include <vector>

namespace Tovik::Audio::PluginHost {

// What the scanner can ask a library.
enum class EPluginScanMode {
    List,  // the plug-ins it offers (a shell's list), with their identifiers and names
    Check, // whether the plug-in it makes for an identifier has that unique identifier
    Try,   // the plug-in made, named, initialised, run a few blocks, its state written, deleted
};

struct SScannedPlugin {
    int id = 0;          // a VST2 plug-in's unique identifier
    std::string classID; // a VST3 class identifier: 32 hexadecimal digits
    std::string name;
};

struct SPluginScanResult {
    enum class EStatus {
        Done,        // the program answered: plugins (and matches) hold the answer
        NotAPlugin,  // the program answered that the file is no plug-in (reason says why)
        Refused,     // the library crashed, hung, exited or answered garbage (reason says how)
        Unavailable, // no program to ask: the caller does what it did without one
    };
    EStatus status = EStatus::Unavailable;
    std::string reason;
    // List: every plug-in offered (at most kPluginScanMaxEntries); Check and Try: the one made.
    std::vector<SScannedPlugin> plugins;
    bool matches = false; // Check

    bool IsDone() const { return status == EStatus::Done; }
};

// The client of the scanner program, one per process (Get). Every answer is kept for the process
// under (mode, format, path, identifier, file size, modification time): a second query of the
// same file runs no child. A refusal holds for every query of that file until the file changes.
//
// The program is the one named by TOVIK_PLUGIN_SCANNER, else "tovik-plugin-scan" in the folder
// of the module that holds the library's code; a run is killed after 10 s, or after
// TOVIK_PLUGIN_SCAN_TIMEOUT_MS. Both are read at every query.
//
// Threads: any thread but the audio thread (a query blocks up to the time limit); thread-safe.
class CPluginScanner {
public:
    static constexpr long long kDefaultTimeLimitMs = 10000;

    static CPluginScanner& Get();

    // format: one the program knows ("vst2", "vst3", IsPluginScanFormat); another answers
    // Unavailable. The identifier: a VST2 unique identifier, or a VST3 class identifier's 32
    // hexadecimal digits (the int forms take the decimal text).
    SPluginScanResult List(const char* format, const char* path);
    SPluginScanResult Check(const char* format, const char* path, int id);
    SPluginScanResult Check(const char* format, const char* path, const std::string& id);
    SPluginScanResult Try(const char* format, const char* path, int id);
    SPluginScanResult Try(const char* format, const char* path, const std::string& id);
    SPluginScanResult Scan(EPluginScanMode mode, const char* format, const char* path,
                           const std::string& id);

    // True, with the reason, when the file as it is now was refused.
    bool IsRefused(const char* path, std::string* reason = nullptr);

    // The program that a query runs, and the time limit of one run.
    static std::string GetProgram();
    static long long GetTimeLimitMs();
    // How many children were started in this process (tests and benchmarks count runs).
    unsigned long long GetRunCount() const;
    // Forgets every kept answer and refusal (a benchmark's cold runs).
    void Forget();

private:
    CPluginScanner() = default;
};

} // namespace Tovik::Audio::PluginHost
