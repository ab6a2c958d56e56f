#pragma once

#include "datamodel/capture/MTCaptureObject.h"

namespace Tovik::DataModel::Objects {

// The thread-safe string capture object: a text described by a CStringInfo, starting at the
// description's default (""). Equal texts (by characters) change nothing. Threads and snapshots
// as TMTCaptureObject: other threads read it with GetValueCopy.
class CMTCaptureString : public virtual TMTCaptureObject<IConstStringInfo, CStringInfo> {
public:
    // The lock is borrowed and outlives the object; null leaves the writers unserialised.
    explicit CMTCaptureString(Core::ILock* lock = nullptr)
        : TCaptureObject(lock)
        , TMTCaptureObject(lock) {}

    // Stores a copy and notifies on a change; the store step of SetValue.
    virtual void SetHeldValue(const char* text) { m_value.SetValue(text); }

protected:
    void StoreValue(const char* text) override {
        if (m_value.IsEqual(text))
            return;
        SetHeldValue(text);
    }
};

} // namespace Tovik::DataModel::Objects
