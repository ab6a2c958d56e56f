#pragma once

namespace Tovik::Core {
class IMessageLog;
}

namespace Tovik::AppEngine {

// The script engine a skin reader runs while it reads a document: functions of the root
// element's "build_time_script_include" file serve the VARIABLE "script" attributes of that one
// parse. The script engine implements it; the reader owns one through the factory it was given.
// Errors go to the log passed to each call. The reader's thread only.
class IBuildTimeScriptEngine {
public:
    // Shuts down any previous engine and starts a new one.
    virtual bool Init(Core::IMessageLog* log, bool option, bool useJit) = 0;
    // Adds the script file as a section of the module being built.
    virtual bool AddScriptFile(const char* path, Core::IMessageLog* log) = 0;
    virtual bool BuildModule(Core::IMessageLog* log) = 0;
    // Evaluates code as an expression of string type in the built module; out receives a new[]
    // text (null on failure) that the caller frees with delete[].
    virtual bool EvaluateToString(const char* code, char*& out, Core::IMessageLog* log) = 0;
    virtual void Shutdown() = 0;
    virtual ~IBuildTimeScriptEngine() = default;
};

// Makes a new engine that the caller owns, or null.
using BuildTimeScriptEngineFactory = IBuildTimeScriptEngine* (*)();

// The factory of readers that are not given one: the script engine registers it when its library
// loads; null until then. Not synchronised: set it while the library loads, before any reader.
BuildTimeScriptEngineFactory GetDefaultBuildTimeScriptEngineFactory();
void SetDefaultBuildTimeScriptEngineFactory(BuildTimeScriptEngineFactory factory);

} // namespace Tovik::AppEngine
