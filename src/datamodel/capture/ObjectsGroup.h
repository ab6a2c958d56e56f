#pragma once

#include "core/Command.h"
#include "core/Disconnect.h"
#include "core/EventProvider.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "datamodel/capture/Capture.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/capture/ValueInterfaces.h"
#include "datamodel/info/ObjectInfo.h"

namespace Tovik::DataModel {

// The longest chain of groups (a group holding a group holding ...) that a stored state keeps
// whole. Each group of a chain takes three levels of a model-state document (its list, its
// entry and its nested state), an XML document holds at most 98 levels, and the documents that
// carry a state (a preset, an editor's document, a parent skin's state) take up to a quarter of
// them. Skins are held to it where they are read; captures and group contents stop there.
constexpr int kMaxGroupNesting = 24;

// Read-only view of a group of model objects that live elsewhere (a skin's GROUP element, a
// script group): its description, its members by name, a value-changed event that fires for any
// member's change, and a gesture state that is on while any member is capturing.
class IConstObjectsGroup : public virtual Core::IDisconnect,
                           public virtual Core::IValueChangedEventProvider,
                           public virtual Core::IConstCapture {
public:
    virtual const IConstObjectInfo& GetInfo() const = 0;
    // The description for its creator, who sets name, comment and metadata through it.
    virtual IObjectInfo& GetInfo() = 0;
    virtual const Runtime::IConstDynamicObjectsDictionary& GetObjects() const = 0;
};

// A group whose members can be changed and whose gesture starts and ends on all members.
class IObjectsGroup : public virtual IConstObjectsGroup, public virtual Core::ICapture {
public:
    // Adds the object (not owned) under the name; false when the name is taken, null or empty.
    virtual bool AddObject(const char* name, Runtime::IDynamicObject* object) = 0;
    // Nothing when there is no member of that name.
    virtual void RemoveObject(const char* name) = 0;
    virtual Runtime::IConstDynamicObjectsDictionary& GetObjects() = 0;
};

// The objects group. Members are dynamic objects held without ownership; the group listens to
// the value-changed and gesture events of every member that has them (IValueChangedEventProvider,
// IConstCapture) and counts the capturing members: its begin-capture event fires when the first
// member starts a gesture (or a capturing member joins), its end-capture event when the last
// one ends (or leaves). BeginCapture and EndCapture go to every member that answers ICapture.
// One change, or one gesture, reaches each group once, however many of its member groups (or
// groups above it) pass it on: groups that share groups cost one step per group, not per path.
// The groups that a change reaches announce it one after another, in the order reached; so do
// gestures, driven down to the members and relayed up to the holders: a chain of groups of any
// length takes no stack.
//
// Ownership: members must stay alive while they belong to the group; removing a member, or
// Disconnect, detaches the group from it. The destructor removes every member first.
// Threads: no lock. Member events reach the group on the thread where the member notifies, and
// the group's events follow on that thread; members that change on several threads are reached
// through multi-thread proxies. Not for the audio thread.
class CObjectsGroup : public virtual IObjectsGroup {
public:
    CObjectsGroup();
    ~CObjectsGroup() override;

    CObjectsGroup(const CObjectsGroup&) = delete;
    CObjectsGroup& operator=(const CObjectsGroup&) = delete;

    bool AddObject(const char* name, Runtime::IDynamicObject* object) override;
    void RemoveObject(const char* name) override;
    Runtime::IConstDynamicObjectsDictionary& GetObjects() override { return m_objects; }
    const Runtime::IConstDynamicObjectsDictionary& GetObjects() const override { return m_objects; }
    const IConstObjectInfo& GetInfo() const override { return m_info; }
    IObjectInfo& GetInfo() override { return m_info; }

    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChanged; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCapture; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCapture; }
    bool IsCapturing() const override { return m_captureCount > 0; }
    void BeginCapture() override;
    void EndCapture() override;

    // Removes every member.
    void Disconnect() override;

private:
    using Entry = Runtime::IConstDynamicObjectsDictionary::Entry;

    void OnMemberAdded(Entry& entry);
    void OnMemberRemoved(Entry& entry);
    void OnMemberChanged();
    void OnMemberGroupChanged();
    // Tells the group's listeners of a member's change once per pass over the groups.
    void AnnounceChange(bool continuesPass);
    // The command that listens to the member's value changes.
    Core::ICommand& ChangeListener(Runtime::IDynamicObject& member);
    // The command that listens to the member's gesture begins or ends.
    Core::ICommand& GestureListener(Runtime::IDynamicObject& member, bool began);
    void OnMemberBegan();
    void OnMemberEnded();
    void OnMemberGroupBegan();
    void OnMemberGroupEnded();
    // Passes a member's gesture begin or end up through the groups that hold this one, one group
    // after another; continuesPass joins the relay under way (a member group's).
    void RelayGesture(bool began, bool continuesPass);
    // Counts one member's begin or end, telling the group's listeners of the first and the last.
    void CountGesture(bool began);
    // Calls BeginCapture or EndCapture on every member that can be driven, the member groups
    // after this one.
    void DriveMembers(void (Core::ICapture::*gesture)(), const void* kind);
    void DriveOwnMembers(void (Core::ICapture::*gesture)());

    CObjectInfo m_info;
    Runtime::CDynamicObjectsDictionary m_objects;
    mutable Core::CEventProvider m_valueChanged;
    mutable Core::CEventProvider m_beginCapture;
    mutable Core::CEventProvider m_endCapture;
    Core::TArgCommand<CObjectsGroup, Entry&> m_memberAdded;
    Core::TArgCommand<CObjectsGroup, Entry&> m_memberRemoved;
    Core::TCommand<CObjectsGroup> m_memberChanged;
    Core::TCommand<CObjectsGroup> m_memberGroupChanged;
    Core::TCommand<CObjectsGroup> m_memberBegan;
    Core::TCommand<CObjectsGroup> m_memberEnded;
    Core::TCommand<CObjectsGroup> m_memberGroupBegan;
    Core::TCommand<CObjectsGroup> m_memberGroupEnded;
    int m_captureCount = 0;
};

} // namespace Tovik::DataModel
