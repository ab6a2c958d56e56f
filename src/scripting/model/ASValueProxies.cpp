#include "scripting/model/ASValueProxies.h"

#include "core/runtime/DynamicObject.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/persistence/ValueMetadata.h"
#include "datamodel/info/GenericPropertyValueWrapper.h"
#include "math/functions/Function.h"
#include "scripting/engine/WeighedRequest.h"
#include "scripting/streams/ASDictionaryDataStream.h"
#include "serialization/Serialize.h"

#include <angelscript.h>
#include <angelscript/scriptdictionary.h>

#include <algorithm>
#include <climits>
#include <cstring>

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

namespace {

std::size_t StoredLength(const DataModel::IConstCaptureString* string) {
    const char* text = string ? string->GetValue() : nullptr;
    return text ? std::strlen(text) : 0;
}

// A string made for the script from model values is weighed as a script's string is: the copy
// the script gets and the one it is built in.
bool MayMakeText(std::size_t length) {
    return AngelScriptEngine::MayTakeScriptBytes(length);
}

} // namespace

std::string CASConstCaptureStringProxy::Text() const {
    const auto* reached = Reach(view);
    const char* text = reached ? reached->GetValue() : nullptr;
    return text ? std::string(text) : std::string();
}

std::string CASConstCaptureStringProxy::Value() const {
    if (IsOnHolderThread() && !MayMakeText(2 * StoredLength(view)))
        return std::string();
    return Text();
}

std::string CASConstCaptureStringProxy::Append(const CASConstCaptureStringProxy& other) const {
    const std::size_t length = (IsOnHolderThread() ? StoredLength(view) : 0) +
                               (other.IsOnHolderThread() ? StoredLength(other.view) : 0);
    if (!MayMakeText(2 * length))
        return std::string();
    return Text() + other.Text();
}

std::string CASConstCaptureStringProxy::AppendText(const std::string& text) const {
    const std::size_t length = (IsOnHolderThread() ? StoredLength(view) : 0) + text.size();
    if (!MayMakeText(2 * length))
        return std::string();
    return Text() + text;
}

bool CASCaptureStringProxy::MayStore(std::size_t length) {
    // The text made for the value and the model's copy of it, less what the value this proxy
    // stored last holds, which the copy replaces.
    const long long stored = static_cast<long long>(std::min<std::size_t>(length, LLONG_MAX / 4));
    const long long more = 2 * (stored + 1) - m_stored.Bytes();
    if (more <= 0 || !AngelScriptEngine::RefusesScriptRequest(static_cast<std::size_t>(more)))
        return true;
    AngelScriptEngine::RaiseScriptOutOfMemory();
    return false;
}

void CASCaptureStringProxy::Store(const std::string& text) {
    if (auto* reached = Reach(object)) {
        reached->SetValue(text.c_str());
        m_stored.Take(static_cast<long long>(StoredLength(reached)) + 1);
    }
}

void CASCaptureStringProxy::Invalidate() {
    TASValueProxy::Invalidate();
    m_stored = {};
}

void CASCaptureStringProxy::Destroy() {
    m_stored = {};
}

CASCaptureStringProxy& CASCaptureStringProxy::AssignText(const std::string& text) {
    if (Reach(object) && MayStore(text.size()))
        Store(text);
    return *this;
}

CASCaptureStringProxy& CASCaptureStringProxy::Assign(const CASConstCaptureStringProxy& other) {
    // A dead other string raises; "" is still stored.
    const std::size_t length = other.IsOnHolderThread() ? StoredLength(other.view) : 0;
    if (Reach(object) && MayStore(length))
        Store(other.Text());
    return *this;
}

CASCaptureStringProxy&
CASCaptureStringProxy::AppendAssign(const CASConstCaptureStringProxy& other) {
    if (auto* reached = Reach(object)) {
        const std::size_t length = other.IsOnHolderThread() ? StoredLength(other.view) : 0;
        if (MayStore(StoredLength(reached) + length))
            Store(Text() + other.Text());
    }
    return *this;
}

CASCaptureStringProxy& CASCaptureStringProxy::AppendAssignText(const std::string& text) {
    if (auto* reached = Reach(object)) {
        if (MayStore(StoredLength(reached) + text.size()))
            Store(Text() + text);
    }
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
