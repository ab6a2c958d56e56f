/*
 * Exposes a reference-counted stopwatch to AngelScript, forwarding its calls to a core CPU watch.
 * Registration picks one of two routes for the whole type: direct native method calls, or the
 * Generic wrappers, which fetch the object from the call and invoke the same C++ methods. Both
 * routes share one factory, and the script's handles decide through AddRef and Release when the
 * object ends.
 */
#include "scripting/api/ScriptStopWatch.h"

#include "core/threads/PreciseCPUWatch.h"
#include "scripting/engine/ASEngine.h"
#include "scripting/engine/ContainedCall.h"

#include <angelscript.h>

#include <atomic>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

namespace {

// The object behind the script type "StopWatch". A stopwatch that never ran reads 0.
class CScriptStopWatch {
public:
    // Relaxed is enough: the caller already holds a reference, so the object can't end meanwhile
    // and nothing else needs ordering.
    void AddRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // fetch_sub returns the count before the drop: from 2 it yields 2 and the object stays, from 1
    // it yields 1 and the object is deleted. Acquire-release makes what other threads did before
    // their own release visible to the deleting thread.
    void Release() {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    double GetElapsed() const { return m_watch.GetElapsedMs(); }
    void Start() { m_watch.Start(); }
    void Stop() { m_watch.Stop(); }

private:
    // Starts at 1 for the handle the factory returns, so the factory makes no AddRef call.
    std::atomic<int> m_refCount{1};
    System::CPreciseCPUWatch m_watch;
};

void StopWatchFactory(asIScriptGeneric* g) {
    // The handle carries the first reference to the script.
    *static_cast<CScriptStopWatch**>(g->GetAddressOfReturnLocation()) = Contained(
        "StopWatch", static_cast<CScriptStopWatch*>(nullptr), [] { return new CScriptStopWatch; });
}

// Valid only in calls made on an object; the factory has none and must not use it.
CScriptStopWatch& GenericStopWatch(asIScriptGeneric* g) {
    return *static_cast<CScriptStopWatch*>(g->GetObject());
}
void GenericStopWatchAddRef(asIScriptGeneric* g) {
    GenericStopWatch(g).AddRef();
}
void GenericStopWatchRelease(asIScriptGeneric* g) {
    GenericStopWatch(g).Release();
}
void GenericStopWatchElapsed(asIScriptGeneric* g) {
    g->SetReturnDouble(GenericStopWatch(g).GetElapsed());
}
void GenericStopWatchStart(asIScriptGeneric* g) {
    GenericStopWatch(g).Start();
}
void GenericStopWatchStop(asIScriptGeneric* g) {
    GenericStopWatch(g).Stop();
}

} // namespace

void RegisterScriptStopWatch(asIScriptEngine* engine, const char* libraryOptions) {
    if (!engine)
        return;
    const bool generic = UsesGenericCalls(libraryOptions ? libraryOptions : asGetLibraryOptions());
    engine->RegisterObjectType("StopWatch", sizeof(CScriptStopWatch), asOBJ_REF);
    // Always generic, whichever route the methods take, since StopWatchFactory has the generic
    // signature.
    engine->RegisterObjectBehaviour("StopWatch", asBEHAVE_FACTORY, "StopWatch@ f()",
                                    asFUNCTION(StopWatchFactory), asCALL_GENERIC);
    // Wrapper and method must do the same thing, as only one of the pair is registered.
    const auto behaviour = [&](asEBehaviours kind, const char* declaration, asGENFUNC_t wrapper,
                               const asSFuncPtr& method) {
        if (generic)
            engine->RegisterObjectBehaviour("StopWatch", kind, declaration, asFUNCTION(wrapper),
                                            asCALL_GENERIC);
        else
            engine->RegisterObjectBehaviour("StopWatch", kind, declaration, method,
                                            asCALL_THISCALL);
    };
    behaviour(asBEHAVE_ADDREF, "void f()", GenericStopWatchAddRef,
              asMETHOD(CScriptStopWatch, AddRef));
    behaviour(asBEHAVE_RELEASE, "void f()", GenericStopWatchRelease,
              asMETHOD(CScriptStopWatch, Release));
    const auto method = [&](const char* declaration, asGENFUNC_t wrapper,
                            const asSFuncPtr& function) {
        if (generic)
            engine->RegisterObjectMethod("StopWatch", declaration, asFUNCTION(wrapper),
                                         asCALL_GENERIC);
        else
            engine->RegisterObjectMethod("StopWatch", declaration, function, asCALL_THISCALL);
    };
    // The get_ prefix with "property" lets scripts read it as elapsed.
    method("double get_elapsed() const property", GenericStopWatchElapsed,
           asMETHOD(CScriptStopWatch, GetElapsed));
    method("void Start()", GenericStopWatchStart, asMETHOD(CScriptStopWatch, Start));
    method("void Stop()", GenericStopWatchStop, asMETHOD(CScriptStopWatch, Stop));
}

} // namespace Tovik::AngelScriptEngine
