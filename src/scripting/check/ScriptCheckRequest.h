#pragma once

#include <cstddef>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Tovik::AngelScriptEngine {

// What the script check program is asked: compile texts against the engine's registered
// interface, exactly as the wrapper will, and answer one line per unit. The format is internal
// to one build: the wrapper writes it and the program of the same build reads it.

// A section of the module as the wrapper added it: a text under a name, or a file read earlier
// (its text is in the request's files, under its absolute path).
struct SScriptCheckSection {
    bool isFile = false;
    std::string name; // the section's name; a file's absolute path
    std::string text; // empty for a file
    int lineOffset = 0;
};

// One thing to compile. A build compiles the request's sections as the main module; a fragment
// compiles its function text in the module as the last build left it, lines shifted as given.
struct SScriptCheckUnit {
    bool isBuild = false;
    std::string section;
    std::string text;
    int lineOffset = 0;
};

struct SScriptCheckRequest {
    std::string config; // the engine's registered interface, as the script library writes it
    std::vector<SScriptCheckSection> sections;
    // The files the wrapper read, by absolute path, and where each #include led: (including
    // file, directive's name) to the absolute path read.
    std::map<std::string, std::string> files;
    std::map<std::pair<std::string, std::string>, std::string> includes;
    std::vector<SScriptCheckUnit> units;
};

void WriteScriptCheckRequest(const SScriptCheckRequest& request, std::ostream& stream);
// False on a malformed request (the program answers nothing then).
bool ReadScriptCheckRequest(std::istream& stream, SScriptCheckRequest& request);

// The program's answer for one unit, a line of its own.
inline constexpr const char* kScriptCheckCompiled = "compiled";
inline constexpr const char* kScriptCheckFailed = "failed";
// The limit of the program's output that the wrapper reads (its messages stay in the process).
inline constexpr std::size_t kScriptCheckOutputLimit = 1u << 20;
// The stack the program compiles on: an eighth of the 8 MiB that the framework's threads that
// compile have (the main thread's and std::thread's default on this platform), so that a text
// the program compiled never overflows theirs.
inline constexpr std::size_t kScriptCheckStackBytes = std::size_t{1} << 20;

} // namespace Tovik::AngelScriptEngine
