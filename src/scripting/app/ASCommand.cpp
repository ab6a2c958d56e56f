/*
 * Runs a script fragment with the log given at construction; Execute looks the fragment up at call
 * time, so without one nothing happens.
 */
#include "scripting/app/ASCommand.h"

#include "scripting/engine/ASEngine.h"

namespace Tovik::AngelScriptEngine {

CASCommand::CASCommand(IASScript* fragment, bool owned, Core::IMessageLog* log)
    : m_script(fragment, owned)
    , m_log(log)
    , m_self(std::make_shared<CASCommand*>(this)) {}

CASCommand::~CASCommand() = default;

void CASCommand::Execute() {
    if (IASScript* script = m_script.Get())
        script->Execute(m_log);
}

} // namespace Tovik::AngelScriptEngine
