/*
 * Gates a native function's allocation by the run budgets and, on refusal, sets an exception on
 * the active script context, doing nothing when none is active.
 */
#include "scripting/engine/WeighedRequest.h"

#include "scripting/engine/RunBudget.h"

#include <angelscript.h>

namespace Tovik::AngelScriptEngine {

bool MayTakeScriptBytes(std::size_t bytes) {
    if (!RefusesBoundedScriptRequest(bytes))
        return true;
    RaiseScriptOutOfMemory();
    return false;
}

void RaiseScriptOutOfMemory() {
    if (AngelScript::asIScriptContext* context = AngelScript::asGetActiveContext())
        context->SetException("Out of memory");
}

} // namespace Tovik::AngelScriptEngine
