#pragma once

#include "appengine/skin/model/GroupNesting.h"
#include "core/CharString.h"
#include "core/Command.h"
#include "core/Connect.h"
#include "core/Disconnect.h"
#include "core/EventProvider.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "datamodel/capture/CallbackHelper.h"
#include "datamodel/capture/Forward.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tovik::Core {
class IMessageLog;
}

namespace Tovik::AppEngine {

// Runs a command on every notification of an event until Disconnect or destruction (which
// detach it; both may come, in any order). The event and the command are borrowed; the event
// must outlive the connection. The event's thread.
class CEventConnector : public virtual Core::IDisconnect {
public:
    CEventConnector(Core::IEventProvider* event, Core::ICommand* command);
    ~CEventConnector() override;

    CEventConnector(const CEventConnector&) = delete;
    CEventConnector& operator=(const CEventConnector&) = delete;

    void Disconnect() override;

private:
    Core::IEventProvider* m_event;
    Core::ICommand* m_command;
};

// Mirrors the objects of a dictionary whose names match a pattern into an objects group under
// translated names (a GROUP entry "src.*" with alias "dst.*" turns src.gain into dst.gain),
// following additions and removals from Connect until Disconnect or destruction. The group's own
// identifier, and every name below it, is never mirrored, and neither is a group that holds the
// group, directly or through others (reported once to the log, when given): a group never holds
// itself. With a nesting, a group that would nest too deep is left out too (reported once per
// nesting).
//
// The dictionary, the group and the nesting are borrowed and must outlive the listener's
// connection; so must the log. The dictionary's thread.
class CGroupModelListener : public virtual Core::IDisconnect {
public:
    using Entry = Runtime::IConstDynamicObjectsDictionary::Entry;

    // An empty replacement keeps the names as they are. groupName is the identifier the group
    // is published under (null or empty: none).
    CGroupModelListener(Runtime::IConstDynamicObjectsDictionary* source,
                        DataModel::IObjectsGroup* target, const char* pattern,
                        const char* replacement, const char* groupName,
                        Core::IMessageLog* log = nullptr, CGroupNesting* nesting = nullptr);
    ~CGroupModelListener() override;

    CGroupModelListener(const CGroupModelListener&) = delete;
    CGroupModelListener& operator=(const CGroupModelListener&) = delete;

    // Mirrors the matching objects already there and starts following; false without a source.
    virtual bool Connect();
    void Disconnect() override;

private:
    void OnAdded(Entry& entry);
    void OnRemoved(Entry& entry);
    // The target name for a source name, false when the name is not mirrored.
    bool Translate(const char* name, Core::CCharString& out) const;

    Core::TArgCommand<CGroupModelListener, Entry&> m_added;
    Core::TArgCommand<CGroupModelListener, Entry&> m_removed;
    Runtime::IConstDynamicObjectsDictionary* m_source;
    DataModel::IObjectsGroup* m_target;
    Core::CCharString m_pattern;
    Core::CCharString m_replacement;
    Core::CCharString m_groupName;
    Core::IMessageLog* m_log;
    CGroupNesting* m_nesting;
    bool m_connected = false;
    bool m_reportedCycle = false;
};

// Opens the text of a string object with the desktop's default program (a web address, a
// file). Does nothing while no string is connected. The string is borrowed.
class COpenUrlFunctionWrapperCommand
    : public virtual Core::ICommand,
      public virtual Core::IDisconnect,
      public virtual Core::TIConnect<DataModel::IConstCaptureString> {
public:
    void Execute() override;
    void Disconnect() override { m_string = nullptr; }
    void Connect(DataModel::IConstCaptureString* string) override { m_string = string; }
    // The string whose text Execute opens (null while none is connected).
    DataModel::IConstCaptureString* GetUrlSource() const { return m_string; }

private:
    DataModel::IConstCaptureString* m_string = nullptr;
};

} // namespace Tovik::AppEngine

namespace Tovik::CoreUtilities {

// An event that fires whenever either of two source events fires (the union of a skin's capture
// events, say). The sources are borrowed and must outlive the mux; the mux stops listening to
// them when destroyed. The sources' thread.
class CEventProviderMux : public Core::CEventProvider {
public:
    CEventProviderMux(Core::IEventProvider& first, Core::IEventProvider& second);
    ~CEventProviderMux() override;

private:
    Core::TCommand<Core::INotify> m_relay;
    CCallbackHelper m_first;
    CCallbackHelper m_second;
};

} // namespace Tovik::CoreUtilities
