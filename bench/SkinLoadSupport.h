#pragma once

// What bench/SkinLoad.cpp measures with: a count of operator new calls, a message log that stamps
// the skin loader's step messages, and a reader that counts what it dispatches.

#include "appengine/skin/reader/SkinParser.h"
#include "core/log/MessageLog.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace SkinLoadBench {

using Clock = std::chrono::steady_clock;

// Every operator new of the process (the replacements are in SkinLoad.cpp); malloc and the C
// libraries' own allocations are not seen.
extern std::atomic<long long> g_allocations;
inline long long Allocations() {
    return g_allocations.load(std::memory_order_relaxed);
}

inline double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Drops the messages, counts the errors.
class CSilentLog : public Tovik::Core::IMessageLog {
public:
    void LogMessage(int type, const char*, unsigned) override {
        if (type == 0)
            ++errors;
    }
    int errors = 0;
};

// The load's steps as the skin loader announces them in its log: each stamp is the time of the
// first message that starts with its text. The build pass ends where the model's build sequence
// starts (its pre-link step); the links end where it cleans up; the first layout runs between
// the clean-up and the post-open commands (enabling the root layout lays the skin out).
class CPhaseLog : public Tovik::Core::IMessageLog {
public:
    enum EPhase { kBuildStart, kLinkStart, kLinkEnd, kPostOpenStart, kPostOpenEnd, kPhases };

    void LogMessage(int type, const char* text, unsigned) override {
        if (type == 0)
            ++errors;
        static constexpr const char* kMarkers[kPhases] = {
            "Parsing the ", "Pre-Linking objects", "Cleaning...", "Executing Post Open Commands",
            "Building widgets..."};
        for (int i = 0; i < kPhases; ++i) {
            if (!seen[i] && std::strncmp(text, kMarkers[i], std::strlen(kMarkers[i])) == 0) {
                seen[i] = true;
                stamps[i] = Clock::now();
            }
        }
    }
    void Reset() {
        errors = 0;
        for (bool& s : seen)
            s = false;
    }
    bool Complete() const {
        for (bool s : seen)
            if (!s)
                return false;
        return true;
    }

    int errors = 0;
    bool seen[kPhases] = {};
    Clock::time_point stamps[kPhases];
};

// A reader that counts the elements reaching handlers, those template and REPEAT replays
// dispatch, the tags no handler took (to register empty handlers for them) and the files it read.
class CCountingReader : public Tovik::AppEngine::CSkinParser {
public:
    explicit CCountingReader(Tovik::Core::IMessageLog* log)
        : CSkinParser(log) {}

    // Replays reach the dispatch through these; the XML parser does not.
    bool StartElement(const char* tag,
                      const Tovik::Containers::IConstNamedAttributes& attributes) override {
        ++replayed;
        return CSkinParser::StartElement(tag, attributes);
    }
    bool StartEditableElement(const char* tag,
                              Tovik::Containers::INamedAttributes& attributes) override {
        ++replayed;
        return CSkinParser::StartEditableElement(tag, attributes);
    }
    bool CallBeginElementHandler(const char* tag,
                                 const Tovik::Containers::IConstNamedAttributes& attributes,
                                 bool& handled) override {
        const bool result = CSkinParser::CallBeginElementHandler(tag, attributes, handled);
        if (!handled) {
            ++dispatched;
            tags.insert(tag);
        }
        return result;
    }

    long long dispatched = 0;
    long long replayed = 0;
    std::set<std::string> tags;
    mutable std::vector<std::string> files;

protected:
    bool IsExistingFile(const char* path) const override {
        const bool exists = CSkinParser::IsExistingFile(path);
        if (exists)
            files.emplace_back(path);
        return exists;
    }
};

} // namespace SkinLoadBench
