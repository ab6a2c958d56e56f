#include "scripting/model/ASValueProxies.h"

#include "core/runtime/DynamicObject.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/persistence/ValueMetadata.h"
#include "datamodel/info/GenericPropertyValueWrapper.h"
#include "math/functions/Function.h"
#include "scripting/streams/ASDictionaryDataStream.h"
#include "serialization/Serialize.h"

#include <angelscript.h>
#include <angelscript/scriptdictionary.h>

namespace Tovik::AppEngineAngelScript {

using AngelScriptEngine::CASDictionaryReadDataStream;
using AngelScriptEngine::CASDictionaryWriteDataStream;

// ---- parameters

CASConstCaptureParamProxy::CASConstCaptureParamProxy(CASObjectsHolder* holder,
                                                     DataModel::IConstCaptureParam* constView)
    : CASProxyBase(holder)
    , view(constView) {
    kind = 2;
}

void CASConstCaptureParamProxy::Invalidate() {
    view = nullptr;
}

double CASConstCaptureParamProxy::Value() const {
    const auto* reached = Reach(view);
    return reached ? reached->GetValue() : 0.0;
}

double CASConstCaptureParamProxy::Add(double argument) const {
    return Value() + argument;
}

double CASConstCaptureParamProxy::Subtract(double argument) const {
    return Value() - argument;
}

double CASConstCaptureParamProxy::Multiply(double argument) const {
    return Value() * argument;
}

double CASConstCaptureParamProxy::Divide(double argument) const {
    return Value() / argument;
}

CASCaptureParamProxy::CASCaptureParamProxy(CASObjectsHolder* holder,
                                           DataModel::ICaptureParam* writable)
    : CASConstCaptureParamProxy(holder, writable)
    , object(writable) {
    kind = 1;
}

void CASCaptureParamProxy::Invalidate() {
    CASConstCaptureParamProxy::Invalidate();
    object = nullptr;
}

// Read, compute and write, once: a dead proxy raises one exception and writes nothing.
template <class TOperation>
CASCaptureParamProxy& CASCaptureParamProxy::Update(TOperation operation) {
    if (auto* reached = Reach(object))
        reached->SetValue(operation(reached->GetValue()));
    return *this;
}

CASCaptureParamProxy& CASCaptureParamProxy::Assign(double value) {
    if (auto* reached = Reach(object))
        reached->SetValue(value);
    return *this;
}

CASCaptureParamProxy& CASCaptureParamProxy::AssignBool(bool value) {
    return Assign(value ? 1.0 : 0.0);
}

CASCaptureParamProxy& CASCaptureParamProxy::PostIncrement() {
    return Update([](double value) { return value + 1.0; });
}

CASCaptureParamProxy& CASCaptureParamProxy::PostDecrement() {
    return Update([](double value) { return value - 1.0; });
}

CASCaptureParamProxy& CASCaptureParamProxy::AddAssign(double argument) {
    return Update([argument](double value) { return value + argument; });
}

CASCaptureParamProxy& CASCaptureParamProxy::SubtractAssign(double argument) {
    return Update([argument](double value) { return value - argument; });
}

CASCaptureParamProxy& CASCaptureParamProxy::MultiplyAssign(double argument) {
    return Update([argument](double value) { return value * argument; });
}

CASCaptureParamProxy& CASCaptureParamProxy::DivideAssign(double argument) {
    return Update([argument](double value) { return value / argument; });
}

// ---- strings

CASConstCaptureStringProxy::CASConstCaptureStringProxy(CASObjectsHolder* holder,
                                                       DataModel::IConstCaptureString* constView)
    : CASProxyBase(holder)
    , view(constView) {
    kind = 4;
}

void CASConstCaptureStringProxy::Invalidate() {
    view = nullptr;
}

std::string CASConstCaptureStringProxy::Value() const {
    const auto* reached = Reach(view);
    const char* text = reached ? reached->GetValue() : nullptr;
    return text ? std::string(text) : std::string();
}

std::string CASConstCaptureStringProxy::Append(const CASConstCaptureStringProxy& other) const {
    return Value() + other.Value();
}

std::string CASConstCaptureStringProxy::AppendText(const std::string& text) const {
    return Value() + text;
}

CASCaptureStringProxy::CASCaptureStringProxy(CASObjectsHolder* holder,
                                             DataModel::ICaptureString* writable)
    : CASConstCaptureStringProxy(holder, writable)
    , object(writable) {
    kind = 3;
}

void CASCaptureStringProxy::Invalidate() {
    CASConstCaptureStringProxy::Invalidate();
    object = nullptr;
}

void CASCaptureStringProxy::Store(const std::string& text) {
    if (auto* reached = Reach(object))
        reached->SetValue(text.c_str());
}

CASCaptureStringProxy& CASCaptureStringProxy::AssignText(const std::string& text) {
    Store(text);
    return *this;
}

CASCaptureStringProxy& CASCaptureStringProxy::Assign(const CASConstCaptureStringProxy& other) {
    Store(other.Value());
    return *this;
}

CASCaptureStringProxy&
CASCaptureStringProxy::AppendAssign(const CASConstCaptureStringProxy& other) {
    if (Reach(object))
        Store(Value() + other.Value());
    return *this;
}

CASCaptureStringProxy& CASCaptureStringProxy::AppendAssignText(const std::string& text) {
    if (Reach(object))
        Store(Value() + text);
    return *this;
}

// ---- curves and surfaces

CASConstCaptureCurveProxy::CASConstCaptureCurveProxy(CASObjectsHolder* holder,
                                                     DataModel::IConstCaptureCurve* constView)
    : CASProxyBase(holder)
    , view(constView) {
    kind = 6;
}

void CASConstCaptureCurveProxy::Invalidate() {
    view = nullptr;
}

double CASConstCaptureCurveProxy::Call(double x) const {
    const auto* reached = Reach(view);
    return reached ? reached->GetValue().Evaluate(x) : 0.0;
}

CASCaptureCurveProxy::CASCaptureCurveProxy(CASObjectsHolder* holder,
                                           DataModel::ICaptureCurve* writable)
    : CASConstCaptureCurveProxy(holder, writable)
    , object(writable) {
    kind = 5;
}

void CASCaptureCurveProxy::Invalidate() {
    CASConstCaptureCurveProxy::Invalidate();
    object = nullptr;
}

CASCaptureCurveProxy& CASCaptureCurveProxy::Assign(const CASConstCaptureCurveProxy& other) {
    const auto* source = other.Reach(other.view);
    if (!source)
        return *this;
    if (auto* reached = Reach(object))
        reached->SetValue(source->GetValue());
    return *this;
}

CASConstCaptureSurfaceProxy::CASConstCaptureSurfaceProxy(CASObjectsHolder* holder,
                                                         DataModel::IConstCaptureSurface* constView)
    : CASProxyBase(holder)
    , view(constView) {
    kind = 8;
}

void CASConstCaptureSurfaceProxy::Invalidate() {
    view = nullptr;
}

double CASConstCaptureSurfaceProxy::Call(double x, double y) const {
    const auto* reached = Reach(view);
    return reached ? reached->GetValue().Evaluate(x, y) : 0.0;
}

CASCaptureSurfaceProxy::CASCaptureSurfaceProxy(CASObjectsHolder* holder,
                                               DataModel::ICaptureSurface* writable)
    : CASConstCaptureSurfaceProxy(holder, writable)
    , object(writable) {
    kind = 7;
}

void CASCaptureSurfaceProxy::Invalidate() {
    CASConstCaptureSurfaceProxy::Invalidate();
    object = nullptr;
}

CASCaptureSurfaceProxy& CASCaptureSurfaceProxy::Assign(const CASConstCaptureSurfaceProxy& other) {
    const auto* source = other.Reach(other.view);
    if (!source)
        return *this;
    if (auto* reached = Reach(object))
        reached->SetValue(source->GetValue());
    return *this;
}

// ---- custom properties

CASConstCaptureCustomPropertyProxy::CASConstCaptureCustomPropertyProxy(
    CASObjectsHolder* holder, Runtime::IDynamicObject* object)
    : CASProxyBase(holder)
    , constModel(object) {
    kind = 10;
}

void CASConstCaptureCustomPropertyProxy::Invalidate() {
    constModel = nullptr;
}

bool CASConstCaptureCustomPropertyProxy::SaveTo(AngelScript::CScriptDictionary& dictionary) const {
    Runtime::IDynamicObject* object = Reach(constModel);
    if (!object)
        return false;
    auto* serializer = Runtime::QueryInterface<Serialization::IValueSerialize>(*object);
    AngelScript::asIScriptContext* context = AngelScript::asGetActiveContext();
    if (!serializer || !context)
        return false;
    CASDictionaryWriteDataStream stream(context->GetEngine(), &dictionary, nullptr);
    return Serialization::WriteValue(stream, "", *serializer);
}

CASCaptureCustomPropertyProxy::CASCaptureCustomPropertyProxy(CASObjectsHolder* holder,
                                                             Runtime::IDynamicObject* object)
    : CASConstCaptureCustomPropertyProxy(holder, object)
    , model(object) {
    kind = 9;
}

void CASCaptureCustomPropertyProxy::Invalidate() {
    CASConstCaptureCustomPropertyProxy::Invalidate();
    model = nullptr;
}

bool CASCaptureCustomPropertyProxy::LoadFrom(const AngelScript::CScriptDictionary& dictionary) {
    Runtime::IDynamicObject* object = Reach(model);
    if (!object)
        return false;
    auto* deserializer = Runtime::QueryInterface<Serialization::IValueDeSerialize>(*object);
    AngelScript::asIScriptContext* context = AngelScript::asGetActiveContext();
    if (!deserializer || !context)
        return false;
    // The stream only reads; the add-on's reads are const but its type is not.
    CASDictionaryReadDataStream stream(
        context->GetEngine(), const_cast<AngelScript::CScriptDictionary*>(&dictionary), nullptr);
    return Serialization::ReadValue(stream, "", *deserializer);
}

CASCaptureCustomPropertyProxy&
CASCaptureCustomPropertyProxy::Assign(const CASConstCaptureCustomPropertyProxy& other) {
    if (!IsOnHolderThread())
        return *this;
    const auto* source =
        other.constModel
            ? Runtime::QueryInterface<DataModel::IConstCaptureCustomProperty>(*other.constModel)
            : nullptr;
    auto* target =
        model ? Runtime::QueryInterface<DataModel::ICaptureCustomProperty>(*model) : nullptr;
    if (!source || !target) {
        RaiseDeadObject();
        return *this;
    }
    target->SetValue(source->GetValue());
    return *this;
}

CASCaptureCustomPropertyProxy&
CASCaptureCustomPropertyProxy::AssignCurve(const CASConstCaptureCurveProxy& curve) {
    if (!IsOnHolderThread())
        return *this;
    auto* target =
        model ? Runtime::QueryInterface<DataModel::ICaptureCustomProperty>(*model) : nullptr;
    if (!target || !curve.view) {
        RaiseDeadObject();
        return *this;
    }
    // The value holds its own clone: later changes of the curve leave the property as it is.
    const DataModel::Objects::CFunctionPropertyValue value(&curve.view->GetValue());
    target->SetValue(value);
    return *this;
}

} // namespace Tovik::AppEngineAngelScript
