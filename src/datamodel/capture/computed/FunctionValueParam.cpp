/*
 * Merges the events of up to three inputs into one set of events and keeps a description copied
 * from the function input. AttachEvents puts one shared command on the value events and a separate
 * pair of listeners on each slot's gesture events. Those listeners set the slot's flag, and
 * SetInputCapturing turns the three flags into a single begin and end. The event pointers are kept
 * for the later removal, so an input has to be detached while it still exists.
 */
#include "datamodel/capture/computed/FunctionValueParam.h"

#include "datamodel/capture/CaptureKinds.h"

namespace Tovik::DataModel::Objects {

CFunctionValueParam::CInput::CInput()
    : beginListener(this, &CInput::Begin)
    , endListener(this, &CInput::End) {}

// The command carries no argument, so each slot needs its own listeners to tell which input began
// or ended.
void CFunctionValueParam::CInput::Begin() {
    owner->SetInputCapturing(*this, true);
}

void CFunctionValueParam::CInput::End() {
    owner->SetInputCapturing(*this, false);
}

CFunctionValueParam::CFunctionValueParam()
    : m_info(2, 0.0, 0.0, 0.0)
    , m_changeCommand(this, &CFunctionValueParam::NotifyValueChanged)
    , m_copyInfoCommand(this, &CFunctionValueParam::CopyOutputAxis) {
    for (CInput& input : m_inputs)
        input.owner = this;
}

CFunctionValueParam::~CFunctionValueParam() {
    if (m_functionInfo)
        m_functionInfo->GetInfoChangedEvent().RemoveListener(&m_copyInfoCommand);
    for (CInput& input : m_inputs) {
        input.capturing = false; // a gesture open at destruction is dropped silently
        DetachEvents(input);
    }
}

bool CFunctionValueParam::IsCapturing() const {
    for (const CInput& input : m_inputs)
        if (input.capturing)
            return true;
    return false;
}

char* CFunctionValueParam::GetValueAsText() const {
    return TCaptureKind<IConstParamInfo>::ValueToText(GetValue(), m_info);
}

void CFunctionValueParam::AttachEvents(int slot, Core::IEventProvider* valueEvent,
                                       Core::IEventProvider* beginEvent,
                                       Core::IEventProvider* endEvent) {
    CInput& input = m_inputs[slot];
    // Comes before the pointers are overwritten, since the removal needs the old ones.
    DetachEvents(input);
    // The replaced input's end of gesture will never reach this object any more, so its part of
    // the gesture ends here; otherwise the object would stay in a gesture for ever.
    SetInputCapturing(input, false);
    input.valueEvent = valueEvent;
    input.beginEvent = beginEvent;
    input.endEvent = endEvent;
    if (valueEvent)
        valueEvent->AddListener(&m_changeCommand);
    if (beginEvent)
        beginEvent->AddListener(&input.beginListener);
    if (endEvent)
        endEvent->AddListener(&input.endListener);
}

void CFunctionValueParam::DetachEvents(CInput& input) {
    if (input.valueEvent)
        input.valueEvent->RemoveListener(&m_changeCommand);
    if (input.beginEvent)
        input.beginEvent->RemoveListener(&input.beginListener);
    if (input.endEvent)
        input.endEvent->RemoveListener(&input.endListener);
    input.valueEvent = input.beginEvent = input.endEvent = nullptr;
}

// The state before the change decides what is notified. If the curve begins, then x begins, the
// curve ends and x ends, the begin event fires at the first step and the end event at the fourth;
// the two steps between notify nothing. Clearing a flag that is already clear is silent too.
void CFunctionValueParam::SetInputCapturing(CInput& input, bool capturing) {
    const bool was = IsCapturing();
    input.capturing = capturing;
    if (capturing && !was)
        m_beginCaptureEvent.Notify();
    else if (!capturing && was && !IsCapturing())
        m_endCaptureEvent.Notify();
}

void CFunctionValueParam::AttachFunctionInfo(const IConstObjectInfo* info) {
    if (m_functionInfo)
        m_functionInfo->GetInfoChangedEvent().RemoveListener(&m_copyInfoCommand);
    m_functionInfo = info;
    if (!info)
        return;
    // The event reports later changes only, so without this copy m_info would describe the
    // previous function until the new one changed.
    CopyOutputAxis();
    info->GetInfoChangedEvent().AddListener(&m_copyInfoCommand);
}

} // namespace Tovik::DataModel::Objects
