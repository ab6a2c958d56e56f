#pragma once

#include "core/CharString.h"
#include "core/Connect.h"
#include "core/Disconnect.h"
#include "core/Update.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/links/ParamDataToText.h"
#include "datamodel/controls/ControlCapture.h"

namespace Tovik::DataModel::Controls {

// A parameter as display text (PARAM_TEXT, tooltips): the text value is kept up to date with
// the parameter's value and description and with the converter's settings.
class IParamTextViewer : public virtual Core::TIConstValue<const char*>,
                         public virtual Core::IDisconnect {
public:
    virtual IConstCaptureParam* GetParam() const = 0;
};

// A parameter edited as text: the typed text is the value that goes to the parameter.
class IParamTextControl : public virtual IParamTextViewer,
                          public virtual TICaptureValue<const char*> {
public:
    virtual ICaptureParam* GetWritableParam() const = 0;
};

// The text viewer. Its converter shows the parameter's own text ("{as_string}") until its
// creator configures another template; boolean, integer and two-state parameters connected at
// construction get numbers without decimals. A viewer that loses its parameter keeps its last
// text.
//
// Ownership: borrows the parameter, which must outlive the connection (disconnect first); owns
// the converter and the text. Threads: no lock; the parameter must notify on the viewer's thread
// (the GUI thread). Not for the audio thread.
class CBaseParamTextViewer : public virtual IParamTextViewer, public virtual Core::IUpdate {
public:
    explicit CBaseParamTextViewer(IConstCaptureParam* param = nullptr);
    ~CBaseParamTextViewer() override;

    CBaseParamTextViewer(const CBaseParamTextViewer&) = delete;
    CBaseParamTextViewer& operator=(const CBaseParamTextViewer&) = delete;

    // Moves the listeners and rebuilds the text (null: the text stays).
    virtual void Connect(IConstCaptureParam* param);
    void Disconnect() override { Connect(nullptr); }

    // Rebuilds the text and notifies when it differs. Always true.
    bool Update() override;

    // Never null.
    const char* GetValue() const override { return m_text; }
    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChanged; }
    IConstCaptureParam* GetParam() const override { return m_param; }

    // The text template and number formatting, configured by the widget's creator; every change
    // rebuilds the text.
    Objects::CParamDataToText& GetConverter() { return m_converter; }

protected:
    void OnChanged() { Update(); }

    Objects::CParamDataToText m_converter{"%.1f", false, "{as_string}"};
    Core::CCharString m_text;
    IConstCaptureParam* m_param = nullptr;
    mutable Core::CEventProvider m_valueChanged;
    // The gesture a control drives; a plain viewer never changes it.
    CControlCapture m_capture;

private:
    Core::TCommand<CBaseParamTextViewer> m_updateListener{this, &CBaseParamTextViewer::OnChanged};
    Core::TCommand<CBaseParamTextViewer> m_infoListener{this, &CBaseParamTextViewer::OnChanged};
};

// The viewer of text widgets, connectable by reference.
class CParamTextViewer : public CBaseParamTextViewer,
                         public virtual Core::TIConnect<IConstCaptureParam> {
public:
    explicit CParamTextViewer(IConstCaptureParam* param = nullptr)
        : CBaseParamTextViewer(param) {}

    void Connect(IConstCaptureParam* param) override { CBaseParamTextViewer::Connect(param); }
};

// The text control: typed text is parsed by the parameter's converter, limited to its range and
// set; the text then shows what the parameter took (its old text when the typed one did not
// parse). Editing is bracketed by the control's gesture, which begins before the parameter's and
// ends after it. Connected through the read-only view alone, it only shows.
class CParamTextControl : public CBaseParamTextViewer,
                          public virtual IParamTextControl,
                          public virtual Core::TIConnect<ICaptureParam> {
public:
    explicit CParamTextControl(ICaptureParam* param = nullptr)
        : CBaseParamTextViewer(param)
        , m_writableParam(param) {}

    void Connect(ICaptureParam* param) override {
        m_writableParam = param;
        CBaseParamTextViewer::Connect(param);
    }
    void Connect(IConstCaptureParam* param) override {
        m_writableParam = nullptr;
        CBaseParamTextViewer::Connect(param);
    }
    void Disconnect() override { Connect(static_cast<ICaptureParam*>(nullptr)); }

    // Notifies the typed text, then the parameter's text when it differs.
    void SetValue(const char* text) override;

    void BeginCapture() override { m_capture.Begin(m_writableParam); }
    void EndCapture() override { m_capture.End(m_writableParam); }
    bool IsCapturing() const override { return m_capture.IsCapturing(); }
    Core::IEventProvider& GetBeginCaptureEvent() const override {
        return m_capture.GetBeginEvent();
    }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_capture.GetEndEvent(); }

    ICaptureParam* GetWritableParam() const override { return m_writableParam; }

private:
    ICaptureParam* m_writableParam;
};

} // namespace Tovik::DataModel::Controls
