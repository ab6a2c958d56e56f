#pragma once

#include "core/Command.h"
#include "core/Ownership.h"

#include <memory>

namespace Tovik::Core {
class IMessageLog;
}

namespace Tovik::AngelScriptEngine {

class IASScript;

// A model command that runs a compiled script fragment: what a skin's script attribute of an
// action, trigger or parameter becomes. The application script engine makes it without a fragment,
// sets the compiled one (owned) when it compiles the scripts and none when it disconnects from its
// model; the caller that received the command owns it. A fragment whose engine is gone runs
// nothing. Used on the thread that runs the skin.
class CASCommand final : public virtual Core::ICommand {
public:
    explicit CASCommand(IASScript* fragment = nullptr, bool owned = true,
                        Core::IMessageLog* log = nullptr);
    ~CASCommand() override;
    CASCommand(const CASCommand&) = delete;
    CASCommand& operator=(const CASCommand&) = delete;

    // Runs the fragment with the command's log; its result is dropped. Nothing without one.
    void Execute() override;

    // Replaces the fragment (the previous one goes when it was owned and differs).
    void Set(IASScript* fragment, bool owned) { m_script.Set(fragment, owned); }
    IASScript* GetScript() const { return m_script.Get(); }

    // Tells whether the command still exists: its maker keeps the watch, not the command.
    std::weak_ptr<CASCommand*> Watch() const { return m_self; }

private:
    Core::TOwnership<IASScript> m_script;
    Core::IMessageLog* m_log;
    std::shared_ptr<CASCommand*> m_self;
};

} // namespace Tovik::AngelScriptEngine
