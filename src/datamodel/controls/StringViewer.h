#pragma once

#include "core/Connect.h"
#include "core/Disconnect.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/controls/ControlCapture.h"
#include "datamodel/info/StringInfo.h"

namespace Tovik::DataModel::Controls {

// A string as a text widget sees it: itself a read-only string capture object that forwards to
// whichever string is connected and keeps answering when none is (null value, an empty
// description). Its value-changed event fires on every change of the connected string and when a
// new connection shows a different text; disconnecting notifies nothing.
//
// Ownership: borrows the string, which must outlive the connection (disconnect first). Threads:
// no lock; the string must notify on the viewer's thread (the GUI thread). Not for the audio
// thread.
class CBaseStringViewer : public virtual IConstCaptureString {
public:
    explicit CBaseStringViewer(IConstCaptureString* string = nullptr);
    ~CBaseStringViewer() override;

    CBaseStringViewer(const CBaseStringViewer&) = delete;
    CBaseStringViewer& operator=(const CBaseStringViewer&) = delete;

    void Connect(IConstCaptureString* string);

    const char* GetValue() const override;
    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChanged; }
    const Objects::IConstStringInfo& GetInfo() const override;
    const Objects::IConstStringInfo& GetInfo() override;
    char* GetValueAsText() const override;

    // The viewer's own gesture, which only a control drives.
    Core::IEventProvider& GetBeginCaptureEvent() const override {
        return m_capture.GetBeginEvent();
    }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_capture.GetEndEvent(); }
    bool IsCapturing() const override { return m_capture.IsCapturing(); }

protected:
    CControlCapture m_capture;

private:
    void NotifyValueChanged() { m_valueChanged.Notify(); }

    mutable Core::CEventProvider m_valueChanged;
    IConstCaptureString* m_string = nullptr;
    Core::TCommand<CBaseStringViewer> m_listener;
    Objects::CStringInfo m_fallbackInfo;
};

// The viewer of text widgets, connectable by reference.
class CStringViewer : public CBaseStringViewer,
                      public virtual Core::TIConnect<IConstCaptureString>,
                      public virtual Core::IDisconnect {
public:
    explicit CStringViewer(IConstCaptureString* string = nullptr)
        : CBaseStringViewer(string) {}

    void Connect(IConstCaptureString* string) override { CBaseStringViewer::Connect(string); }
    void Disconnect() override { CBaseStringViewer::Connect(nullptr); }
};

// The control of string edit boxes: typed text goes to the connected string, whose notification
// brings it back to the viewer side; editing is bracketed by the control's gesture, which begins
// before the string's and ends after it. Without a string, writes are ignored.
class CStringControl : public CBaseStringViewer,
                       public virtual ICaptureString,
                       public virtual Core::TIConnect<ICaptureString>,
                       public virtual Core::IDisconnect {
public:
    explicit CStringControl(ICaptureString* string = nullptr)
        : CBaseStringViewer(string)
        , m_controlled(string) {}

    void Connect(ICaptureString* string) override {
        m_controlled = string;
        CBaseStringViewer::Connect(string);
    }
    void Disconnect() override { Connect(nullptr); }
    bool IsConnected() const { return m_controlled != nullptr; }

    void SetValue(const char* text) override {
        if (m_controlled)
            m_controlled->SetValue(text);
    }
    void SetValueFromText(const char* text) override {
        if (m_controlled)
            m_controlled->SetValueFromText(text);
    }
    void BeginCapture() override { m_capture.Begin(m_controlled); }
    void EndCapture() override { m_capture.End(m_controlled); }

private:
    ICaptureString* m_controlled;
};

} // namespace Tovik::DataModel::Controls
