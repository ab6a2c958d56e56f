#pragma once

namespace Tovik::DataModel {

// The refresh side of the cross-thread and timer-refreshed proxies: the owner side announces
// changes, and UpdateValue brings the proxy's copies up to date and delivers the pending
// notifications on the calling thread (the proxy's client thread).
class IProxyValueUpdate {
public:
    virtual void UpdateValue() = 0;
    // While off, UpdateValue changes nothing and notifies nobody; what was announced meanwhile
    // stays pending for the first update after switching on again.
    virtual void SetUpdateEnabled(bool enabled) = 0;
    virtual ~IProxyValueUpdate() = default;
};

} // namespace Tovik::DataModel
