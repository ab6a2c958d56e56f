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

double CASConstCaptureCurveProxy::Call(double x) const {
    const auto* reached = Reach(view);
    return reached ? reached->GetValue().Evaluate(x) : 0.0;
}

CASCaptureCurveProxy& CASCaptureCurveProxy::Assign(const CASConstCaptureCurveProxy& other) {
    CopyFrom(other);
    return *this;
}

double CASConstCaptureSurfaceProxy::Call(double x, double y) const {
    const auto* reached = Reach(view);
    return reached ? reached->GetValue().Evaluate(x, y) : 0.0;
}

CASCaptureSurfaceProxy& CASCaptureSurfaceProxy::Assign(const CASConstCaptureSurfaceProxy& other) {
    CopyFrom(other);
    return *this;
}

// ---- custom properties

bool SaveModelValueTo(Runtime::IDynamicObject& object, AngelScript::CScriptDictionary& dictionary) {
    auto* serializer = Runtime::QueryInterface<Serialization::IValueSerialize>(object);
    AngelScript::asIScriptContext* context = AngelScript::asGetActiveContext();
    if (!serializer || !context)
        return false;
    CASDictionaryWriteDataStream stream(context->GetEngine(), &dictionary, nullptr);
    return Serialization::WriteValue(stream, "", *serializer);
}

bool LoadModelValueFrom(Runtime::IDynamicObject& object,
                        const AngelScript::CScriptDictionary& dictionary) {
    auto* deserializer = Runtime::QueryInterface<Serialization::IValueDeSerialize>(object);
    AngelScript::asIScriptContext* context = AngelScript::asGetActiveContext();
    if (!deserializer || !context)
        return false;
    // The stream only reads; the add-on's reads are const but its type is not.
    CASDictionaryReadDataStream stream(
        context->GetEngine(), const_cast<AngelScript::CScriptDictionary*>(&dictionary), nullptr);
    return Serialization::ReadValue(stream, "", *deserializer);
}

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
    return object && SaveModelValueTo(*object, dictionary);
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
    return object && LoadModelValueFrom(*object, dictionary);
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
