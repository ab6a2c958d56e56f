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
    // Lets go of the source at once, for good: the proxy may outlive it (a skin torn down while
    // its code runs keeps its objects until that run has returned). Afterwards nothing of the
    // source or its timer provider is reached, the proxy's writes go nowhere, its copy stays as
    // it was and its description is not to be read.
    virtual void DisconnectSource() = 0;
    virtual ~IProxyValueUpdate() = default;
};

} // namespace Tovik::DataModel
