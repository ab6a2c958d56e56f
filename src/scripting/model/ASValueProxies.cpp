/*
 * Carries out what scripts do with the model's parameters, strings, curves, surfaces and custom
 * properties. Access is checked for thread and null first, and a failed read answers 0, an empty
 * string or false. Writes of texts, functions and property values keep one order: measure the new
 * value, ask the holder's value counts whether it may be held, write it, then count what the model
 * now holds. Parameters are written without counting. The sizes come from a stream that only adds
 * up bytes and from a walk through the script's dictionary.
 */
#include "scripting/model/ASValueProxies.h"

#include "core/runtime/DynamicObject.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/persistence/ValueMetadata.h"
#include "datamodel/info/GenericPropertyValueWrapper.h"
#include "math/functions/Function.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/engine/ScriptLimits.h"
#include "scripting/engine/WeighedRequest.h"
#include "scripting/streams/ASDictionaryDataStream.h"
#include "serialization/Serialize.h"

#include <angelscript.h>
#include <angelscript/scriptdictionary.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>

namespace Tovik::AppEngineAngelScript {

using AngelScriptEngine::CASDictionaryReadDataStream;
using AngelScriptEngine::CASDictionaryWriteDataStream;

// ---- parameters

double CASConstCaptureParamProxy::Value() const {
    // Reach has already raised the script exception when it answers null; the 0.0 only gives the
    // arithmetic operators below something to compute with.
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
    // A zero argument follows floating-point division, giving an infinity or NaN, and raises no
    // script exception here.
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

// Answers the proxy itself, as the other updating operators do, so a script expression reads the
// value after the step.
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

// Measures up to the terminating zero, which is not included; a missing string or a null text
// counts as 0, so a dead proxy can be measured without a check.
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
    // The length is read only on the holder's thread. A dead proxy measures 0 here and gets its
    // exception from Reach inside Text. The factor 2 stands for the two copies: a text of 5
    // characters is weighed as 10 bytes.
    if (IsOnHolderThread() && !MayMakeText(2 * StoredLength(view)))
        return std::string();
    return Text();
}

std::string CASConstCaptureStringProxy::Append(const CASConstCaptureStringProxy& other) const {
    // A proxy on the wrong thread adds 0 and its view is not touched. For "ab" and "cde" the
    // length is 5, so 10 bytes are weighed before the joined string is built.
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

// Callers must have reached the object first, as the holder and the object are used here
// unchecked. A text of 5 characters asks to hold 2 * (5 + 1) = 12 bytes, both copies with their
// terminators. Capping the length at LLONG_MAX / 4 keeps the doubling from overflowing.
bool CASCaptureStringProxy::MayStore(std::size_t length) {
    // The text made for the value and the model's copy of it, less what the value is counted
    // now, which the copy replaces.
    const long long stored = static_cast<long long>(std::min<std::size_t>(length, LLONG_MAX / 4));
    return holder->ValueCounts().MayHold(object, 2 * (stored + 1));
}

void CASCaptureStringProxy::Store(const std::string& text) {
    if (auto* reached = Reach(object)) {
        reached->SetValue(text.c_str());
        // Counts the text read back from the model rather than the one passed in: c_str ends at
        // the first zero character, so a std::string with one inside is stored shorter than its
        // size. Only the model's copy is counted, as the temporary text goes away.
        holder->ValueCounts().Held(object, static_cast<long long>(StoredLength(reached)) + 1);
    }
}

CASCaptureStringProxy& CASCaptureStringProxy::AssignText(const std::string& text) {
    // Reach comes first so that a dead or wrong-thread proxy raises its exception before anything
    // is weighed, and MayStore gets a live object.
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
        // The weight is that of the whole result, not just the added part. The joined text is
        // complete before Store writes, so a string appended to itself still reads its old text
        // for both halves.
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

namespace {

// The target's copy of the source's function, weighed before it is made: the clone that the
// target keeps, counted to the target's value in place of its own.
template <class TTarget, class TSource>
void CopyWeighedFunction(CModelValueCounts& counts, TTarget* target, const TSource* source) {
    // A null target means that Reach failed in the caller and has already raised, so there is
    // nothing more to report.
    if (!target || !source)
        return;
    if (!counts.MayHold(target, ModelFunctionBytes(source->GetValue())))
        return;
    target->SetValue(source->GetValue());
    // The target is measured anew after the write, so the count describes the function it really
    // keeps.
    counts.Held(target, ModelFunctionBytes(target->GetValue()));
}

} // namespace

CASCaptureCurveProxy& CASCaptureCurveProxy::Assign(const CASConstCaptureCurveProxy& other) {
    // The source is reached before the target. If it is dead, the target is not reached at all, so
    // one exception is raised and the target keeps its function.
    const auto* source = other.Reach(other.view);
    if (source)
        CopyWeighedFunction(holder->ValueCounts(), Reach(object), source);
    return *this;
}

double CASConstCaptureSurfaceProxy::Call(double x, double y) const {
    const auto* reached = Reach(view);
    return reached ? reached->GetValue().Evaluate(x, y) : 0.0;
}

CASCaptureSurfaceProxy& CASCaptureSurfaceProxy::Assign(const CASConstCaptureSurfaceProxy& other) {
    const auto* source = other.Reach(other.view);
    if (source)
        CopyWeighedFunction(holder->ValueCounts(), Reach(object), source);
    return *this;
}

// ---- what scripts write into the model

namespace {

// Measures what a value writes: the bytes of its texts and data blocks, its names, 8 for a
// number.
class CWeighingStream final : public Serialization::IWriteDataStream {
public:
    bool WriteObject(const char* name, const Serialization::ISerialize& object) override {
        Name(name);
        // The object writes its parts back into this same stream, so nested objects add to the one
        // total.
        return object.Serialize(*this);
    }
    bool WriteData(const char* name, const void*, std::size_t size) override {
        return Add(name, size);
    }
    bool WriteString(const char* name, const char* text) override {
        return Add(name, text ? std::strlen(text) + 1 : 1);
    }
    bool WriteDouble(const char* name, const double&) override { return Add(name, 8); }
    bool WriteFloat(const char* name, const float&) override { return Add(name, 8); }
    bool WriteInt64(const char* name, const std::int64_t&) override { return Add(name, 8); }
    bool WriteInt(const char* name, const int&) override { return Add(name, 8); }
    bool WriteBool(const char* name, const bool&) override { return Add(name, 8); }
    // Nothing is really written, so there are no attributes to offer to the objects being
    // measured.
    const Containers::IConstNamedAttributes* GetMetadata() const override { return nullptr; }

    long long Bytes() const { return m_bytes; }

private:
    void Name(const char* name) { m_bytes += name ? static_cast<long long>(std::strlen(name)) : 0; }
    // The name counts along with the data: a double called "gain" adds 4 + 8 = 12 bytes. Both the
    // single size and the running total are capped at LLONG_MAX / 4, which leaves room for callers
    // to double the result. It answers true so that the serializing object carries on to its end.
    bool Add(const char* name, std::size_t bytes) {
        Name(name);
        m_bytes += static_cast<long long>(std::min<std::size_t>(bytes, LLONG_MAX / 4));
        m_bytes = std::min(m_bytes, LLONG_MAX / 4);
        return true;
    }

    long long m_bytes = 0;
};

// State shared by the whole recursive walk: the type ids are looked up once, and the set remembers
// the dictionaries already counted.
struct SDictionaryWeighing {
    int stringTypeId;
    int dictionaryTypeId;
    std::unordered_set<const AngelScript::CScriptDictionary*> seen;
};

long long WeighDictionary(const AngelScript::CScriptDictionary& dictionary,
                          SDictionaryWeighing& weighing, int depth) {
    // A dictionary that is reachable twice counts once, and one that contains itself ends the
    // recursion here.
    if (!weighing.seen.insert(&dictionary).second)
        return 0;
    long long bytes = 0;
    for (auto entry = dictionary.begin(); entry != dictionary.end(); ++entry) {
        // Each entry costs its key and 8 bytes, and strings add their text. For example, {"a": 5,
        // "name": "Bob"} weighs (1 + 8) + (4 + 8 + 3) = 24.
        bytes += static_cast<long long>(entry.GetKey().size()) + 8;
        const int type = entry.GetTypeId();
        if (type == weighing.stringTypeId) {
            // The dictionary holds its strings as objects of their own: this is one.
            if (const auto* text = static_cast<const std::string*>(entry.GetAddressOfValue()))
                bytes += static_cast<long long>(text->size());
        } else if ((type & AngelScript::asTYPEID_MASK_OBJECT) &&
                   depth < AngelScriptEngine::kMaxScriptDataNesting) {
            // Other objects than dictionaries, and dictionaries below the nesting limit, stay at
            // their key and 8 bytes.
            AngelScript::CScriptDictionary* nested = nullptr;
            if (dictionary.Get(entry.GetKey(), &nested, weighing.dictionaryTypeId) && nested) {
                bytes += WeighDictionary(*nested, weighing, depth + 1);
                // Get hands out a handle with a reference of its own, which has to be given back
                // once the nested dictionary is weighed.
                nested->Release();
            }
        }
        // Capping after every entry keeps the sum with the next nested result, itself capped,
        // within range.
        bytes = std::min(bytes, LLONG_MAX / 4);
    }
    return bytes;
}

} // namespace

long long ModelValueBytes(Runtime::IDynamicObject& object) {
    auto* serializer = Runtime::QueryInterface<Serialization::IValueSerialize>(object);
    if (!serializer)
        return 0;
    CWeighingStream stream;
    Serialization::WriteValue(stream, "", *serializer);
    return stream.Bytes();
}

// The type ids come from the engine of the running script. Without an active context the answer is
// 0, so a native caller's dictionary is not weighed.
long long DictionaryValueBytes(const AngelScript::CScriptDictionary& dictionary) {
    AngelScript::asIScriptContext* context = AngelScript::asGetActiveContext();
    AngelScript::asIScriptEngine* engine = context ? context->GetEngine() : nullptr;
    if (!engine)
        return 0;
    SDictionaryWeighing weighing{
        engine->GetTypeIdByDecl("string"), engine->GetTypeIdByDecl("dictionary@"), {}};
    return WeighDictionary(dictionary, weighing, 0);
}

long long ModelFunctionBytes(const Serialization::ISerialize& function) {
    CWeighingStream stream;
    stream.WriteObject("", function);
    return stream.Bytes();
}

// Finds the key under which a value is counted. String, curve and surface proxies count by the
// interface pointer they write through, and that address may differ from the object's own. Using
// the same pointer here lets a property write replace such a count instead of adding a second one
// for the same value. Other objects are counted by their own address.
const void* ModelValueKey(Runtime::IDynamicObject& object) {
    if (auto* text = Runtime::QueryInterface<DataModel::ICaptureString>(object))
        return text;
    if (auto* curve = Runtime::QueryInterface<DataModel::ICaptureCurve>(object))
        return curve;
    if (auto* surface = Runtime::QueryInterface<DataModel::ICaptureSurface>(object))
        return surface;
    return &object;
}

long long CModelValueCounts::Bytes(const void* value) const {
    const auto found = m_counts.find(value);
    return found == m_counts.end() ? 0 : found->second.Bytes();
}

bool CModelValueCounts::MayGrow(long long counted, long long bytes) {
    // Only growth is asked for: going from 6 counted bytes to 12 requests 6, while going from 12
    // to 6 passes at once. The test for more <= 0 must come first, as a negative number would turn
    // into a huge std::size_t.
    const long long more = bytes - counted;
    if (more <= 0 || !AngelScriptEngine::RefusesScriptRequest(static_cast<std::size_t>(more)))
        return true;
    AngelScriptEngine::RaiseScriptOutOfMemory();
    return false;
}

// Belongs after the write and replaces the value's former count; a size of 0 or less drops the
// entry, so Bytes then answers 0.
void CModelValueCounts::Held(const void* value, long long bytes) {
    if (bytes <= 0) {
        m_counts.erase(value);
        return;
    }
    m_counts[value].Take(bytes);
}

bool CModelValueCharge::MayHold(long long bytes) {
    // The same growth rule as for the counts in the map, applied to the one charge that this
    // object keeps itself.
    return CModelValueCounts::MayGrow(m_charge.Bytes(), bytes);
}

// ---- custom properties

bool SaveModelValueTo(Runtime::IDynamicObject& object, AngelScript::CScriptDictionary& dictionary) {
    auto* serializer = Runtime::QueryInterface<Serialization::IValueSerialize>(object);
    // The dictionary stream needs the running script's engine, so without an active context
    // nothing is saved and the answer is false.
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
    // Equals kASConstProperty; the constructor of the writable proxy replaces it with kASProperty
    // afterwards.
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
    // The same object is kept twice, as constModel for reading and model for writing; both must be
    // cleared, or one of them would still lead to the object that is gone.
    CASConstCaptureCustomPropertyProxy::Invalidate();
    model = nullptr;
}

bool CASCaptureCustomPropertyProxy::LoadFrom(const AngelScript::CScriptDictionary& dictionary) {
    Runtime::IDynamicObject* object = Reach(model);
    if (!object)
        return false;
    CModelValueCounts& counts = holder->ValueCounts();
    const void* key = ModelValueKey(*object);
    // The size that the property will have is not known before loading, so the dictionary's own
    // weight stands in for it. A refusal leaves the property untouched.
    if (!counts.MayHold(key, DictionaryValueBytes(dictionary)))
        return false;
    const bool loaded = LoadModelValueFrom(*object, dictionary);
    // Counted whether or not the load succeeded, from what the property holds now, so that a
    // failed load leaves no outdated count.
    counts.Held(key, ModelValueBytes(*object));
    return loaded;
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
    // The pointers are tested by hand instead of through Reach, so a single exception covers
    // either side being gone or not answering the property interface, and nothing is written.
    if (!source || !target) {
        RaiseDeadObject();
        return *this;
    }
    CModelValueCounts& counts = holder->ValueCounts();
    const void* key = ModelValueKey(*model);
    // The source's present size is the estimate for the copy; the exact count follows from the
    // target once it is written.
    if (!counts.MayHold(key, ModelValueBytes(*other.constModel)))
        return *this;
    target->SetValue(source->GetValue());
    counts.Held(key, ModelValueBytes(*model));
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
    // The value holds its own clone: later changes of the curve leave the property as it is. Both
    // the value made here and the property's copy of it are weighed before either is made.
    CModelValueCounts& counts = holder->ValueCounts();
    const void* key = ModelValueKey(*model);
    // A function that measures 100 bytes is weighed as 200, for the local value and the property's
    // copy. The local one ends with this method, so the count below covers only what the property
    // keeps.
    if (!counts.MayHold(key, 2 * ModelFunctionBytes(curve.view->GetValue())))
        return *this;
    const DataModel::Objects::CFunctionPropertyValue value(&curve.view->GetValue());
    target->SetValue(value);
    counts.Held(key, ModelValueBytes(*model));
    return *this;
}

} // namespace Tovik::AppEngineAngelScript
