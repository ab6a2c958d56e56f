#pragma once

#include "appengine/skin/AppObjectsDictionary.h"
#include "core/Command.h"
#include "core/runtime/TargetWatcher.h"

#include <string>

namespace Tovik::AppEngine {

// A connection of a widget's control to a model object, queued while the skin is read and run
// at the model's link step, when every object exists. The lookup is typed: an object without
// the interface TObject is reported with TObject's kind word. A command made without an id looks
// up "" (reported as an unknown identifier), never a null name. Given a target watcher, the
// control is connected to null when the object it was connected to leaves the dictionary.
//
// Ownership: the id is copied; the dictionary, the control and the watcher are borrowed and must
// outlive the command. Threads: the skin's GUI thread.
template <class TControl, class TObject, class TArg = TObject>
class TConnectByRefCommand : public Core::TIReturnCommand<bool> {
public:
    using ConnectMethod = void (TControl::*)(TArg*);

    TConnectByRefCommand(const IConstAppObjectsDictionary* dictionary, TControl* control,
                         ConnectMethod connect, const char* id,
                         Runtime::CTargetWatcher* watcher = nullptr)
        : m_dictionary(dictionary)
        , m_control(control)
        , m_connect(connect)
        , m_id(id ? id : "")
        , m_watcher(watcher) {}

    // True when the object was found and connected.
    bool Execute() override {
        TObject* object = m_dictionary
                              ? m_dictionary->template GetTypedObject<TObject>(m_id.c_str(), true)
                              : nullptr;
        if (!object)
            return false;
        (m_control->*m_connect)(object);
        if (m_watcher)
            m_watcher->Watch(m_id.c_str(), [control = m_control, connect = m_connect] {
                (control->*connect)(nullptr);
            });
        return true;
    }

private:
    const IConstAppObjectsDictionary* m_dictionary;
    TControl* m_control;
    ConnectMethod m_connect;
    std::string m_id;
    Runtime::CTargetWatcher* m_watcher;
};

} // namespace Tovik::AppEngine
