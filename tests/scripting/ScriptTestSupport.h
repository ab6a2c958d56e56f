#pragma once

#include "core/log/MessageLog.h"
#include "scripting/engine/ASEngine.h"
#include "system/HeapBytes.h"

#include <atomic>
#include <chrono>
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

// The string a script body returns, or "<failed>".
inline std::string Evaluate(CASEngine& engine, const char* code, Core::IMessageLog* log = nullptr) {
    char* result = nullptr;
    if (!engine.EvaluateString(code, &result, log))
        return "<failed>";
    std::string text = result;
    delete[] result;
    return text;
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

} // namespace Tovik::AngelScriptEngine::Testing
