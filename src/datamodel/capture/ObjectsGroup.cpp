#include "datamodel/capture/ObjectsGroup.h"

#include "core/runtime/Iterator.h"

#include <memory>
#include <vector>

namespace Tovik::DataModel {

using Runtime::QueryInterface;

CObjectsGroup::CObjectsGroup()
    : m_memberAdded(this, &CObjectsGroup::OnMemberAdded)
    , m_memberRemoved(this, &CObjectsGroup::OnMemberRemoved)
    , m_memberChanged(this, &CObjectsGroup::OnMemberChanged)
    , m_memberBegan(this, &CObjectsGroup::OnMemberBegan)
    , m_memberEnded(this, &CObjectsGroup::OnMemberEnded) {
    m_objects.GetObjectAddedEvent().AppendListener(&m_memberAdded);
    m_objects.GetObjectRemovedEvent().AppendListener(&m_memberRemoved);
}

CObjectsGroup::~CObjectsGroup() {
    // Members first, while the group still listens, so that it lets go of every member's events.
    m_objects.Clear();
    m_objects.GetObjectRemovedEvent().RemoveListener(&m_memberRemoved);
    m_objects.GetObjectAddedEvent().RemoveListener(&m_memberAdded);
}

bool CObjectsGroup::AddObject(const char* name, Runtime::IDynamicObject* object) {
    return m_objects.AddObject(name, object, false);
}

void CObjectsGroup::RemoveObject(const char* name) {
    m_objects.RemoveObject(name);
}

void CObjectsGroup::Disconnect() {
    m_objects.Clear();
}

void CObjectsGroup::BeginCapture() {
    DriveMembers(&Core::ICapture::BeginCapture);
}

void CObjectsGroup::EndCapture() {
    DriveMembers(&Core::ICapture::EndCapture);
}

void CObjectsGroup::DriveMembers(void (Core::ICapture::*gesture)()) {
    // A group that holds itself, directly or through other groups, is met again while it
    // drives its members: it is driven once.
    if (m_driving)
        return;
    // Collected first: listeners of a member's gesture may change the group.
    std::vector<Core::ICapture*> members;
    std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> it(m_objects.CreateIterator());
    for (it->First(); !it->IsEnd(); it->Next())
        if (auto* capture = QueryInterface<Core::ICapture>(*it->GetCurrent()))
            members.push_back(capture);
    it.reset();
    m_driving = true;
    try {
        for (Core::ICapture* member : members)
            (member->*gesture)();
    } catch (...) {
        m_driving = false;
        throw;
    }
    m_driving = false;
}

void CObjectsGroup::OnMemberAdded(Entry& entry) {
    if (auto* value = QueryInterface<Core::IValueChangedEventProvider>(*entry.object))
        value->GetValueChangedEvent().AppendListener(&m_memberChanged);
    if (auto* capture = QueryInterface<Core::IConstCapture>(*entry.object)) {
        capture->GetBeginCaptureEvent().AppendListener(&m_memberBegan);
        capture->GetEndCaptureEvent().AppendListener(&m_memberEnded);
        if (capture->IsCapturing())
            OnMemberBegan();
    }
}

void CObjectsGroup::OnMemberRemoved(Entry& entry) {
    if (auto* value = QueryInterface<Core::IValueChangedEventProvider>(*entry.object))
        value->GetValueChangedEvent().RemoveListener(&m_memberChanged);
    if (auto* capture = QueryInterface<Core::IConstCapture>(*entry.object)) {
        capture->GetBeginCaptureEvent().RemoveListener(&m_memberBegan);
        capture->GetEndCaptureEvent().RemoveListener(&m_memberEnded);
        if (capture->IsCapturing())
            OnMemberEnded();
    }
}

void CObjectsGroup::OnMemberChanged() {
    m_valueChanged.Notify();
}

void CObjectsGroup::OnMemberBegan() {
    if (++m_captureCount == 1)
        m_beginCapture.Notify();
}

void CObjectsGroup::OnMemberEnded() {
    if (m_captureCount == 0)
        return; // an end that no counted begin preceded
    if (--m_captureCount == 0)
        m_endCapture.Notify();
}

} // namespace Tovik::DataModel
