#pragma once

#include "core/Connect.h"
#include "core/Update.h"
#include "datamodel/capture/Capture.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/controls/ControlCapture.h"
#include "datamodel/controls/ParamViewerConfig.h"

namespace Tovik::DataModel::Controls {

// The model side of a widget that shows a parameter as a position: the position follows the
// parameter's value and the configuration, and the parameter's own gesture is mirrored.
class IParamViewer : public virtual Core::IConstCapture, public virtual IParamViewerConfig {
public:
    virtual IConstCaptureParam* GetParam() const = 0;
    // The cached position, clipped to 0..1.
    virtual double GetPosition() const = 0;
    // Whether the parameter is in a gesture, whoever started it.
    virtual Core::IConstCapture& GetParamCapture() const = 0;
    // The value lies outside the description's range (a NaN value counts as outside).
    virtual bool IsValueOutOfRange() const = 0;
    // The zoom window shows the value.
    virtual bool IsValueInView() const = 0;
    virtual Core::IEventProvider& GetPositionChangedEvent() = 0;
};

// The viewer: a configuration connected to the viewed parameter's description, with the cached
// position. Its own gesture state (IConstCapture) is driven only by a control; a plain viewer
// never changes it.
//
// Ownership: borrows the parameter, which must outlive the connection (disconnect first; the
// viewer does not watch for its destruction). Threads: no lock; the parameter must notify on the
// viewer's thread (the GUI thread). Not for the audio thread.
class CBaseParamViewer : public CParamViewerConfig,
                         public virtual IParamViewer,
                         public virtual Core::IUpdate,
                         public virtual Core::IDisconnect {
public:
    explicit CBaseParamViewer(IConstCaptureParam* param = nullptr);
    ~CBaseParamViewer() override;

    // Moves the listeners to the new parameter (null: the configuration forgets its description;
    // the cached position and the mirrored gesture stay as they were).
    void Connect(IConstCaptureParam* param);
    void Disconnect() override { Connect(nullptr); }

    // Recomputes the position; notifies only a real change (a NaN never replaces it).
    virtual void UpdatePosition();
    bool Update() override;

    IConstCaptureParam* GetParam() const override { return m_param; }
    double GetPosition() const override { return m_position; }
    Core::IConstCapture& GetParamCapture() const override { return m_paramCapture; }
    bool IsValueOutOfRange() const override;
    bool IsValueInView() const override;
    Core::IEventProvider& GetPositionChangedEvent() override { return m_positionChanged; }

    Core::IEventProvider& GetBeginCaptureEvent() const override {
        return m_capture.GetBeginEvent();
    }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_capture.GetEndEvent(); }
    bool IsCapturing() const override { return m_capture.IsCapturing(); }

protected:
    void OnValueChanged() { Update(); }

    double m_position = 0.0;
    CControlCapture m_capture;
    mutable Core::CCapture m_paramCapture;
    IConstCaptureParam* m_param = nullptr;
    Core::CEventProvider m_positionChanged;

private:
    Core::TCommand<CBaseParamViewer> m_valueListener;
    Core::TCommand<Core::CCapture> m_paramBeginListener;
    Core::TCommand<Core::CCapture> m_paramEndListener;
    Core::TCommand<CBaseParamViewer> m_configListener;
};

// The viewer of meters and other display widgets, connectable by reference.
class CParamViewer : public CBaseParamViewer, public virtual Core::TIConnect<IConstCaptureParam> {
public:
    explicit CParamViewer(IConstCaptureParam* param = nullptr)
        : CBaseParamViewer(param) {}

    void Connect(IConstCaptureParam* param) override { CBaseParamViewer::Connect(param); }
};

} // namespace Tovik::DataModel::Controls
