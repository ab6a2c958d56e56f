/*
 * Wraps an object's getter, and its setter where the value can be written, in a new heap object
 * that the model can publish as a parameter. Each factory builds one concrete wrapper from member
 * function pointers and passes it through a shared helper, which stores the caller's description
 * in it and hands the same pointer back. No state is kept between calls, so the factories can be
 * called in any order.
 */
#include "appengine/skin/loader/ValueWrapperFactories.h"

#include "datamodel/wrappers/ModelPropertyWrappers.h"

namespace Tovik::AppEngine {

namespace {

// Keeps the concrete wrapper type, so the description is set through that class and the pointer
// turns into the interface type only when the factory returns it.
template <class TWrapper>
TWrapper* Described(TWrapper* wrapper, const IConstParamInfo& info) {
    wrapper->GetEditableInfo().Set(info);
    return wrapper;
}

} // namespace

DataModel::ICaptureParam* CreateEnabledParam(Core::IEnable& object, const IConstParamInfo& info) {
    return Described(new DataModel::CEnabledPropertyWrapper(&object, &Core::IEnable::IsEnabled,
                                                            &Core::IEnable::SetEnabled,
                                                            &object.GetEnabledChangedEvent()),
                     info);
}

DataModel::ICaptureParam* CreateReverseParam(DataModel::IReverse& object,
                                             const IConstParamInfo& info) {
    return Described(new DataModel::CReversePropertyWrapper(
                         &object, &DataModel::IReverse::IsReversed,
                         &DataModel::IReverse::SetReverse, &object.GetReverseChangedEvent()),
                     info);
}

DataModel::ICaptureParam* CreateRefreshTimeParam(Core::IRefreshTime& object,
                                                 const IConstParamInfo& info) {
    return Described(
        new DataModel::CRefreshTimePropertyWrapper(&object, &Core::IRefreshTime::GetRefreshTime,
                                                   &Core::IRefreshTime::SetRefreshTime),
        info);
}

DataModel::IConstCaptureParam* CreateCountParam(Containers::IConstCount& object,
                                                Core::IEventProvider* changed,
                                                const IConstParamInfo& info) {
    // With no setter bound, the count can be read through the wrapper but not written, which
    // matches the const interface returned.
    return Described(new DataModel::CConstCountPropertyWrapper(
                         &object, &Containers::IConstCount::GetCount, changed),
                     info);
}

// The static type of the first argument selects this overload or the read-only one. The collection
// loader casts its collection to ICount or IConstCount to state which it wants.
DataModel::ICaptureParam* CreateCountParam(Containers::ICount& object,
                                           Core::IEventProvider* changed,
                                           const IConstParamInfo& info) {
    return Described(new DataModel::CCountPropertyWrapper(&object, &Containers::ICount::GetCount,
                                                          &Containers::ICount::SetCount, changed),
                     info);
}

DataModel::IConstCaptureParam* CreateCapturingParam(Core::IConstCapture& object,
                                                    Core::IEventProvider* changed,
                                                    const IConstParamInfo& info) {
    return Described(new DataModel::CCapturingPropertyWrapper(
                         &object, &Core::IConstCapture::IsCapturing, changed),
                     info);
}

} // namespace Tovik::AppEngine
