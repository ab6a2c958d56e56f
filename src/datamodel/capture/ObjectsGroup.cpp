#include "datamodel/capture/ObjectsGroup.h"

#include "core/runtime/Iterator.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace Tovik::DataModel {

using Runtime::QueryInterface;

namespace {

// The groups that one pass has reached on this thread: a value change going up through the groups
// that hold the changed object, or a gesture going down through a group's member groups. Groups
// that share a group (a diamond) reach it along many paths, as many as 2^n below n levels; each
// group takes part in a pass once, so a pass costs one step per group whatever the paths. A pass
// runs inside the one that was open when it began (a listener that changes another object starts a
// pass of its own, whose groups announce that change even when the outer pass reached them).
struct SGroupPass {
    const void* kind;
    std::unordered_set<const CObjectsGroup*> reached;
    // A value change's groups still to announce it, in the order the pass reached them (null: the
    // group went meanwhile).
    std::vector<CObjectsGroup*> pending;
};

thread_local std::vector<SGroupPass*> t_passes;

// What a pass carries, told apart by their addresses.
constexpr char kValueChange = 'v';
constexpr char kBeginGesture = 'b';
constexpr char kEndGesture = 'e';
constexpr char kMemberBegan = 'B';
constexpr char kMemberEnded = 'E';

// The innermost open pass when it is of the kind; null otherwise.
SGroupPass* InnermostPass(const void* kind) {
    return !t_passes.empty() && t_passes.back()->kind == kind ? t_passes.back() : nullptr;
}

// A pass open while it lives.
class COpenPass {
public:
    explicit COpenPass(const void* kind)
        : m_pass{kind, {}, {}} {
        t_passes.push_back(&m_pass);
    }
    ~COpenPass() { t_passes.pop_back(); }
    COpenPass(const COpenPass&) = delete;
    COpenPass& operator=(const COpenPass&) = delete;

    SGroupPass& Get() { return m_pass; }

private:
    SGroupPass m_pass;
};

} // namespace

CObjectsGroup::CObjectsGroup()
    : m_memberAdded(this, &CObjectsGroup::OnMemberAdded)
    , m_memberRemoved(this, &CObjectsGroup::OnMemberRemoved)
    , m_memberChanged(this, &CObjectsGroup::OnMemberChanged)
    , m_memberGroupChanged(this, &CObjectsGroup::OnMemberGroupChanged)
    , m_memberBegan(this, &CObjectsGroup::OnMemberBegan)
    , m_memberEnded(this, &CObjectsGroup::OnMemberEnded)
    , m_memberGroupBegan(this, &CObjectsGroup::OnMemberGroupBegan)
    , m_memberGroupEnded(this, &CObjectsGroup::OnMemberGroupEnded) {
    m_objects.GetObjectAddedEvent().AppendListener(&m_memberAdded);
    m_objects.GetObjectRemovedEvent().AppendListener(&m_memberRemoved);
}

CObjectsGroup::~CObjectsGroup() {
    // A pass of this thread that reached the group must neither announce through it nor take a
    // later group at its address for it.
    for (SGroupPass* pass : t_passes) {
        pass->reached.erase(this);
        std::replace(pass->pending.begin(), pass->pending.end(), this,
                     static_cast<CObjectsGroup*>(nullptr));
    }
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
    DriveMembers(&Core::ICapture::BeginCapture, &kBeginGesture);
}

void CObjectsGroup::EndCapture() {
    DriveMembers(&Core::ICapture::EndCapture, &kEndGesture);
}

void CObjectsGroup::DriveMembers(void (Core::ICapture::*gesture)(), const void* kind) {
    // A group met again in the same gesture (it holds itself, directly or through other groups,
    // or several member groups share it) is driven once. A member group that the gesture reaches
    // joins the open pass and is driven after this one, not inside it: a long chain of groups
    // takes no stack.
    if (SGroupPass* pass = InnermostPass(kind)) {
        if (pass->reached.insert(this).second)
            pass->pending.push_back(this);
        return;
    }
    COpenPass opened(kind);
    SGroupPass& pass = opened.Get();
    pass.reached.insert(this);
    pass.pending.push_back(this);
    for (std::size_t i = 0; i < pass.pending.size(); ++i)
        if (CObjectsGroup* group = pass.pending[i])
            group->DriveOwnMembers(gesture);
}

void CObjectsGroup::DriveOwnMembers(void (Core::ICapture::*gesture)()) {
    // Collected first: listeners of a member's gesture may change the group, or end it.
    std::vector<Core::ICapture*> members;
    std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> it(m_objects.CreateIterator());
    for (it->First(); !it->IsEnd(); it->Next())
        if (auto* capture = QueryInterface<Core::ICapture>(*it->GetCurrent()))
            members.push_back(capture);
    it.reset();
    for (Core::ICapture* member : members)
        (member->*gesture)();
}

Core::ICommand& CObjectsGroup::ChangeListener(Runtime::IDynamicObject& member) {
    // A member group's change continues the pass that its own change began.
    if (QueryInterface<IConstObjectsGroup>(member))
        return m_memberGroupChanged;
    return m_memberChanged;
}

Core::ICommand& CObjectsGroup::GestureListener(Runtime::IDynamicObject& member, bool began) {
    // A member group's gesture state continues the relay that its own member's gesture began.
    if (QueryInterface<IConstObjectsGroup>(member))
        return began ? m_memberGroupBegan : m_memberGroupEnded;
    return began ? m_memberBegan : m_memberEnded;
}

void CObjectsGroup::OnMemberAdded(Entry& entry) {
    if (auto* value = QueryInterface<Core::IValueChangedEventProvider>(*entry.object))
        value->GetValueChangedEvent().AppendListener(&ChangeListener(*entry.object));
    if (auto* capture = QueryInterface<Core::IConstCapture>(*entry.object)) {
        capture->GetBeginCaptureEvent().AppendListener(&GestureListener(*entry.object, true));
        capture->GetEndCaptureEvent().AppendListener(&GestureListener(*entry.object, false));
        if (capture->IsCapturing())
            OnMemberBegan();
    }
}

void CObjectsGroup::OnMemberRemoved(Entry& entry) {
    if (auto* value = QueryInterface<Core::IValueChangedEventProvider>(*entry.object))
        value->GetValueChangedEvent().RemoveListener(&ChangeListener(*entry.object));
    if (auto* capture = QueryInterface<Core::IConstCapture>(*entry.object)) {
        capture->GetBeginCaptureEvent().RemoveListener(&GestureListener(*entry.object, true));
        capture->GetEndCaptureEvent().RemoveListener(&GestureListener(*entry.object, false));
        if (capture->IsCapturing())
            OnMemberEnded();
    }
}

void CObjectsGroup::OnMemberChanged() {
    AnnounceChange(false);
}

void CObjectsGroup::OnMemberGroupChanged() {
    AnnounceChange(true);
}

void CObjectsGroup::AnnounceChange(bool continuesPass) {
    if (SGroupPass* pass = continuesPass ? InnermostPass(&kValueChange) : nullptr) {
        if (pass->reached.insert(this).second)
            pass->pending.push_back(this);
        return;
    }
    COpenPass opened(&kValueChange);
    SGroupPass& pass = opened.Get();
    pass.reached.insert(this);
    pass.pending.push_back(this);
    // One group after another rather than one inside another: a long chain of groups takes no
    // stack.
    for (std::size_t i = 0; i < pass.pending.size(); ++i)
        if (CObjectsGroup* group = pass.pending[i])
            group->m_valueChanged.Notify();
}

void CObjectsGroup::OnMemberBegan() {
    RelayGesture(true, false);
}

void CObjectsGroup::OnMemberEnded() {
    RelayGesture(false, false);
}

void CObjectsGroup::OnMemberGroupBegan() {
    RelayGesture(true, true);
}

void CObjectsGroup::OnMemberGroupEnded() {
    RelayGesture(false, true);
}

void CObjectsGroup::RelayGesture(bool began, bool continuesPass) {
    const void* kind = began ? &kMemberBegan : &kMemberEnded;
    // Each step counts: a group reached through two capturing member groups counts both, so a
    // relay keeps every arrival, not one per group.
    if (SGroupPass* pass = continuesPass ? InnermostPass(kind) : nullptr) {
        pass->pending.push_back(this);
        return;
    }
    COpenPass opened(kind);
    SGroupPass& pass = opened.Get();
    pass.pending.push_back(this);
    // One group after another rather than one inside another, as changes go.
    for (std::size_t i = 0; i < pass.pending.size(); ++i)
        if (CObjectsGroup* group = pass.pending[i])
            group->CountGesture(began);
}

void CObjectsGroup::CountGesture(bool began) {
    if (began) {
        if (++m_captureCount == 1)
            m_beginCapture.Notify();
        return;
    }
    if (m_captureCount == 0)
        return; // an end that no counted begin preceded
    if (--m_captureCount == 0)
        m_endCapture.Notify();
}

} // namespace Tovik::DataModel
