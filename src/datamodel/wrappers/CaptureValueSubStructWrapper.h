#pragma once

#include "datamodel/wrappers/CaptureValueWrapperBase.h"
#include "datamodel/wrappers/MemberFunction.h"
#include "datamodel/wrappers/ValueConverter.h"

namespace Tovik::DataModel {

// Publishes one component of a small structure that a getter returns by value (a channel of a
// colour, a coordinate of a point, an extent of a size) as a read-only model parameter. A read
// gets the whole structure, takes the component with the component reader (a plain function)
// and widens it to double; a null source, getter or reader reads the description's default.
// Events, capture, ownership and threads as TConstCaptureValueWrapper; GetValue allocates
// nothing.
template <class TSource, class TIInfo, class TInfo, class TStruct, class TMember>
class TConstCaptureValueSubStructWrapper : public TCaptureValueWrapperBase<TIInfo, TInfo> {
    static_assert(std::is_same_v<typename TCaptureKind<TIInfo>::Value, double>,
                  "a component is always a number");

public:
    using Getter = TMemberFunction<TSource, TStruct>;
    using ComponentReader = TMember (*)(const TStruct&);

    TConstCaptureValueSubStructWrapper(TSource* source, Getter getter, ComponentReader reader,
                                       Core::IEventProvider* valueChangedEvent = nullptr,
                                       Core::IConstCapture* capture = nullptr)
        : TCaptureValueWrapperBase<TIInfo, TInfo>(valueChangedEvent, capture)
        , m_source(source)
        , m_reader(reader)
        , m_getter(getter) {}

    double GetValue() const override {
        if (!m_source || !m_reader || !m_getter)
            return this->GetDefaultValue();
        return DefaultGetValueConverter<TMember, double, double>::ToValue(
            m_reader(m_getter(*m_source)));
    }

protected:
    TSource* const m_source;
    const ComponentReader m_reader;
    const Getter m_getter;
};

// The read-write form: writing a component gets the whole structure, stores the converted value
// into the copy with the component writer and sets the copy back, so the other components go
// back as the getter returned them. Conversion as DefaultGetValueConverter (a float component
// takes the nearest float, an integer one saturates); every SetValue notifies the own event
// provider, also when a missing source, writer or setter writes nothing. Writing by text and
// gestures as TCaptureValueWrapper. SetValue allocates nothing.
template <class TSource, class TIInfo, class TInfo, class TStruct, class TMember,
          class TSetType = TMember>
class TCaptureValueSubStructWrapper
    : public TWritableValueWrapper<
          TConstCaptureValueSubStructWrapper<TSource, TIInfo, TInfo, TStruct, TMember>, TIInfo> {
    using Base = TWritableValueWrapper<
        TConstCaptureValueSubStructWrapper<TSource, TIInfo, TInfo, TStruct, TMember>, TIInfo>;

public:
    using Getter = TMemberFunction<TSource, TStruct>;
    using ComponentReader = TMember (*)(const TStruct&);
    using ComponentWriter = void (*)(TStruct&, TSetType);
    using Setter = TMemberFunction<TSource, void, const TStruct&>;

    TCaptureValueSubStructWrapper(TSource* source, Getter getter, Setter setter,
                                  ComponentReader reader, ComponentWriter writer,
                                  Core::IEventProvider* valueChangedEvent = nullptr,
                                  Core::ICapture* captureControl = nullptr)
        : Base(captureControl, source, getter, reader, valueChangedEvent)
        , m_writer(writer)
        , m_setter(setter) {}

    void SetValue(double value) override {
        TSetType converted{};
        if (this->m_source && this->m_getter && m_writer && m_setter &&
            DefaultGetValueConverter<TMember, double, TSetType>::ToSetType(
                value, this->GetDefaultValue(), converted)) {
            TStruct whole = this->m_getter(*this->m_source);
            m_writer(whole, converted);
            m_setter(*this->m_source, whole);
        }
        this->NotifyWritten();
    }

private:
    const ComponentWriter m_writer;
    const Setter m_setter;
};

} // namespace Tovik::DataModel
