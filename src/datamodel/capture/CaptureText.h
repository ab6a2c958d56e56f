#pragma once

#include "core/CharString.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"

namespace Tovik::DataModel {

// A capturable text without a description. Unlike the string capture object it does not compare:
// every SetValue notifies, even with the current text. GetValue is never null ("" when empty).
// One thread at a time; listeners run on the calling thread. Not for the audio thread.
class CCaptureText : public virtual TICaptureValue<const char*> {
public:
    explicit CCaptureText(const char* text = nullptr)
        : m_text(text) {}

    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }
    const char* GetValue() const override { return m_text; }
    // A null text empties it.
    void SetValue(const char* text) override {
        m_text.Assign(text);
        m_valueChangedEvent.Notify();
    }

    Core::IEventProvider& GetBeginCaptureEvent() const override {
        return m_capture.GetBeginEvent();
    }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_capture.GetEndEvent(); }
    bool IsCapturing() const override { return m_capture.IsCapturing(); }
    void BeginCapture() override { m_capture.Begin(); }
    void EndCapture() override { m_capture.End(); }

private:
    Core::CCharString m_text;
    mutable Core::CEventProvider m_valueChangedEvent;
    Core::TCaptureState<> m_capture;
};

} // namespace Tovik::DataModel
