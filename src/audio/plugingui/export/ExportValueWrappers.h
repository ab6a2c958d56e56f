#pragma once

#include "audio/dsp/midi/MIDICCSetting.h"
#include "audio/plugin/AudioEngineControl.h"
#include "audio/plugin/AudioPluginDescription.h"
#include "audio/plugin/MIDIController.h"
#include "datamodel/capture/CaptureObjectTimerProxy.h"
#include "datamodel/capture/CaptureParamTimerProxy.h"
#include "datamodel/capture/ValueInterfaces.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/wrappers/CaptureValueWrapper.h"

#include <cstdint>

// The plain members of plug-in objects that the state export shows in a skin model, each as a
// double-valued model parameter of its own description. One wrapper type per owner and value
// type, compiled once in ExportValueWrappers.cpp; one maker per row of what the export binds,
// which fixes the getter, the setter and the change event of the row, so that the export only
// names the row.
//
// A maker copies the given description (the caller keeps its own) and returns a new wrapper that
// the caller owns until it hands it to the skin model (AppEngine::HandOverObject). The owner is
// borrowed and must outlive the wrapper; the skin model destroys what it owns newest first, so a
// wrapper handed over after its owner goes before it.
//
// Change events: the owner's event where it has one; otherwise (a proxy's pause flag, the
// transport position, the CPU meter, an engine or transport without that event) the wrapper's
// own, which every write through the wrapper notifies, so that a parameter proxy over such a
// wrapper polls. Writing converts as the wrappers do: bool is true for any non-zero value but
// NaN; integers truncate toward zero and saturate at their limits, NaN taking the description's
// default. Reads and writes allocate nothing. Threads: the skin model's (GUI) thread.
namespace Tovik::Audio::Plugin {

// Wrapper types, one per owner and value type.
using CStringProxyPauseValue =
    DataModel::TParamValueWrapper<DataModel::CConstCaptureStringTimerProxy, bool>;
using CCurveProxyPauseValue =
    DataModel::TParamValueWrapper<DataModel::CConstCaptureCurveTimerProxy, bool>;
using CSurfaceProxyPauseValue =
    DataModel::TParamValueWrapper<DataModel::CConstCaptureSurfaceTimerProxy, bool>;
using CCustomPropertyProxyPauseValue =
    DataModel::TParamValueWrapper<DataModel::CConstCaptureCustomPropertyTimerProxy, bool>;
using CParamProxyPauseValue =
    DataModel::TParamValueWrapper<DataModel::Objects::CCaptureParamTimerProxy, bool>;
using CConstParamProxyPauseValue =
    DataModel::TParamValueWrapper<DataModel::Objects::CConstCaptureParamTimerProxy, bool>;
using CConstIntValueView = DataModel::TConstParamValueWrapper<Core::TIConstValue<int>, int>;
using CConstDoubleValueView =
    DataModel::TConstParamValueWrapper<Core::TIConstValue<double>, double>;
using CIntValueWrapper = DataModel::TParamValueWrapper<Core::TIValue<int>, int>;
using CCpuMeterValue = DataModel::TConstParamValueWrapper<ICpuMeter, double>;
using CAudioEngineSwitchValue = DataModel::TParamValueWrapper<IAudioEngineControl, bool>;
using CTransportIntValue = DataModel::TParamValueWrapper<ITransportControl, int>;
using CTransportDoubleValue = DataModel::TParamValueWrapper<ITransportControl, double>;
using CTransportPositionValue = DataModel::TParamValueWrapper<ITransportControl, std::int64_t>;
using CTransportSwitchValue = DataModel::TParamValueWrapper<ITransportControl, bool>;
using CMIDICCSettingIntValue = DataModel::TParamValueWrapper<IMIDICCSetting, int>;
using CMIDICCSettingDoubleValue = DataModel::TParamValueWrapper<IMIDICCSetting, double>;
using CMIDICCSettingSwitchValue = DataModel::TParamValueWrapper<IMIDICCSetting, bool>;
using CMIDICCMessageValue = DataModel::TConstParamValueWrapper<IConstMIDICCMessage, int>;

// The pause companion of a timer proxy: reads 1 while the proxy is paused, 0 while it runs;
// writing any non-zero value pauses it, 0 resumes it. A writable object proxy is reached through
// its read-only base.
DataModel::ICaptureParam* NewPauseValue(DataModel::CConstCaptureStringTimerProxy* proxy,
                                        const DataModel::Objects::IConstParamInfo& info);
DataModel::ICaptureParam* NewPauseValue(DataModel::CConstCaptureCurveTimerProxy* proxy,
                                        const DataModel::Objects::IConstParamInfo& info);
DataModel::ICaptureParam* NewPauseValue(DataModel::CConstCaptureSurfaceTimerProxy* proxy,
                                        const DataModel::Objects::IConstParamInfo& info);
DataModel::ICaptureParam* NewPauseValue(DataModel::CConstCaptureCustomPropertyTimerProxy* proxy,
                                        const DataModel::Objects::IConstParamInfo& info);
DataModel::ICaptureParam* NewPauseValue(DataModel::Objects::CCaptureParamTimerProxy* proxy,
                                        const DataModel::Objects::IConstParamInfo& info);
DataModel::ICaptureParam* NewPauseValue(DataModel::Objects::CConstCaptureParamTimerProxy* proxy,
                                        const DataModel::Objects::IConstParamInfo& info);

// The core's values (channel and bus counts, latency; sample rate, maximum block size; the I/O
// configuration index), following the value's own event.
DataModel::IConstCaptureParam* NewValueView(Core::TIConstValue<int>* value,
                                            const DataModel::Objects::IConstParamInfo& info);
DataModel::IConstCaptureParam* NewValueView(Core::TIConstValue<double>* value,
                                            const DataModel::Objects::IConstParamInfo& info);
DataModel::ICaptureParam* NewWritableValue(Core::TIValue<int>* value,
                                           const DataModel::Objects::IConstParamInfo& info);

enum class ECpuMeterValue { load, maxLoad };
DataModel::IConstCaptureParam* NewCpuMeterValue(ICpuMeter* meter, ECpuMeterValue row,
                                                const DataModel::Objects::IConstParamInfo& info);

// The running switch follows the engine's running event; the four sync and output switches
// share its sync event.
enum class EAudioEngineSwitch { running, mtcSync, midiClockSync, mtcOutput, midiClockOutput };
DataModel::ICaptureParam* NewAudioEngineValue(IAudioEngineControl* engine, EAudioEngineSwitch row,
                                              const DataModel::Objects::IConstParamInfo& info);

// Each value follows the transport's event of it (the time signature's two parts share one);
// the position has none.
enum class ETransportValue {
    playing,
    recording,
    recordOnPlay,
    position,
    bpm,
    timeSigTop,
    timeSigBottom
};
DataModel::ICaptureParam* NewTransportValue(ITransportControl* transport, ETransportValue row,
                                            const DataModel::Objects::IConstParamInfo& info);

// A MIDI assignment's fields, following the assignment's changed event.
enum class EMIDICCSettingValue { channel, number, min, max, midiEnabled };
DataModel::ICaptureParam* NewMIDICCSettingValue(IMIDICCSetting* setting, EMIDICCSettingValue row,
                                                const DataModel::Objects::IConstParamInfo& info);

// The last control change's channel or controller number, read through the message proxy and
// following its changed event.
enum class EMIDICCMessageValue { channel, number };
DataModel::IConstCaptureParam*
NewMIDICCMessageValue(IConstMIDICCMessage* message, EMIDICCMessageValue row,
                      const DataModel::Objects::IConstParamInfo& info);

} // namespace Tovik::Audio::Plugin

namespace Tovik::DataModel {

extern template class TCaptureValueWrapper<CConstCaptureStringTimerProxy, Objects::IConstParamInfo,
                                           Objects::CParamInfo, bool, bool>;
extern template class TCaptureValueWrapper<CConstCaptureCurveTimerProxy, Objects::IConstParamInfo,
                                           Objects::CParamInfo, bool, bool>;
extern template class TCaptureValueWrapper<CConstCaptureSurfaceTimerProxy, Objects::IConstParamInfo,
                                           Objects::CParamInfo, bool, bool>;
extern template class TCaptureValueWrapper<CConstCaptureCustomPropertyTimerProxy,
                                           Objects::IConstParamInfo, Objects::CParamInfo, bool,
                                           bool>;
extern template class TCaptureValueWrapper<
    Objects::CCaptureParamTimerProxy, Objects::IConstParamInfo, Objects::CParamInfo, bool, bool>;
extern template class TCaptureValueWrapper<Objects::CConstCaptureParamTimerProxy,
                                           Objects::IConstParamInfo, Objects::CParamInfo, bool,
                                           bool>;
extern template class TConstCaptureValueWrapper<Core::TIConstValue<int>, Objects::IConstParamInfo,
                                                Objects::CParamInfo, int>;
extern template class TConstCaptureValueWrapper<
    Core::TIConstValue<double>, Objects::IConstParamInfo, Objects::CParamInfo, double>;
extern template class TCaptureValueWrapper<Core::TIValue<int>, Objects::IConstParamInfo,
                                           Objects::CParamInfo, int, int>;
extern template class TConstCaptureValueWrapper<Audio::Plugin::ICpuMeter, Objects::IConstParamInfo,
                                                Objects::CParamInfo, double>;
extern template class TCaptureValueWrapper<
    Audio::Plugin::IAudioEngineControl, Objects::IConstParamInfo, Objects::CParamInfo, bool, bool>;
extern template class TCaptureValueWrapper<Audio::Plugin::ITransportControl,
                                           Objects::IConstParamInfo, Objects::CParamInfo, int, int>;
extern template class TCaptureValueWrapper<Audio::Plugin::ITransportControl,
                                           Objects::IConstParamInfo, Objects::CParamInfo, double,
                                           double>;
extern template class TCaptureValueWrapper<Audio::Plugin::ITransportControl,
                                           Objects::IConstParamInfo, Objects::CParamInfo,
                                           std::int64_t, std::int64_t>;
extern template class TCaptureValueWrapper<
    Audio::Plugin::ITransportControl, Objects::IConstParamInfo, Objects::CParamInfo, bool, bool>;
extern template class TCaptureValueWrapper<Audio::Plugin::IMIDICCSetting, Objects::IConstParamInfo,
                                           Objects::CParamInfo, int, int>;
extern template class TCaptureValueWrapper<Audio::Plugin::IMIDICCSetting, Objects::IConstParamInfo,
                                           Objects::CParamInfo, double, double>;
extern template class TCaptureValueWrapper<Audio::Plugin::IMIDICCSetting, Objects::IConstParamInfo,
                                           Objects::CParamInfo, bool, bool>;
extern template class TConstCaptureValueWrapper<Audio::Plugin::IConstMIDICCMessage,
                                                Objects::IConstParamInfo, Objects::CParamInfo, int>;

} // namespace Tovik::DataModel
