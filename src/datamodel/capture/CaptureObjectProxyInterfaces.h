#pragma once

#include "core/RefreshTime.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/ProxyValueUpdate.h"

namespace Tovik::DataModel {

// A capture object seen on a thread other than its owner's, with the refresh operations of its
// proxy. TIConstObject is the read-only capture-object interface of the kind
// (TIConstCaptureObject<T, TInfo>), TIObject the writable one.
template <class TIConstObject>
class TIConstCaptureObjectProxy : public virtual TIConstObject, public virtual IProxyValueUpdate {};

template <class TIConstObject, class TIObject>
class TICaptureObjectProxy : public virtual TIConstCaptureObjectProxy<TIConstObject>,
                             public virtual TIObject {};

// The proxies refreshed by a timer of the showing thread, with their period.
template <class TIConstObject>
class TIConstCaptureObjectTimerProxy : public virtual TIConstCaptureObjectProxy<TIConstObject>,
                                       public virtual Core::IRefreshTime {};

template <class TIConstObject, class TIObject>
class TICaptureObjectTimerProxy : public virtual TIConstCaptureObjectTimerProxy<TIConstObject>,
                                  public virtual TICaptureObjectProxy<TIConstObject, TIObject> {};

// The proxy interfaces of the five kinds.
using IConstCaptureParamProxy = TIConstCaptureObjectProxy<IConstCaptureParam>;
using ICaptureParamProxy = TICaptureObjectProxy<IConstCaptureParam, ICaptureParam>;
using IConstCaptureStringProxy = TIConstCaptureObjectProxy<IConstCaptureString>;
using ICaptureStringProxy = TICaptureObjectProxy<IConstCaptureString, ICaptureString>;
using IConstCaptureCurveProxy = TIConstCaptureObjectProxy<IConstCaptureCurve>;
using ICaptureCurveProxy = TICaptureObjectProxy<IConstCaptureCurve, ICaptureCurve>;
using IConstCaptureSurfaceProxy = TIConstCaptureObjectProxy<IConstCaptureSurface>;
using ICaptureSurfaceProxy = TICaptureObjectProxy<IConstCaptureSurface, ICaptureSurface>;
using IConstCaptureCustomPropertyProxy = TIConstCaptureObjectProxy<IConstCaptureCustomProperty>;
using ICaptureCustomPropertyProxy =
    TICaptureObjectProxy<IConstCaptureCustomProperty, ICaptureCustomProperty>;

} // namespace Tovik::DataModel
