/*
 * Builds small adapter objects that let a skin model read, and mostly also write, single members
 * of plug-in objects. The overloads and functions below pick the getter, the setter if there is
 * one, and the change event for the requested row, then pass them with the borrowed owner and the
 * description to the AppEngine wrapper factories. Two local templates carry the shared parts: one
 * binds the pause flag of a timer proxy, the other fetches an owner's event and tolerates a null
 * owner. Nothing is kept between calls. The instantiations at the end emit the wrapper code that
 * the header declares extern.
 */
#include "audio/plugingui/export/ExportValueWrappers.h"

#include "appengine/skinui/publish/PropertyPublisher.h"

namespace Tovik::Audio::Plugin {

using DataModel::ICaptureParam;
using DataModel::IConstCaptureParam;
using DataModel::Objects::IConstParamInfo;

namespace {

// Serves six proxy types that offer the same two pause methods, so the binding is written once and
// TProxy is deduced from the pointer. No event is passed, which leaves the wrapper on its own
// notification: a pause made directly on the proxy is noticed only by polling.
template <class TProxy>
ICaptureParam* NewProxyPauseValue(TProxy* proxy, const IConstParamInfo& info) {
    return AppEngine::NewCaptureValueWrapper<bool>(proxy, info, &TProxy::IsPaused,
                                                   &TProxy::SetPaused);
}

// The owner's event of a row, null without an owner.
template <class TOwner, class TEventGetter>
Core::IEventProvider* EventOf(TOwner* owner, TEventGetter getter) {
    // The getter is called right here, while the wrapper is being made, so a null owner has to be
    // caught before the member call. The null result means the same as passing no event.
    if (!owner)
        return nullptr;
    // Some event getters return a pointer, which may itself be null, and others a reference whose
    // address is taken. The test must be if constexpr: the branch not chosen is discarded for that
    // getter type, whereas taking the address of a returned pointer would not compile. The call
    // inside decltype is never executed.
    if constexpr (std::is_pointer_v<decltype((owner->*getter)())>)
        return (owner->*getter)();
    else
        return &(owner->*getter)();
}

} // namespace

// The public overloads are plain functions, so callers choose by the static type of the proxy and
// the template stays private to this source.
ICaptureParam* NewPauseValue(DataModel::CConstCaptureStringTimerProxy* proxy,
                             const IConstParamInfo& info) {
    return NewProxyPauseValue(proxy, info);
}

ICaptureParam* NewPauseValue(DataModel::CConstCaptureCurveTimerProxy* proxy,
                             const IConstParamInfo& info) {
    return NewProxyPauseValue(proxy, info);
}

ICaptureParam* NewPauseValue(DataModel::CConstCaptureSurfaceTimerProxy* proxy,
                             const IConstParamInfo& info) {
    return NewProxyPauseValue(proxy, info);
}

ICaptureParam* NewPauseValue(DataModel::CConstCaptureCustomPropertyTimerProxy* proxy,
                             const IConstParamInfo& info) {
    return NewProxyPauseValue(proxy, info);
}

ICaptureParam* NewPauseValue(DataModel::Objects::CCaptureParamTimerProxy* proxy,
                             const IConstParamInfo& info) {
    return NewProxyPauseValue(proxy, info);
}

// The pause flag is writable even for the read-only parameter proxy, because it belongs to the
// proxy and not to the value it shows.
ICaptureParam* NewPauseValue(DataModel::Objects::CConstCaptureParamTimerProxy* proxy,
                             const IConstParamInfo& info) {
    return NewProxyPauseValue(proxy, info);
}

IConstCaptureParam* NewValueView(Core::TIConstValue<int>* value, const IConstParamInfo& info) {
    using TValue = Core::TIConstValue<int>;
    // The value getter is only named here, while EventOf runs at once. The wrapper therefore gets
    // the event the value has at this moment.
    return AppEngine::NewConstCaptureValueWrapper<int>(
        value, info, &TValue::GetValue, EventOf(value, &TValue::GetValueChangedEvent));
}

IConstCaptureParam* NewValueView(Core::TIConstValue<double>* value, const IConstParamInfo& info) {
    using TValue = Core::TIConstValue<double>;
    return AppEngine::NewConstCaptureValueWrapper<double>(
        value, info, &TValue::GetValue, EventOf(value, &TValue::GetValueChangedEvent));
}

ICaptureParam* NewWritableValue(Core::TIValue<int>* value, const IConstParamInfo& info) {
    using TValue = Core::TIValue<int>;
    return AppEngine::NewCaptureValueWrapper<int>(value, info, &TValue::GetValue, &TValue::SetValue,
                                                  EventOf(value, &TValue::GetValueChangedEvent));
}

IConstCaptureParam* NewCpuMeterValue(ICpuMeter* meter, ECpuMeterValue row,
                                     const IConstParamInfo& info) {
    // Both getters need the same signature for the conditional to compile. Whatever is not load
    // reads the maximum.
    return AppEngine::NewConstCaptureValueWrapper<double>(
        meter, info,
        row == ECpuMeterValue::load ? &ICpuMeter::GetCPULoad : &ICpuMeter::GetMaxCPULoad);
}

// All switches of the engine are bool, so a table of member pointers can replace a switch
// statement, with a single factory call for every row.
ICaptureParam* NewAudioEngineValue(IAudioEngineControl* engine, EAudioEngineSwitch row,
                                   const IConstParamInfo& info) {
    using E = IAudioEngineControl;
    struct Row {
        bool (E::*getter)() const;
        void (E::*setter)(bool);
    };
    // The order must match EAudioEngineSwitch, since the enumerator's number is the index:
    // midiClockSync is 2 and selects IsMIDIClockSync with SetMIDIClockSync. A new enumerator needs
    // its entry at the same place.
    static constexpr Row rows[] = {
        {&E::IsRunning, &E::SetRunning},
        {&E::IsMTCSync, &E::SetMTCSync},
        {&E::IsMIDIClockSync, &E::SetMIDIClockSync},
        {&E::IsMTCOutput, &E::SetMTCOutput},
        {&E::IsMIDIClockOutput, &E::SetMIDIClockOutput},
    };
    // There is no range check, so row must be one of the declared enumerators.
    const Row& selected = rows[static_cast<int>(row)];
    // Every row but running gets the sync event, so one notification reaches the wrappers of all
    // four sync and output switches, including those whose value did not change.
    Core::IEventProvider* changed =
        EventOf(engine, row == EAudioEngineSwitch::running ? &E::GetRunningChangedEvent
                                                           : &E::GetSyncChangedEvent);
    return AppEngine::NewCaptureValueWrapper<bool>(engine, info, selected.getter, selected.setter,
                                                   changed);
}

// The rows differ in value type (bool, 64-bit integer, double, int), and the type is a template
// argument of the factory. That is why each row has its own call here instead of a table entry.
ICaptureParam* NewTransportValue(ITransportControl* transport, ETransportValue row,
                                 const IConstParamInfo& info) {
    using T = ITransportControl;
    switch (row) {
    case ETransportValue::playing:
        return AppEngine::NewCaptureValueWrapper<bool>(
            transport, info, &T::IsPlaying, &T::SetPlaying,
            EventOf(transport, &T::GetPlayingChangedEvent));
    case ETransportValue::recording:
        return AppEngine::NewCaptureValueWrapper<bool>(
            transport, info, &T::IsRecording, &T::SetRecording,
            EventOf(transport, &T::GetRecordingChangedEvent));
    case ETransportValue::recordOnPlay:
        return AppEngine::NewCaptureValueWrapper<bool>(
            transport, info, &T::IsRecordOnPlay, &T::SetRecordOnPlay,
            EventOf(transport, &T::GetRecordOnPlayChangedEvent));
    // The model parameter is a double, which holds integers exactly only up to 2^53
    // (9007199254740992). Larger positions are rounded when read through the wrapper.
    case ETransportValue::position:
        return AppEngine::NewCaptureValueWrapper<std::int64_t>(transport, info, &T::GetPosition,
                                                               &T::SetPosition);
    case ETransportValue::bpm:
        return AppEngine::NewCaptureValueWrapper<double>(
            transport, info, &T::GetBPM, &T::SetBPM, EventOf(transport, &T::GetBPMChangedEvent));
    // Both parts of the time signature are bound to the same event, so a change to one also makes
    // listeners of the other read again.
    case ETransportValue::timeSigTop:
        return AppEngine::NewCaptureValueWrapper<int>(
            transport, info, &T::GetTimeSigTop, &T::SetTimeSigTop,
            EventOf(transport, &T::GetTimeSigChangedEvent));
    case ETransportValue::timeSigBottom:
        return AppEngine::NewCaptureValueWrapper<int>(
            transport, info, &T::GetTimeSigBottom, &T::SetTimeSigBottom,
            EventOf(transport, &T::GetTimeSigChangedEvent));
    }
    // Reached only when row holds a number that is no enumerator; the caller then gets null and no
    // wrapper is created.
    return nullptr;
}

ICaptureParam* NewMIDICCSettingValue(IMIDICCSetting* setting, EMIDICCSettingValue row,
                                     const IConstParamInfo& info) {
    using S = IMIDICCSetting;
    // Fetched once before the switch because all rows share it; a null setting yields a null
    // event.
    Core::IEventProvider* changed = EventOf(setting, &S::GetChangedEvent);
    switch (row) {
    case EMIDICCSettingValue::channel:
        return AppEngine::NewCaptureValueWrapper<int>(setting, info, &S::GetChannel, &S::SetChannel,
                                                      changed);
    case EMIDICCSettingValue::number:
        return AppEngine::NewCaptureValueWrapper<int>(setting, info, &S::GetNumber, &S::SetNumber,
                                                      changed);
    // The limits are doubles while channel and number are ints, so these rows use another wrapper
    // instantiation.
    case EMIDICCSettingValue::min:
        return AppEngine::NewCaptureValueWrapper<double>(setting, info, &S::GetMin, &S::SetMin,
                                                         changed);
    case EMIDICCSettingValue::max:
        return AppEngine::NewCaptureValueWrapper<double>(setting, info, &S::GetMax, &S::SetMax,
                                                         changed);
    case EMIDICCSettingValue::midiEnabled:
        return AppEngine::NewCaptureValueWrapper<bool>(setting, info, &S::IsMIDIEnabled,
                                                       &S::SetMIDIEnabled, changed);
    }
    // As for the transport, null is the answer to a row outside the enumeration.
    return nullptr;
}

// Both rows are read-only ints on one event, so choosing the getter is enough. Any row other than
// channel reads the number.
IConstCaptureParam* NewMIDICCMessageValue(IConstMIDICCMessage* message, EMIDICCMessageValue row,
                                          const IConstParamInfo& info) {
    using M = IConstMIDICCMessage;
    return AppEngine::NewConstCaptureValueWrapper<int>(
        message, info, row == EMIDICCMessageValue::channel ? &M::GetChannel : &M::GetNumber,
        EventOf(message, &M::GetChangedEvent));
}

} // namespace Tovik::Audio::Plugin

namespace Tovik::DataModel {

// Each explicit instantiation pairs with an extern template declaration in the header, which keeps
// other sources from instantiating the class implicitly. Dropping a line here while its extern
// declaration stays can leave users of that wrapper with unresolved symbols at link time. The
// lines stand in the namespace of the templates, as the language requires for these unqualified
// names.
template class TCaptureValueWrapper<CConstCaptureStringTimerProxy, Objects::IConstParamInfo,
                                    Objects::CParamInfo, bool, bool>;
template class TCaptureValueWrapper<CConstCaptureCurveTimerProxy, Objects::IConstParamInfo,
                                    Objects::CParamInfo, bool, bool>;
template class TCaptureValueWrapper<CConstCaptureSurfaceTimerProxy, Objects::IConstParamInfo,
                                    Objects::CParamInfo, bool, bool>;
template class TCaptureValueWrapper<CConstCaptureCustomPropertyTimerProxy, Objects::IConstParamInfo,
                                    Objects::CParamInfo, bool, bool>;
template class TCaptureValueWrapper<Objects::CCaptureParamTimerProxy, Objects::IConstParamInfo,
                                    Objects::CParamInfo, bool, bool>;
template class TCaptureValueWrapper<Objects::CConstCaptureParamTimerProxy, Objects::IConstParamInfo,
                                    Objects::CParamInfo, bool, bool>;
// Read-only wrappers name the value type once, writable ones twice.
template class TConstCaptureValueWrapper<Core::TIConstValue<int>, Objects::IConstParamInfo,
                                         Objects::CParamInfo, int>;
template class TConstCaptureValueWrapper<Core::TIConstValue<double>, Objects::IConstParamInfo,
                                         Objects::CParamInfo, double>;
template class TCaptureValueWrapper<Core::TIValue<int>, Objects::IConstParamInfo,
                                    Objects::CParamInfo, int, int>;
template class TConstCaptureValueWrapper<Audio::Plugin::ICpuMeter, Objects::IConstParamInfo,
                                         Objects::CParamInfo, double>;
template class TCaptureValueWrapper<Audio::Plugin::IAudioEngineControl, Objects::IConstParamInfo,
                                    Objects::CParamInfo, bool, bool>;
// The seven transport rows need only four instantiations, one per value type. A row of a new type
// would need a fifth here and its extern counterpart in the header.
template class TCaptureValueWrapper<Audio::Plugin::ITransportControl, Objects::IConstParamInfo,
                                    Objects::CParamInfo, int, int>;
template class TCaptureValueWrapper<Audio::Plugin::ITransportControl, Objects::IConstParamInfo,
                                    Objects::CParamInfo, double, double>;
template class TCaptureValueWrapper<Audio::Plugin::ITransportControl, Objects::IConstParamInfo,
                                    Objects::CParamInfo, std::int64_t, std::int64_t>;
template class TCaptureValueWrapper<Audio::Plugin::ITransportControl, Objects::IConstParamInfo,
                                    Objects::CParamInfo, bool, bool>;
template class TCaptureValueWrapper<Audio::Plugin::IMIDICCSetting, Objects::IConstParamInfo,
                                    Objects::CParamInfo, int, int>;
template class TCaptureValueWrapper<Audio::Plugin::IMIDICCSetting, Objects::IConstParamInfo,
                                    Objects::CParamInfo, double, double>;
template class TCaptureValueWrapper<Audio::Plugin::IMIDICCSetting, Objects::IConstParamInfo,
                                    Objects::CParamInfo, bool, bool>;
template class TConstCaptureValueWrapper<Audio::Plugin::IConstMIDICCMessage,
                                         Objects::IConstParamInfo, Objects::CParamInfo, int>;

} // namespace Tovik::DataModel
