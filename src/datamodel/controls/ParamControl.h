#pragma once

#include "core/Enable.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/controls/ParamViewer.h"

namespace Tovik::DataModel::Controls {

// What an editing widget (knob, slider, pad, check box, drop-down list) does to its parameter:
// set it from a position, reset it, bracket a drag with a gesture, be disabled, and switch a
// fine mode that multiplies the discrete positions. Widgets step by 1 / (visible positions - 1)
// when the visible count is positive, else by their own step divided by the fine ratio while
// fine mode is on; page keys move by the page step factor times that step.
class IParamControl : public virtual IParamViewer,
                      public virtual Core::ICapture,
                      public virtual Core::IEnable {
public:
    virtual void SetPosition(double position) = 0;
    virtual void ResetToDefault() = 0;
    // The parameter's gesture, writable.
    virtual Core::ICapture& GetParamCaptureControl() = 0;
    virtual void SetFineMode(bool fineMode) = 0;
    virtual bool IsFineMode() const = 0;
    // Never below 1.
    virtual void SetFineRatio(int ratio) = 0;
    virtual int GetFineRatio() const = 0;
    virtual ICaptureParam* GetWritableParam() const = 0;
    virtual double GetPageStepFactor() const = 0;
};

// The control: a viewer on the controlled parameter that also writes it. Its own gesture
// (ICapture) begins before the parameter's and ends after it.
//
// Ownership, threads: as CBaseParamViewer. A disabled control ignores SetPosition and
// ResetToDefault but still captures.
class CParamControl : public CBaseParamViewer,
                      public virtual IParamControl,
                      public virtual Core::TIConnect<ICaptureParam> {
public:
    explicit CParamControl(ICaptureParam* param = nullptr);

    void Connect(ICaptureParam* param) override;
    void Disconnect() override;

    void BeginCapture() override { m_capture.Begin(m_writableParam); }
    void EndCapture() override { m_capture.End(m_writableParam); }

    // Limited to 0..1; a NaN position changes nothing.
    void SetPosition(double position) override;
    void ResetToDefault() override;
    Core::ICapture& GetParamCaptureControl() override { return m_paramCapture; }
    // Turning on multiplies the discrete positions by the fine ratio (and stays off when the
    // parameter cannot have that many); turning off divides them back and notifies the change.
    // Continuous positions only keep the flag.
    void SetFineMode(bool fineMode) override;
    bool IsFineMode() const override { return m_fineMode; }
    void SetFineRatio(int ratio) override;
    int GetFineRatio() const override { return m_fineRatio; }
    ICaptureParam* GetWritableParam() const override { return m_writableParam; }
    double GetPageStepFactor() const override { return m_pageStepFactor; }

    bool IsEnabled() const override { return m_enable.IsEnabled(); }
    Core::IEventProvider& GetEnabledChangedEvent() const override {
        return m_enable.GetEnabledChangedEvent();
    }
    void SetEnabled(bool enabled) override { m_enable.SetEnabled(enabled); }

private:
    Core::CEnable m_enable{true};
    ICaptureParam* m_writableParam = nullptr;
    double m_pageStepFactor = 5.0;
    int m_fineRatio = 10;
    bool m_fineMode = false;
};

} // namespace Tovik::DataModel::Controls
