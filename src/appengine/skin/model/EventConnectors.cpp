/*
 * Ties events to actions: a command runs when an event fires, a group follows the contents of a
 * dictionary, a string's text is opened through the shell, and two events are merged into one. The
 * group listener does the most. Connect replays the objects already in the source through OnAdded
 * and then appends its two listeners, so old and new objects take the same path: Translate selects
 * and renames, the nesting check judges groups, and the target takes what passes. OnRemoved
 * repeats the translation to find the member to take out. Once disconnected, a group listener
 * cannot be started again.
 */
#include "appengine/skin/model/EventConnectors.h"

#include "core/files/Shell.h"
#include "core/log/MessageLog.h"
#include "core/text/ConstValueIterator.h"
#include "core/text/StringUtils.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/ObjectsGroup.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tovik::AppEngine {

// With either pointer null nothing is attached, and Disconnect applies the same test, so an
// incomplete pair simply does nothing.
CEventConnector::CEventConnector(Core::IEventProvider* event, Core::ICommand* command)
    : m_event(event)
    , m_command(command) {
    if (m_event && m_command)
        m_event->AppendListener(m_command);
}

CEventConnector::~CEventConnector() {
    Disconnect();
}

// Clearing the event makes a second call do nothing, which matters because the destructor comes
// through here again after an explicit Disconnect.
void CEventConnector::Disconnect() {
    if (m_event && m_command)
        m_event->RemoveListener(m_command);
    m_event = nullptr;
}

CGroupModelListener::CGroupModelListener(Runtime::IConstDynamicObjectsDictionary* source,
                                         DataModel::IObjectsGroup* target, const char* pattern,
                                         const char* replacement, const char* groupName,
                                         Core::IMessageLog* log, CGroupNesting* nesting)
    : m_added(this, &CGroupModelListener::OnAdded)
    , m_removed(this, &CGroupModelListener::OnRemoved)
    , m_source(source)
    , m_target(target)
    , m_pattern(pattern)
    , m_replacement(replacement && *replacement ? replacement : pattern)
    , m_groupName(groupName)
    , m_log(log)
    , m_nesting(nesting) {}

CGroupModelListener::~CGroupModelListener() {
    Disconnect();
}

// A second call while connected replays the source's objects but does not append the listeners
// again. After Disconnect the source is null and the result is false.
bool CGroupModelListener::Connect() {
    if (!m_source)
        return false;
    // Names and objects are collected first: mirroring may change the source (a group that is
    // itself in the source announces nothing, but listeners of the target may add objects).
    std::vector<std::pair<std::string, Runtime::IDynamicObject*>> entries;
    {
        std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
            m_source->CreateNamesIterator());
        for (names->First(); !names->IsEnd(); names->Next()) {
            const char* name = names->GetValue();
            entries.emplace_back(name, m_source->GetObject(name));
        }
    }
    for (auto& [name, object] : entries) {
        Entry entry{name.c_str(), object};
        OnAdded(entry);
    }
    if (!m_connected) {
        m_source->GetObjectAddedEvent().AppendListener(&m_added);
        m_source->GetObjectRemovedEvent().AppendListener(&m_removed);
        m_connected = true;
    }
    return true;
}

// Objects already mirrored stay in the target, and their joins are not withdrawn from the nesting
// here. With the target null, Translate refuses every name, so OnAdded and OnRemoved change
// nothing from then on.
void CGroupModelListener::Disconnect() {
    if (m_source && m_connected) {
        m_source->GetObjectAddedEvent().RemoveListener(&m_added);
        m_source->GetObjectRemovedEvent().RemoveListener(&m_removed);
    }
    m_connected = false;
    m_source = nullptr;
    m_target = nullptr;
}

bool CGroupModelListener::Translate(const char* name, Core::CCharString& out) const {
    if (!name || !m_target)
        return false;
    if (!m_groupName.IsEmpty()) {
        const int length = m_groupName.GetLength();
        // For a group named mix, the names mix and mix.gain are refused, while mixer goes on to
        // the pattern. Reading the character at length stays within the name because strncmp has
        // already matched that many characters.
        if (std::strncmp(name, m_groupName, length) == 0 &&
            (name[length] == '\0' || name[length] == '.'))
            return false;
    }
    if (!Core::StringUtils::MatchWildcard(name, m_pattern, true))
        return false;
    Core::StringUtils::TranslateWildcards(out, name, m_pattern, m_replacement);
    return !out.IsEmpty();
}

void CGroupModelListener::OnAdded(Entry& entry) {
    Core::CCharString name;
    if (!entry.object || !Translate(entry.name, name))
        return;
    // Only a group can lengthen a chain or close a cycle, so other objects skip the nesting check.
    const auto* group = Runtime::QueryInterface<DataModel::IConstObjectsGroup>(*entry.object);
    if (!group) {
        m_target->AddObject(name, entry.object);
        return;
    }
    const CGroupNesting unknown; // without a nesting, only the groups below are known
    const CGroupNesting& nesting = m_nesting ? *m_nesting : unknown;
    switch (nesting.Check(*m_target, *group)) {
    case CGroupNesting::EJoin::kHoldsHolder:
        // A group holding this one would make every walk over the members go round for ever.
        if (m_log && !std::exchange(m_reportedCycle, true)) {
            Core::CCharString message("Group '");
            message.Append(m_groupName);
            message.Append("': '");
            message.Append(entry.name);
            message.Append("' holds this group and is left out (so is any other such group).");
            m_log->LogMessage(0, message, 0);
        }
        return;
    case CGroupNesting::EJoin::kTooDeep:
        // FirstTooDeep uses up the nesting's single report, so it is asked last, once a log is
        // known to be there. Without a nesting the member is left out with no message.
        if (m_log && m_nesting && m_nesting->FirstTooDeep())
            m_log->LogMessage(1, CGroupNesting::TooDeepMessage(m_groupName, entry.name).c_str(), 0);
        return;
    case CGroupNesting::EJoin::kJoins:
        break;
    }
    // The join is noted only after the target took the object; noting a refused one would make
    // later checks count a link that does not exist.
    if (m_target->AddObject(name, entry.object) && m_nesting)
        m_nesting->Joined(*m_target, *group);
}

// The entry's object is not read: the member is looked up in the target under the translated name.
void CGroupModelListener::OnRemoved(Entry& entry) {
    Core::CCharString name;
    if (!Translate(entry.name, name))
        return;
    // The member the group holds under the name is alive while it belongs to the group.
    if (Runtime::IDynamicObject* member = m_target->GetObjects().GetObject(name);
        member && m_nesting)
        if (const auto* group = Runtime::QueryInterface<DataModel::IConstObjectsGroup>(*member))
            m_nesting->Left(*m_target, *group);
    m_target->RemoveObject(name);
}

void COpenUrlFunctionWrapperCommand::Execute() {
    if (!m_string)
        return;
    const char* text = m_string->GetValue();
    if (text && *text)
        System::ShellOpen(text, nullptr);
}

} // namespace Tovik::AppEngine

namespace Tovik::CoreUtilities {

// Both helpers feed one relay, which calls this object's own Notify. The relay is declared before
// them, so it is built first and destroyed last; they hold a reference to it.
CEventProviderMux::CEventProviderMux(Core::IEventProvider& first, Core::IEventProvider& second)
    : m_relay(this, &Core::INotify::Notify)
    , m_first(first, m_relay)
    , m_second(second, m_relay) {}

CEventProviderMux::~CEventProviderMux() = default;

} // namespace Tovik::CoreUtilities
