#pragma once

#include "audio/plugin/MIDICCSetting.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/wrappers/CaptureValueWrapper.h"

// The model objects of the setup dialogs: one member of a MIDI assignment record, or the learner's
// switch, as a writable number. Reading gives booleans as 0 or 1 and integers and the curve as
// their number; writing truncates toward zero and saturates (5.9 stores channel 5), a curve that
// names no curve is not written, and the record's setters store only a changed value. For the
// dialogs' own sources only (internal to the dialogs folder).
namespace Tovik::Audio::Plugin::SetupDialogObjects {

using CSettingSwitch = DataModel::TParamValueWrapper<IMIDICCSetting, bool>;
using CSettingInteger = DataModel::TParamValueWrapper<IMIDICCSetting, int>;
// The record's curve setter takes the enumeration itself.
using CSettingCurve =
    DataModel::TParamValueWrapper<IMIDICCSetting, DataModel::Objects::EParamValueCurve>;
using CSettingRangeEnd = DataModel::TParamValueWrapper<IMIDICCSetting, double>;
using CTriggerSwitch = DataModel::TParamValueWrapper<IMIDIActionTriggerSetting, bool>;
using CTriggerInteger = DataModel::TParamValueWrapper<IMIDIActionTriggerSetting, int>;

// A new wrapper over the source's getter and setter, following the given change event and
// described by a copy of the description; the caller hands it to the model.
template <class TWrapper, class TSource>
DataModel::ICaptureParam* NewSettingObject(TSource& source, typename TWrapper::Getter getter,
                                           typename TWrapper::Setter setter,
                                           Core::IEventProvider* changed,
                                           const DataModel::Objects::IConstParamInfo& info) {
    auto* wrapper = new TWrapper(&source, getter, setter, changed);
    wrapper->GetEditableInfo().Set(info);
    return wrapper;
}

} // namespace Tovik::Audio::Plugin::SetupDialogObjects
