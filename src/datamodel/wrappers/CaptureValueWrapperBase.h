#pragma once

#include "core/EventProvider.h"
#include "datamodel/capture/Capture.h"
#include "datamodel/capture/CaptureKinds.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"

#include <memory>

namespace Tovik::DataModel {

// What every property wrapper shares, whatever its source: the description, the value-changed
// event and the gesture state, each either given by the creator (the source's own event, the
// source's own capture state) or made and owned by the wrapper. TIInfo is IConstParamInfo (a
// number, V double) or IConstStringInfo (a text, V const char*), TInfo the description class
// held by value. The concrete wrappers add GetValue and the writes.
//
// Ownership: owns its description and the event provider and capture state it made; a given
// event provider or capture state is borrowed, never deleted, and must outlive the wrapper.
// Threads: none of its own; one thread at a time, the one that may use the source (the skin's
// thread). GetValue and SetValue of the concrete wrappers allocate nothing; GetValueAsText does.
template <class TIInfo, class TInfo>
class TCaptureValueWrapperBase
    : public virtual TIConstCaptureObject<typename TCaptureKind<TIInfo>::Value, TIInfo> {
public:
    using V = typename TCaptureKind<TIInfo>::Value;

    TCaptureValueWrapperBase(const TCaptureValueWrapperBase&) = delete;
    TCaptureValueWrapperBase& operator=(const TCaptureValueWrapperBase&) = delete;

    // The given event provider, else the wrapper's own one (notified by writes through the
    // wrapper only).
    Core::IEventProvider& GetValueChangedEvent() const override { return *m_valueChangedEvent; }
    Core::IEventProvider& GetBeginCaptureEvent() const override {
        return m_capture->GetBeginCaptureEvent();
    }
    Core::IEventProvider& GetEndCaptureEvent() const override {
        return m_capture->GetEndCaptureEvent();
    }
    bool IsCapturing() const override { return m_capture->IsCapturing(); }

    const TIInfo& GetInfo() const override { return m_info; }
    const TIInfo& GetInfo() override { return m_info; }
    // Numbers: the description's text of GetValue, with the unit. Texts: a copy of GetValue; a
    // null text gives the description's default ("" when it has none), never null.
    char* GetValueAsText() const override;

    // The description, filled in by the creator right after construction (IParamInfo::Set or
    // IStringInfo::Set); the wrapper itself never changes it.
    TInfo& GetEditableInfo() { return m_info; }

protected:
    // Null event or capture: the wrapper makes its own.
    TCaptureValueWrapperBase(Core::IEventProvider* valueChangedEvent, Core::IConstCapture* capture);
    ~TCaptureValueWrapperBase() override;

    // What a property reads when there is nothing to read from.
    V GetDefaultValue() const { return m_info.GetDefault(); }
    // The capture state the wrapper made, null when the creator gave one.
    Core::CCapture* GetOwnCapture() const { return m_ownCapture.get(); }
    // After every write through the wrapper: the own event provider reports it; a given one is
    // the source's, which reports its own changes.
    void NotifyWritten() const;

private:
    TInfo m_info;
    std::unique_ptr<Core::CEventProvider> m_ownEvent;
    std::unique_ptr<Core::CCapture> m_ownCapture;
    Core::IEventProvider* m_valueChangedEvent;
    const Core::IConstCapture* m_capture;
};

// The writable side that the read-write wrappers share over their read-only form TReadOnly:
// gestures on the given capture control, else on the read-only form's own capture state, and
// writing by text (a number parsed by the description's converter and clamped to its range; a
// text it refuses writes and notifies nothing). The concrete wrapper adds SetValue.
template <class TReadOnly, class TIInfo>
class TWritableValueWrapper
    : public TReadOnly,
      public virtual TICaptureObject<typename TCaptureKind<TIInfo>::Value, TIInfo> {
public:
    void BeginCapture() override { m_captureControl->BeginCapture(); }
    void EndCapture() override { m_captureControl->EndCapture(); }
    void SetValueFromText(const char* text) override {
        TCaptureKind<TIInfo>::SetValueFromText(*this, text);
    }

protected:
    // The read-only form is built from its arguments and the capture control's read-only view.
    template <class... TReadOnlyArguments>
    TWritableValueWrapper(Core::ICapture* captureControl, TReadOnlyArguments... arguments)
        : TReadOnly(arguments..., captureControl)
        , m_captureControl(captureControl ? captureControl : this->GetOwnCapture()) {}

private:
    Core::ICapture* const m_captureControl;
};

extern template class TCaptureValueWrapperBase<Objects::IConstParamInfo, Objects::CParamInfo>;
extern template class TCaptureValueWrapperBase<Objects::IConstStringInfo, Objects::CStringInfo>;

} // namespace Tovik::DataModel
