#pragma once

#include "core/log/MessageLog.h"
#include "scripting/engine/ASEngine.h"

#include <string>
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

} // namespace Tovik::AngelScriptEngine::Testing
