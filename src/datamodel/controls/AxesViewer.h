#pragma once

#include "core/Connect.h"
#include "core/Disconnect.h"
#include "core/Update.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/controls/AxesViewerEvents.h"
#include "datamodel/controls/ParamViewerConfig.h"

namespace Tovik::DataModel::Controls {

// What the curve and surface viewers share: the viewed object (TObject, a read-only capture
// object whose description has GetXAxis, GetYAxis and, for three axes, GetZAxis), one
// configuration per axis connected to the object's axis descriptions, and the relayed events.
// TInterface is the viewer's interface, whose event and capture operations this implements.
//
// Ownership: borrows the object, which must outlive the connection (disconnect first); owns its
// configurations and listener commands. Threads: no lock; the object must notify on the viewer's
// thread (the GUI thread).
template <class TInterface, class TObject, int AxesCount>
class TAxesViewer : public virtual TInterface,
                    public virtual Core::IUpdate,
                    public virtual Core::TIConnect<TObject>,
                    public virtual Core::IDisconnect {
public:
    TAxesViewer(const TAxesViewer&) = delete;
    TAxesViewer& operator=(const TAxesViewer&) = delete;

    // Moves the object's listeners and reconnects every axis (each update notifies
    // display-changed and changed). Null: the axes forget their descriptions, silently.
    void Connect(TObject* object) override {
        if (m_object)
            m_events.DetachObject(*m_object, *m_object);
        m_object = object;
        if (!m_object) {
            for (CParamViewerConfig& axis : m_axes)
                axis.Disconnect();
            return;
        }
        m_events.AttachObject(*m_object, *m_object);
        for (int i = 0; i < AxesCount; ++i)
            m_axes[i].Connect(&GetAxisInfo(i));
        if (m_notifyAfterConnect)
            m_events.NotifyChanged();
    }
    void Disconnect() override { Connect(nullptr); }
    // Notifies the changed event; the object's value changes run it.
    bool Update() override {
        m_events.NotifyChanged();
        return true;
    }

    Core::IEventProvider& GetBeginCaptureEvent() const override {
        return m_events.GetBeginCaptureEvent();
    }
    Core::IEventProvider& GetEndCaptureEvent() const override {
        return m_events.GetEndCaptureEvent();
    }
    // The object's gesture; false without an object.
    bool IsCapturing() const override { return m_object && m_object->IsCapturing(); }

    void ResetPositionsCounts() override {
        for (CParamViewerConfig& axis : m_axes)
            axis.ResetPositionsCount();
    }
    Core::IEventProvider& GetChangedEvent() override { return m_events.GetChangedEvent(); }
    Core::IEventProvider& GetDisplayChangedEvent() override {
        return m_events.GetDisplayChangedEvent();
    }
    Core::IEventProvider& GetZoomChangedEvent() override { return m_events.GetZoomChangedEvent(); }

protected:
    // notifyAfterConnect: one more changed notification after a connection's axis updates.
    explicit TAxesViewer(bool notifyAfterConnect)
        : m_events(*this)
        , m_notifyAfterConnect(notifyAfterConnect) {
        for (CParamViewerConfig& axis : m_axes)
            m_events.WatchAxis(axis);
    }
    // Derived classes connect in their constructors and disconnect in their destructors, while
    // the whole viewer exists.
    ~TAxesViewer() override = default;

    TObject* m_object = nullptr;
    CParamViewerConfig m_axes[AxesCount];
    CAxesViewerEvents m_events;

private:
    const Objects::IConstParamInfo& GetAxisInfo(int index) const {
        const auto& info = m_object->GetInfo();
        if constexpr (AxesCount > 2) {
            if (index == 2)
                return info.GetZAxis();
        }
        return index == 0 ? info.GetXAxis() : info.GetYAxis();
    }

    bool m_notifyAfterConnect;
};

} // namespace Tovik::DataModel::Controls
