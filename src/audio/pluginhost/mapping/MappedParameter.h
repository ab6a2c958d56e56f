#pragma once

#include "audio/pluginhost/mapping/ParameterListener.h"

#include <atomic>

namespace Tovik::Audio::PluginHost {

// Makes a mapping control follow the gestures performed on its hosted parameter: between the
// hosted parameter's begin and end of capture the control moves to the hosted position, mapped
// from the record's span [min, max] onto the control's whole range; value changes outside a
// gesture (automation, program changes) leave the control alone. The control's gesture frames the
// hosted one. Nothing here moves the hosted parameter.
//
// Threads: see CParameterListener; everything but the three event operations and RecordUnposted
// runs on the invoker's thread. Events on a thread that must not wait are only counted (atomics,
// no lock, no allocation); DeliverRecorded, called by the owner's timer on the invoker's thread,
// hands them to the control. Merged events, counted or posted, are reconciled with the hosted
// parameter's gesture state: a gesture that began and ended between two deliveries still reaches
// the control whole, and one that ended and began again stays open as one.
class CMappedParameter : public CParameterListener {
public:
    // Joins a gesture that is under way on the hosted parameter.
    CMappedParameter(System::IThreadInvoker* invoker, DataModel::ICaptureParam* hosted,
                     DataModel::ICaptureParam* control, double min, double max);

    // Also ends the control's gesture when one is open.
    void Disconnect() override;
    void OnBeginCapture() override;
    void OnValueChanged() override;
    void OnEndCapture() override;

    void DeliverRecorded();

    // The control's position for the hosted position within the span [min, max], limited to 0..1;
    // an empty or unordered span gives min.
    static double MapPosition(double hostedPosition, double min, double max);
    // A parameter's position through its own mapper (the value itself without one), and back.
    static double PositionOf(const DataModel::ICaptureParam& parameter);
    static double ValueAt(const DataModel::ICaptureParam& parameter, double position);

    DataModel::ICaptureParam* GetControl() const { return m_control; }

protected:
    void OnEvents(const SEvents& events) override;
    void RecordUnposted(EEvent event) override;

private:
    DataModel::ICaptureParam* m_control;
    bool m_capturing = false;
    double m_min;
    double m_max;
    std::atomic<int> m_unpostedBegins{0};
    std::atomic<int> m_unpostedEnds{0};
    std::atomic<bool> m_unpostedChange{false};
};

} // namespace Tovik::Audio::PluginHost
