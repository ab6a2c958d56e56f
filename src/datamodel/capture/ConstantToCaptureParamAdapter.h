#pragma once

#include "core/EventProvider.h"
#include "core/Ownership.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/ParamInfo.h"

namespace Tovik::Math {
class IConstant;
} // namespace Tovik::Math

namespace Tovik::DataModel::Objects {

// Presents a constant (a plain number, or a number a formula computes from other model objects)
// as a read-only parameter, so that widgets, links and scripts that read parameters read it too.
// GetValue asks the constant at every call; nothing is cached. The adapter itself never notifies
// and never captures: a derived class that recomputes its constant fires the events.
//
// Ownership: the description is the adapter's, configured in place by its owner (name, range,
// unit, converters); the constant is held owned or borrowed as the constructor's flag says.
// Threads: one at a time; not synchronised.
class CConstantToCaptureParamAdapter
    : public virtual TIConstCaptureObject<double, IConstParamInfo> {
public:
    // Null holds an owned constant of 0.
    explicit CConstantToCaptureParamAdapter(const Math::IConstant* constant = nullptr,
                                            bool owned = true);
    ~CConstantToCaptureParamAdapter() override;

    CConstantToCaptureParamAdapter(const CConstantToCaptureParamAdapter&) = delete;
    CConstantToCaptureParamAdapter& operator=(const CConstantToCaptureParamAdapter&) = delete;

    double GetValue() const override;
    const IConstParamInfo& GetInfo() const override { return m_info; }
    const IConstParamInfo& GetInfo() override { return m_info; }
    char* GetValueAsText() const override;

    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }
    bool IsCapturing() const override { return m_capturing; }

    // A real parameter with the range 0 to 0 until the owner configures it.
    CParamInfo m_info;

protected:
    // For the derived classes that recompute their constant or follow other objects' gestures.
    void NotifyValueChanged() { m_valueChangedEvent.Notify(); }
    void NotifyBeginCapture() { m_beginCaptureEvent.Notify(); }
    void NotifyEndCapture() { m_endCaptureEvent.Notify(); }

    Core::TOwnershipWithClone<const Math::IConstant> m_constant;
    bool m_capturing = false;
    mutable Core::CEventProvider m_valueChangedEvent;
    mutable Core::CEventProvider m_beginCaptureEvent;
    mutable Core::CEventProvider m_endCaptureEvent;
};

} // namespace Tovik::DataModel::Objects
