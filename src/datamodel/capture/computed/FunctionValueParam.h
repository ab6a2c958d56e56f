#pragma once

#include "core/EventProvider.h"
#include "datamodel/capture/CaptureObjectWrapper.h"
#include "datamodel/info/ParamInfo.h"

namespace Tovik::DataModel::Objects {

// The shared part of the parameters whose value is a curve or a surface evaluated at other
// parameters: the events, the description (the function's output axis), and the gesture that
// spans the inputs' gestures (one begin when the first input begins, one end when the last one
// ends). The derived class holds the typed inputs and computes the value.
//
// Ownership: the object owns its events, its description and its listener commands; it never
// owns its inputs, which stay alive while connected (their owner disconnects them first).
// Threads: no lock; the object and its inputs are used on one thread, and listeners run on the
// thread on which an input changed. Not for the audio thread (connecting allocates).
class CFunctionValueParam : public virtual TIConstCaptureObjectWrapper<double, IConstParamInfo> {
public:
    CFunctionValueParam(const CFunctionValueParam&) = delete;
    CFunctionValueParam& operator=(const CFunctionValueParam&) = delete;
    // Leaves every input without notifying anybody.
    ~CFunctionValueParam() override;

    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }
    bool IsCapturing() const override;
    const IConstParamInfo& GetInfo() const override { return m_info; }
    const IConstParamInfo& GetInfo() override { return m_info; }
    // The converter's text of the value, with " " and the unit when there is one.
    char* GetValueAsText() const override;

protected:
    // Slot 0 is the function input, the others its parameters.
    static constexpr int kFunctionSlot = 0;
    static constexpr int kSlotCount = 3;

    // A real parameter with range and default 0 until a function input is connected.
    CFunctionValueParam();

    // Moves the slot's listeners from its current input to the given one (null leaves the slot
    // empty). Nothing is notified, apart from the end of this object's gesture when the input
    // replaced was the last one in a gesture.
    template <class TInput>
    void AttachInput(int slot, const TInput* input) {
        if (input)
            AttachEvents(slot, &input->GetValueChangedEvent(), &input->GetBeginCaptureEvent(),
                         &input->GetEndCaptureEvent());
        else
            AttachEvents(slot, nullptr, nullptr, nullptr);
    }
    // Follows the function input's description: copies its output axis now (when not null) and
    // again whenever it changes.
    void AttachFunctionInfo(const IConstObjectInfo* info);
    // Copies the connected function's output axis into m_info with one notification.
    virtual void CopyOutputAxis() = 0;

    CParamInfo m_info;

private:
    // One input's gesture flag and the listeners of its gesture events.
    class CInput {
    public:
        CInput();
        void Begin();
        void End();

        CFunctionValueParam* owner = nullptr;
        Core::IEventProvider* valueEvent = nullptr;
        Core::IEventProvider* beginEvent = nullptr;
        Core::IEventProvider* endEvent = nullptr;
        bool capturing = false;
        Core::TCommand<CInput> beginListener;
        Core::TCommand<CInput> endListener;
    };

    void AttachEvents(int slot, Core::IEventProvider* valueEvent, Core::IEventProvider* beginEvent,
                      Core::IEventProvider* endEvent);
    void DetachEvents(CInput& input);
    void SetInputCapturing(CInput& input, bool capturing);
    void NotifyValueChanged() { m_valueChangedEvent.Notify(); }

    mutable Core::CEventProvider m_valueChangedEvent;
    mutable Core::CEventProvider m_beginCaptureEvent;
    mutable Core::CEventProvider m_endCaptureEvent;
    CInput m_inputs[kSlotCount];
    const IConstObjectInfo* m_functionInfo = nullptr;
    Core::TCommand<CFunctionValueParam> m_changeCommand;
    Core::TCommand<CFunctionValueParam> m_copyInfoCommand;
};

} // namespace Tovik::DataModel::Objects
