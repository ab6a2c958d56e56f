#pragma once

#include "appengine/skinui/publish/PropertyPublisher.h"
#include "core/EventProvider.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/StringInfo.h"
#include "datamodel/wrappers/MemberFunction.h"

#include <memory>
#include <type_traits>

// The editor's fields as model values for its skin: each function wraps a getter (and setter) of
// the editor in a new property wrapper with a copy of the given description under the given
// name, and hands the wrapper to the caller, who registers it with the skin model. A view follows
// the editor's value-changed event when the editor has a getter of one (null: the wrapper's own
// event, notified by its own writes only); a writable value passes every write to the setter.
//
// The editor is borrowed and must outlive the wrappers (the skin model deletes them first).
// Threads: the editor's window thread, as the wrappers'.
namespace Tovik::Audio::Plugin {

// The getter of an owner's value-changed event, called once when the wrapper is made.
template <class TOwner>
using TEditorEventGetter =
    DataModel::TMemberFunction<std::type_identity_t<TOwner>, Core::IEventProvider&>;
template <class TOwner, class R>
using TEditorGetter = DataModel::TMemberFunction<std::type_identity_t<TOwner>, R>;
template <class TOwner, class A>
using TEditorSetter = DataModel::TMemberFunction<std::type_identity_t<TOwner>, void, A>;

namespace EditorValueDetail {

template <class TOwner>
Core::IEventProvider* ChangedEvent(TOwner* owner, TEditorEventGetter<TOwner> getter) {
    return owner && getter ? &getter(*owner) : nullptr;
}

template <class TInfo, class TIInfo>
TInfo Named(const TIInfo& info, const char* name) {
    TInfo named;
    named.Set(info);
    named.SetName(name);
    return named;
}

template <class TStored, class TOwner>
std::unique_ptr<DataModel::IConstCaptureParam>
ParamView(TOwner* editor, TEditorGetter<TOwner, TStored> getter,
          TEditorEventGetter<TOwner> changedEvent, const DataModel::Objects::IConstParamInfo& info,
          const char* name) {
    return std::unique_ptr<DataModel::IConstCaptureParam>(
        AppEngine::NewConstCaptureValueWrapper<TStored>(
            editor, Named<DataModel::Objects::CParamInfo>(info, name), getter,
            ChangedEvent(editor, changedEvent)));
}

} // namespace EditorValueDetail

// A read-only boolean parameter (0 or 1).
template <class TOwner>
std::unique_ptr<DataModel::IConstCaptureParam>
CreateEditorBoolView(TOwner* editor, TEditorGetter<TOwner, bool> getter,
                     TEditorEventGetter<TOwner> changedEvent,
                     const DataModel::Objects::IConstParamInfo& info, const char* name) {
    return EditorValueDetail::ParamView<bool>(editor, getter, changedEvent, info, name);
}

// A read-only parameter.
template <class TOwner>
std::unique_ptr<DataModel::IConstCaptureParam>
CreateEditorDoubleView(TOwner* editor, TEditorGetter<TOwner, double> getter,
                       TEditorEventGetter<TOwner> changedEvent,
                       const DataModel::Objects::IConstParamInfo& info, const char* name) {
    return EditorValueDetail::ParamView<double>(editor, getter, changedEvent, info, name);
}

// A read-only string; the text is the getter's, valid as long as the editor keeps it.
template <class TOwner>
std::unique_ptr<DataModel::IConstCaptureString>
CreateEditorStringView(TOwner* editor, TEditorGetter<TOwner, const char*> getter,
                       TEditorEventGetter<TOwner> changedEvent,
                       const DataModel::Objects::IConstStringInfo& info, const char* name) {
    return std::unique_ptr<DataModel::IConstCaptureString>(AppEngine::NewConstCaptureValueWrapper(
        editor, EditorValueDetail::Named<DataModel::Objects::CStringInfo>(info, name), getter,
        EditorValueDetail::ChangedEvent(editor, changedEvent)));
}

// A writable parameter.
template <class TOwner>
std::unique_ptr<DataModel::ICaptureParam>
CreateEditorDoubleValue(TOwner* editor, TEditorGetter<TOwner, double> getter,
                        TEditorSetter<TOwner, double> setter,
                        TEditorEventGetter<TOwner> changedEvent,
                        const DataModel::Objects::IConstParamInfo& info, const char* name) {
    return std::unique_ptr<DataModel::ICaptureParam>(AppEngine::NewCaptureValueWrapper<double>(
        editor, EditorValueDetail::Named<DataModel::Objects::CParamInfo>(info, name), getter,
        setter, EditorValueDetail::ChangedEvent(editor, changedEvent)));
}

// A writable string.
template <class TOwner>
std::unique_ptr<DataModel::ICaptureString>
CreateEditorStringValue(TOwner* editor, TEditorGetter<TOwner, const char*> getter,
                        TEditorSetter<TOwner, const char*> setter,
                        TEditorEventGetter<TOwner> changedEvent,
                        const DataModel::Objects::IConstStringInfo& info, const char* name) {
    return std::unique_ptr<DataModel::ICaptureString>(AppEngine::NewCaptureValueWrapper(
        editor, EditorValueDetail::Named<DataModel::Objects::CStringInfo>(info, name), getter,
        setter, EditorValueDetail::ChangedEvent(editor, changedEvent)));
}

} // namespace Tovik::Audio::Plugin
