#pragma once

#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skin/loader/CustomActionFactories.h"
#include "core/Command.h"
#include "core/runtime/TypeInfo.h"

namespace Tovik::Core {
class IEventProvider;
class IMessageLog;
} // namespace Tovik::Core

namespace Tovik::System {
class IThreadInvoker;
class ITimerProvider;
} // namespace Tovik::System

namespace Tovik::Runtime {
class IDynamicObject;
} // namespace Tovik::Runtime

namespace Tovik::AppEngine {

// What a custom action sees of the model it is linked to. A connection lives for one Link call;
// the objects it answers belong to the model. The model's thread only.
class IAppModelConnect {
public:
    // The object published under the identifier, or null.
    virtual Runtime::IDynamicObject* GetObject(const char* identifier) = 0;
    // The thread that owns the model's objects, on which actions queue their results.
    virtual System::IThreadInvoker* GetThreadInvoker() = 0;
    virtual System::ITimerProvider* GetTimerProvider() = 0;
    virtual ~IAppModelConnect() = default;

    // The object seen as interface T, or null. With a log, a missing object writes
    // "<id>: Unknown identifier (object does not exist)." and a wrong type
    // "<id>: Unknown <kind> identifier (wrong object type)."; the kind word is the caller's.
    template <class T>
    T* GetTypedObject(const char* identifier, Core::IMessageLog* log,
                      const char* kind = TAppObjectKind<T>::Word) {
        return static_cast<T*>(
            LookUpInterface(identifier, Runtime::TTypeInfo<T>::GetInstance().GetGUID(), log, kind));
    }

private:
    void* LookUpInterface(const char* identifier, const char* interfaceGUID, Core::IMessageLog* log,
                          const char* kind);
};

// A kind of action that a skin creates by type name. Link finds the model objects named by its
// attributes (every pointer it keeps may be null afterwards, and Execute checks each); Unlink
// forgets them and whatever was registered with them. An action that goes on working after
// Execute returns names the event it notifies once that work is complete. The message log is
// borrowed. The model's thread only.
class ICustomAction : public virtual Core::ICommand {
public:
    // Returns the previous log.
    virtual Core::IMessageLog* SetMessageLog(Core::IMessageLog* log) = 0;
    // True when every object the action needs was found with the right type.
    virtual bool Link(IAppModelConnect& model) = 0;
    virtual void Unlink() = 0;
    // The completion event of background work, or null for an action done within Execute.
    virtual Core::IEventProvider* GetCompletionEvent() = 0;
};

// The log and the null completion event that most actions share.
class CBaseCustomAction : public virtual ICustomAction {
public:
    Core::IMessageLog* SetMessageLog(Core::IMessageLog* log) override;
    Core::IEventProvider* GetCompletionEvent() override { return nullptr; }

protected:
    Core::IMessageLog* GetMessageLog() const { return m_log; }

private:
    Core::IMessageLog* m_log = nullptr;
};

// The log every factory keeps (never copied by Clone).
class CBaseCustomActionFactory : public virtual ICustomActionFactory {
public:
    Core::IMessageLog* SetMessageLog(Core::IMessageLog* log) override;

protected:
    Core::IMessageLog* GetMessageLog() const { return m_log; }

private:
    Core::IMessageLog* m_log = nullptr;
};

} // namespace Tovik::AppEngine
