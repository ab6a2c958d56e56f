#pragma once

#include "core/CharString.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"

namespace Tovik::DataModel {

// A capturable text without a description. Unlike the string capture object it does not compare:
// every SetValue notifies, even with the current text. GetValue is never null ("" when empty).
// One thread at a time; listeners run on the calling thread. Not for the audio thread.
class CCaptureText : public virtual TICaptureValue<const char*>, public Core::CCapture {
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

private:
    Core::CCharString m_text;
    mutable Core::CEventProvider m_valueChangedEvent;
};

} // namespace Tovik::DataModel
