#pragma once

#include "core/log/MessageLog.h"
#include "scripting/check/ScriptCheck.h"
#include "scripting/engine/ASEngine.h"
#include "scripting/engine/ScriptLimits.h"
#include "support/UnhurriedRuns.h"
#include "system/HeapBytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace Tovik::AngelScriptEngine::Testing {

struct SLogLine {
    int type;
    std::string text;
    unsigned level;
};

class CRecordingLog : public Core::IMessageLog {
public:
    void LogMessage(int type, const char* text, unsigned level) override {
        lines.push_back({type, text ? text : "(null)", level});
    }
    std::vector<SLogLine> lines;
};

// A wrapper that registers its built-in functions as a library without native calls needs them.
class CGenericCallsEngine : public CASEngine {
public:
    bool InitGeneric(Core::IMessageLog* log, bool gcEnabled, bool jitEnabled) {
        return InitForLibrary(log, gcEnabled, jitEnabled, "AS_MAX_PORTABILITY");
    }
};

// While it lives, an engine that runs with the default deadline, which its test inherited
// rather than set, gives its runs unhurried room: a helper's run is not the subject of a
// deadline, and a loaded machine waiting for memory or a program gets no discount of the run's
// time for it. A test that set a deadline of its own keeps it.
class CUnhurriedInheritedDeadline {
public:
    explicit CUnhurriedInheritedDeadline(CASEngine& engine)
        : m_engine(engine)
        , m_limits(engine.GetScriptLimits())
        , m_inherited(m_limits.timeBudgetMs == SScriptLimits().timeBudgetMs) {
        if (!m_inherited)
            return;
        SScriptLimits unhurried = m_limits;
        unhurried.timeBudgetMs = Tovik::Testing::kUnhurriedRunMs;
        engine.SetScriptLimits(unhurried);
    }
    ~CUnhurriedInheritedDeadline() {
        // Limits the run changed (a script that set them through native code) stay.
        if (m_inherited &&
            m_engine.GetScriptLimits().timeBudgetMs == Tovik::Testing::kUnhurriedRunMs) {
            SScriptLimits restored = m_engine.GetScriptLimits();
            restored.timeBudgetMs = m_limits.timeBudgetMs;
            m_engine.SetScriptLimits(restored);
        }
    }
    CUnhurriedInheritedDeadline(const CUnhurriedInheritedDeadline&) = delete;
    CUnhurriedInheritedDeadline& operator=(const CUnhurriedInheritedDeadline&) = delete;

private:
    CASEngine& m_engine;
    SScriptLimits m_limits;
    bool m_inherited;
};

// While it lives, one kept check program answers the new texts of every engine, as it does for
// the texts of one skin load: a table of engines pays one start of the program, not one a row.
class CScriptCheckSessionScope {
public:
    CScriptCheckSessionScope() { BeginScriptCheckSession(); }
    ~CScriptCheckSessionScope() { EndScriptCheckSession(); }
    CScriptCheckSessionScope(const CScriptCheckSessionScope&) = delete;
    CScriptCheckSessionScope& operator=(const CScriptCheckSessionScope&) = delete;
};

// The fixture of a suite whose subject is not the check of its scripts: one kept check program
// answers the texts of all its tests, as one answers those of a skin load, where each engine's
// build and fragment would otherwise start the program again (an instrumented start costs a good
// part of a second).
template <class TBase = ::testing::Test>
class TKeptChecksSuite : public TBase {
protected:
    static void SetUpTestSuite() {
        TBase::SetUpTestSuite();
        BeginScriptCheckSession();
    }
    static void TearDownTestSuite() {
        EndScriptCheckSession();
        TBase::TearDownTestSuite();
    }
};

// The string a script body returns, or "<failed>". Its run has unhurried room unless the test
// set a deadline of its own.
inline std::string Evaluate(CASEngine& engine, const char* code, Core::IMessageLog* log = nullptr) {
    const CUnhurriedInheritedDeadline unhurried(engine);
    char* result = nullptr;
    if (!engine.EvaluateString(code, &result, log))
        return "<failed>";
    std::string text = result;
    delete[] result;
    return text;
}

// The engine built with one section of script, its limits only a hang would reach: for the tests
// whose runs wait for script threads. False when the script does not build.
inline bool BuildRoomyEngine(CASEngine& engine, Core::IMessageLog& log, const char* section,
                             const char* code) {
    SScriptLimits limits;
    limits.timeBudgetMs = 120000;
    limits.heapBudgetBytes = 2ll << 30;
    limits.engineHeapBudgetBytes = 2ll << 30;
    engine.SetScriptLimits(limits);
    if (!engine.Init(&log, true, false))
        return false;
    engine.SetMessageLog(&log);
    return engine.AddScriptCode(section, code, nullptr, 0) && engine.Build(nullptr);
}

// The most the process's heap held above its start while it was watched, sampled on a thread of
// its own (a peak shorter than a sample's interval can pass unseen).
class CHeapHighWater {
public:
    CHeapHighWater()
        : m_start(System::HeapBytesInUse())
        , m_peak(m_start)
        , m_sampler([this] {
            while (!m_done.load()) {
                const long long now = System::HeapBytesInUse();
                if (now > m_peak.load())
                    m_peak.store(now);
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }) {}
    ~CHeapHighWater() { Stop(); }
    CHeapHighWater(const CHeapHighWater&) = delete;
    CHeapHighWater& operator=(const CHeapHighWater&) = delete;

    long long Growth() {
        Stop();
        return m_peak.load() - m_start;
    }

private:
    void Stop() {
        m_done.store(true);
        if (m_sampler.joinable())
            m_sampler.join();
    }

    long long m_start;
    std::atomic<long long> m_peak;
    std::atomic<bool> m_done{false};
    std::thread m_sampler;
};

// Script files f0.as .. f<levels>.as in the folder, with two links "a" and "b" to the folder
// itself: each file includes the next through both links and defines int F<i>() returning i. Read
// anew along every path, the tree would be 2^levels files.
inline void WriteIncludeTreeThroughLinks(const std::string& folder, int levels) {
    std::filesystem::create_directory_symlink(".", folder + "/a");
    std::filesystem::create_directory_symlink(".", folder + "/b");
    for (int i = 0; i <= levels; ++i) {
        std::ofstream file(folder + "/f" + std::to_string(i) + ".as");
        if (i < levels) {
            const std::string next = "f" + std::to_string(i + 1) + ".as";
            file << "#include \"a/" << next << "\"\n#include \"b/" << next << "\"\n";
        }
        file << "int F" << i << "() { return " << i << "; }\n";
    }
}

} // namespace Tovik::AngelScriptEngine::Testing
