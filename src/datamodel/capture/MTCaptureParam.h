#pragma once

#include "core/MTEventProvider.h"
#include "datamodel/capture/CaptureObject.h"

namespace Tovik::DataModel::Objects {

// The thread-safe parameter capture object: a double described by a CParamInfo, always limited
// to the description's range by SetValue (only ForceValue stores a value outside it). The
// plug-in core keeps the DSP's parameters as these.
//
// Threads: any thread may read the value (an atomic) and the gesture flag, and add or remove
// listeners (the value and gesture events are CMTEventProviders). Writers are serialised by the
// lock given to the constructor; without one, one thread writes at a time. Listeners run on the
// writing thread with the lock and the event's critical section held. SetValue neither allocates
// nor waits for a thread that changes the listener list, so an audio thread that owns the
// parameter (and no other thread writes it) may set it.
class CMTCaptureParam
    : public TCaptureObject<IConstParamInfo, CParamInfo, System::CMTEventProvider> {
public:
    // An unconfigured real parameter (range 0 to 0) holding 0; the creator configures m_info and
    // sets the value. The lock is borrowed and outlives the parameter.
    explicit CMTCaptureParam(Core::ILock* lock = nullptr)
        : TCaptureObject(lock) {}

    // A parameter over a copy of a description, starting at the description's default (limited
    // to its range).
    explicit CMTCaptureParam(const CParamInfo& info, Core::ILock* lock = nullptr)
        : TCaptureObject(lock) {
        m_info = info;
        m_value.SetValue(ClipParamValue(m_info.GetDefault(), m_info));
    }

protected:
    void StoreValue(double value) override { m_value.SetValue(ClipParamValue(value, m_info)); }
};

} // namespace Tovik::DataModel::Objects
