#pragma once

#include "core/Command.h"
#include "core/Enable.h"
#include "core/EventProvider.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/links/LinkInterfaces.h"
#include "datamodel/info/ParamValueCurves.h"

namespace Tovik::DataModel::Objects {

// Two parameters tied in both directions ("PARAM_CONNECTION"): moving either moves the other.
// From the first to the second, the value goes through the mapping of MapLinkedParamValue (the
// response curve's function, normalised positions, reverse); from the second to the first
// through its exact inverse (the curve's inverse, the reverse undone over the second's range),
// so a pair stays consistent whichever side moves. In diff mode the other parameter moves by the
// mapped change instead, limited to its range (or to positions 0..1). With the constraint on, a
// parameter that cannot take the value it is given pushes the value it took back into the
// other one. Each parameter's gestures are forwarded to the other; a gesture is ended only by
// the side that began it.
//
// The connection listens to the parameters only while it is enabled; the echo of its own writes
// is recognised by a transfer depth. Enabling synchronises the second parameter to the first
// (normal mode). Settings and pauses act only on an enabled connection: a disabled or paused one
// never writes.
//
// Ownership: owns its listeners and events, never the parameters; its owner disconnects or
// destroys it before them. Threads: one thread, no lock. Not for the audio thread.
class CCaptureParamConnection : public virtual Core::IEnable,
                                public virtual IReverse,
                                public virtual IDisconnectAndPause {
public:
    // Note the order: the first argument is the second parameter. Disabled at construction.
    explicit CCaptureParamConnection(ICaptureParam* second = nullptr,
                                     ICaptureParam* first = nullptr);
    ~CCaptureParamConnection() override;

    CCaptureParamConnection(const CCaptureParamConnection&) = delete;
    CCaptureParamConnection& operator=(const CCaptureParamConnection&) = delete;

    // An enabled connection detaches, re-attaches and synchronises.
    void SetFirstParam(ICaptureParam* param);
    void SetSecondParam(ICaptureParam* param);
    // Leaves both parameters; the enabled flag stays.
    void Disconnect() override;

    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override { return m_enabled; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChangedEvent; }
    // While paused nothing is transferred; gestures are still forwarded. Resuming an enabled
    // connection disables and enables it (two notifications), which synchronises it.
    void SetPaused(bool paused) override;

    void SetDiffMode(bool diffMode);
    bool IsDiffMode() const { return m_diffMode; }
    void SetNormalized(bool normalized);
    void SetConstraint(bool constraint) { m_constraint = constraint; }
    void SetResponseCurve(EParamValueCurve curve);

    void SetReverse(bool reverse) override;
    bool IsReversed() const override { return m_reverse; }
    Core::IEventProvider& GetReverseChangedEvent() override { return m_reverseChangedEvent; }

protected:
    virtual void OnFirstBeginCapture();
    virtual void OnFirstValueChanged();
    virtual void OnFirstEndCapture();
    virtual void OnSecondBeginCapture();
    virtual void OnSecondValueChanged();
    virtual void OnSecondEndCapture();

private:
    void Attach();
    void Detach();
    void ReplaceParam(ICaptureParam*& slot, ICaptureParam* param);
    // Moves `to` after `from`; forward runs from the first parameter to the second.
    void Transfer(ICaptureParam* from, ICaptureParam* to, double lastFromValue, bool forward);
    double Map(double value, const ICaptureParam& from, const ICaptureParam& to,
               bool forward) const;

    using CListener = TLinkListener<Core::TCommand<CCaptureParamConnection>>;

    ICaptureParam* m_first = nullptr;
    ICaptureParam* m_second = nullptr;
    CListener m_firstValueCommand{this, &CCaptureParamConnection::OnFirstValueChanged};
    CListener m_firstBeginCommand{this, &CCaptureParamConnection::OnFirstBeginCapture};
    CListener m_firstEndCommand{this, &CCaptureParamConnection::OnFirstEndCapture};
    CListener m_secondValueCommand{this, &CCaptureParamConnection::OnSecondValueChanged};
    CListener m_secondBeginCommand{this, &CCaptureParamConnection::OnSecondBeginCapture};
    CListener m_secondEndCommand{this, &CCaptureParamConnection::OnSecondEndCapture};
    bool m_attached = false;
    bool m_enabled = false;
    const Math::IFunction* m_function;
    const Math::IFunction* m_inverse;
    bool m_reverse = false;
    Core::CEventProvider m_reverseChangedEvent;
    bool m_normalized = false;
    bool m_constraint = false;
    int m_transferDepth = 0;
    bool m_diffMode = false;
    double m_lastFirstValue = 0.0;
    double m_lastSecondValue = 0.0;
    mutable Core::CEventProvider m_enabledChangedEvent;
    bool m_paused = false;
    // The connection began the other parameter's current gesture.
    bool m_firstCaptureForwarded = false;
    bool m_secondCaptureForwarded = false;
};

} // namespace Tovik::DataModel::Objects
