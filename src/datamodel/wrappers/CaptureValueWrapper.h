#pragma once

#include "datamodel/wrappers/CaptureValueWrapperBase.h"
#include "datamodel/wrappers/MemberFunction.h"
#include "datamodel/wrappers/ValueConverter.h"

namespace Tovik::DataModel {

// Publishes one getter of an object (the source) as a read-only model parameter or string: a
// link, a control, a formula or a script reads the property like any model value. Nothing is
// stored: every GetValue calls the getter (a null source or getter reads the description's
// default) and converts its result with TConverter (DefaultGetValueConverter over the getter's
// type TStored, the value type and the type of the setter of a read-write wrapper derived from
// this one, else the value type). A text is the getter's own pointer, valid as long as the source
// keeps it.
//
// The value-changed event is the source's own event for this property when the creator gives
// one, else the wrapper's own, notified only by writes through a read-write wrapper; the capture
// state likewise (the wrapper's own is idle unless a read-write wrapper drives it).
//
// Ownership, threads: as TCaptureValueWrapperBase; the source is borrowed and must outlive the
// wrapper (the skin model destroys its wrappers before the objects they read). GetValue
// allocates nothing.
template <class TSource, class TIInfo, class TInfo, class TStored,
          class TConverter = DefaultGetValueConverter<TStored, typename TCaptureKind<TIInfo>::Value,
                                                      typename TCaptureKind<TIInfo>::Value>>
class TConstCaptureValueWrapper : public TCaptureValueWrapperBase<TIInfo, TInfo> {
public:
    using V = typename TCaptureKind<TIInfo>::Value;
    // Any parameterless member function of TSource (const or not) that returns a TStored.
    using Getter = TMemberFunction<TSource, TStored>;

    TConstCaptureValueWrapper(TSource* source, Getter getter,
                              Core::IEventProvider* valueChangedEvent = nullptr,
                              Core::IConstCapture* capture = nullptr)
        : TCaptureValueWrapperBase<TIInfo, TInfo>(valueChangedEvent, capture)
        , m_source(source)
        , m_getter(getter) {}

    V GetValue() const override {
        if (!m_source || !m_getter)
            return this->GetDefaultValue();
        return TConverter::ToValue(m_getter(*m_source));
    }

protected:
    TSource* const m_source;
    const Getter m_getter;
};

// The read-write form: adds the setter, edit gestures and writing by text, so that the property
// behaves as a writable model parameter or string. TSetType is the setter's argument type (int
// for a property whose getter returns an enumeration).
//
// SetValue converts with TConverter and hands the result to the setter on every call: no
// comparison with the current value and no range check (links, scripts and restored states may
// write outside a published range). Integers saturate instead of overflowing, and an enumeration
// takes only its own values: a number that names none reaches no setter. After every SetValue,
// whether or not anything was written, the wrapper's own event provider is notified; a given
// one is left to the source. SetValueFromText parses with the description's converter and
// clamps to the description's range; a text it refuses writes and notifies nothing.
// BeginCapture and EndCapture drive the given capture control or the wrapper's own state.
//
// Ownership, threads: as the read-only form; the given capture control is borrowed. SetValue
// allocates nothing.
template <class TSource, class TIInfo, class TInfo, class TStored, class TSetType = TStored,
          class TConverter =
              DefaultGetValueConverter<TStored, typename TCaptureKind<TIInfo>::Value, TSetType>>
class TCaptureValueWrapper
    : public TWritableValueWrapper<
          TConstCaptureValueWrapper<TSource, TIInfo, TInfo, TStored, TConverter>, TIInfo> {
    using Base = TWritableValueWrapper<
        TConstCaptureValueWrapper<TSource, TIInfo, TInfo, TStored, TConverter>, TIInfo>;

public:
    using V = typename TCaptureKind<TIInfo>::Value;
    using Getter = TMemberFunction<TSource, TStored>;
    // Any member function of TSource taking a TSetType; its result, if any, is ignored.
    using Setter = TMemberFunction<TSource, void, TSetType>;

    TCaptureValueWrapper(TSource* source, Getter getter, Setter setter,
                         Core::IEventProvider* valueChangedEvent = nullptr,
                         Core::ICapture* captureControl = nullptr)
        : Base(captureControl, source, getter, valueChangedEvent)
        , m_setter(setter) {}

    void SetValue(V value) override {
        TSetType converted{};
        if (this->m_source && m_setter &&
            TConverter::ToSetType(value, this->GetDefaultValue(), converted))
            m_setter(*this->m_source, converted);
        this->NotifyWritten();
    }

private:
    const Setter m_setter;
};

// The usual instantiations: a number described by a parameter description, a text by a string
// description.
template <class TSource, class TStored,
          class TConverter = DefaultGetValueConverter<TStored, double, double>>
using TConstParamValueWrapper = TConstCaptureValueWrapper<TSource, Objects::IConstParamInfo,
                                                          Objects::CParamInfo, TStored, TConverter>;
template <class TSource, class TStored, class TSetType = TStored>
using TParamValueWrapper =
    TCaptureValueWrapper<TSource, Objects::IConstParamInfo, Objects::CParamInfo, TStored, TSetType>;
template <class TSource>
using TConstStringValueWrapper = TConstCaptureValueWrapper<TSource, Objects::IConstStringInfo,
                                                           Objects::CStringInfo, const char*>;
template <class TSource>
using TStringValueWrapper =
    TCaptureValueWrapper<TSource, Objects::IConstStringInfo, Objects::CStringInfo, const char*>;

} // namespace Tovik::DataModel
