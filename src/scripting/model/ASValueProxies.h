#pragma once

#include "datamodel/capture/Forward.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/model/ASObjectsHolder.h"

#include <cstddef>
#include <string>
#include <unordered_map>

namespace AngelScript {
class CScriptDictionary;
}

namespace Tovik::Runtime {
class IDynamicObject;
}

namespace Tovik::Serialization {
class ISerialize;
}

namespace Tovik::AppEngineAngelScript {

// A read-only value proxy: the read-only view of its model object (not owned).
template <class TView, int Kind>
struct TASConstValueProxy : CASProxyBase {
    TASConstValueProxy(CASObjectsHolder* holder, TView* constView)
        : CASProxyBase(holder)
        , view(constView) {
        kind = Kind;
    }
    void Invalidate() override { view = nullptr; }

    TView* view;
};

// A writable value proxy over its read-only one: the writable object (not owned) besides the
// view derived from it.
template <class TConstProxy, class TObject, int Kind>
struct TASValueProxy : TConstProxy {
    TASValueProxy(CASObjectsHolder* holder, TObject* writable)
        : TConstProxy(holder, writable)
        , object(writable) {
        this->kind = Kind;
    }
    void Invalidate() override {
        TConstProxy::Invalidate();
        object = nullptr;
    }

    // SetValue(the other's value); nothing when the other is dead.
    void CopyFrom(const TConstProxy& other) {
        const auto* source = other.Reach(other.view);
        if (!source)
            return;
        if (auto* reached = this->Reach(object))
            reached->SetValue(source->GetValue());
    }

    TObject* object;
};

// The proxies of the model's values: script operators turned into GetValue and SetValue of the
// capture objects, resolved once when built (the custom-property proxies look their interfaces
// up on every call). A dead proxy raises "Dead object access" and answers 0, "", false or
// itself, touching no model pointer. Every assignment answers the proxy itself.

struct CASConstCaptureParamProxy : TASConstValueProxy<DataModel::IConstCaptureParam, 2> {
    using TASConstValueProxy::TASConstValueProxy;

    double Value() const;
    double Add(double argument) const;
    double Subtract(double argument) const;
    double Multiply(double argument) const;
    double Divide(double argument) const;
};

struct CASCaptureParamProxy
    : TASValueProxy<CASConstCaptureParamProxy, DataModel::ICaptureParam, 1> {
    using TASValueProxy::TASValueProxy;

    CASCaptureParamProxy& Assign(double value);
    CASCaptureParamProxy& AssignBool(bool value);
    CASCaptureParamProxy& PostIncrement();
    CASCaptureParamProxy& PostDecrement();
    CASCaptureParamProxy& AddAssign(double argument);
    CASCaptureParamProxy& SubtractAssign(double argument);
    CASCaptureParamProxy& MultiplyAssign(double argument);
    CASCaptureParamProxy& DivideAssign(double argument);

private:
    template <class TOperation>
    CASCaptureParamProxy& Update(TOperation operation);
};

struct CASConstCaptureStringProxy : TASConstValueProxy<DataModel::IConstCaptureString, 4> {
    using TASConstValueProxy::TASConstValueProxy;

    // A null value reads as "". A value too long for the run's budget raises "Out of memory"
    // and reads as "" too.
    std::string Value() const;
    // The value, unweighed: for a write that weighed what it makes.
    std::string Text() const;
    std::string Append(const CASConstCaptureStringProxy& other) const;
    std::string AppendText(const std::string& text) const;
};

struct CASCaptureStringProxy
    : TASValueProxy<CASConstCaptureStringProxy, DataModel::ICaptureString, 3> {
    using TASValueProxy::TASValueProxy;

    CASCaptureStringProxy& AssignText(const std::string& text);
    // A dead other string reads as "", which is still stored.
    CASCaptureStringProxy& Assign(const CASConstCaptureStringProxy& other);
    CASCaptureStringProxy& AppendAssign(const CASConstCaptureStringProxy& other);
    CASCaptureStringProxy& AppendAssignText(const std::string& text);

private:
    // Whether a value of this many bytes may be made and stored; raises "Out of memory" when not.
    bool MayStore(std::size_t length);
    void Store(const std::string& text);
};

struct CASConstCaptureCurveProxy : TASConstValueProxy<DataModel::IConstCaptureCurve, 6> {
    using TASConstValueProxy::TASConstValueProxy;

    double Call(double x) const;
};

struct CASCaptureCurveProxy
    : TASValueProxy<CASConstCaptureCurveProxy, DataModel::ICaptureCurve, 5> {
    using TASValueProxy::TASValueProxy;

    // Writes nothing when the other curve is dead. The copy is weighed before it is made: past
    // the budget "Out of memory" and the curve keeps its function.
    CASCaptureCurveProxy& Assign(const CASConstCaptureCurveProxy& other);
};

struct CASConstCaptureSurfaceProxy : TASConstValueProxy<DataModel::IConstCaptureSurface, 8> {
    using TASConstValueProxy::TASConstValueProxy;

    double Call(double x, double y) const;
};

struct CASCaptureSurfaceProxy
    : TASValueProxy<CASConstCaptureSurfaceProxy, DataModel::ICaptureSurface, 7> {
    using TASValueProxy::TASValueProxy;

    // As the curve's.
    CASCaptureSurfaceProxy& Assign(const CASConstCaptureSurfaceProxy& other);
};

// What the object's value holds, as its serialised form measures it (texts, data blocks, names,
// numbers); 0 without a value serializer.
long long ModelValueBytes(Runtime::IDynamicObject& object);
// The most that a model value read from the dictionary could hold: its texts (data blocks are
// decoded from texts no shorter than they), names and numbers, through the nested dictionaries
// that a read reaches, each weighed once.
long long DictionaryValueBytes(const AngelScript::CScriptDictionary& dictionary);

// What a function holds, as its serialised form measures it.
long long ModelFunctionBytes(const Serialization::ISerialize& function);

// The key of the object's value in CModelValueCounts: its writable string, curve or surface when
// it is one (what the value proxies write through), else the object itself.
const void* ModelValueKey(Runtime::IDynamicObject& object);

// What the scripts' writes made the model keep, counted to the skin once per model value, keyed
// by the value (ModelValueKey), whichever proxy wrote it (the value's own, a group's holding it, a
// property's): writing a value again replaces its count, never adds one. The counts go with the
// holder of the proxies that wrote them (CASObjectsHolder::ValueCounts), as the values go with
// the model. The holder's thread only.
class CModelValueCounts {
public:
    long long Bytes(const void* value) const;
    // Whether values counted `counted` bytes now may come to hold `bytes`: false, with "Out of
    // memory" raised, when the growth would take the skin past its budget.
    static bool MayGrow(long long counted, long long bytes);
    bool MayHold(const void* value, long long bytes) { return MayGrow(Bytes(value), bytes); }
    // Counts the value at `bytes` in place of what it was counted (0: nothing).
    void Held(const void* value, long long bytes);

private:
    std::unordered_map<const void*, AngelScriptEngine::CScriptCharge> m_counts;
};

// What a script's writes keep in the model through one proxy, counted to its skin: a write is
// weighed before it is made (MayHold: "Out of memory" raised and nothing written when the skin's
// budget cannot hold what the model would keep more), and counted once made (Held).
class CModelValueCharge {
public:
    bool MayHold(long long bytes);
    void Held(long long bytes) { m_charge.Take(bytes); }
    long long Bytes() const { return m_charge.Bytes(); }
    void Drop() { m_charge = {}; }

private:
    AngelScriptEngine::CScriptCharge m_charge;
};

// The object's value as the entry "" of the dictionary, through its value serializer; false
// without one or without an active script context.
bool SaveModelValueTo(Runtime::IDynamicObject& object, AngelScript::CScriptDictionary& dictionary);
// The object's value from the entry "" of the dictionary, through its value deserializer.
bool LoadModelValueFrom(Runtime::IDynamicObject& object,
                        const AngelScript::CScriptDictionary& dictionary);

struct CASConstCaptureCustomPropertyProxy : CASProxyBase {
    CASConstCaptureCustomPropertyProxy(CASObjectsHolder* holder, Runtime::IDynamicObject* model);
    void Invalidate() override;

    // Writes the value as the entry "" of the dictionary through the object's value serializer;
    // false without one, without an active script context, or when dead (which also raises).
    bool SaveTo(AngelScript::CScriptDictionary& dictionary) const;

    Runtime::IDynamicObject* constModel;
};

// Its writes are counted to the model value (CModelValueCounts).
struct CASCaptureCustomPropertyProxy : CASConstCaptureCustomPropertyProxy {
    CASCaptureCustomPropertyProxy(CASObjectsHolder* holder, Runtime::IDynamicObject* model);
    void Invalidate() override;

    bool LoadFrom(const AngelScript::CScriptDictionary& dictionary);
    CASCaptureCustomPropertyProxy& Assign(const CASConstCaptureCustomPropertyProxy& other);
    // Stores a function property value holding a copy of the curve's function.
    CASCaptureCustomPropertyProxy& AssignCurve(const CASConstCaptureCurveProxy& curve);

    Runtime::IDynamicObject* model;
};

} // namespace Tovik::AppEngineAngelScript
