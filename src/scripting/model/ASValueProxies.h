#pragma once

#include "datamodel/capture/Forward.h"
#include "scripting/model/ASObjectsHolder.h"

#include <string>

namespace AngelScript {
class CScriptDictionary;
}

namespace Tovik::Runtime {
class IDynamicObject;
}

namespace Tovik::AppEngineAngelScript {

// The proxies of the model's values: script operators turned into GetValue and SetValue of the
// capture objects, resolved once when built (the custom-property proxies look their interfaces
// up on every call). A dead proxy raises "Dead object access" and answers 0, "", false or
// itself, touching no model pointer. Every assignment answers the proxy itself.

struct CASConstCaptureParamProxy : CASProxyBase {
    CASConstCaptureParamProxy(CASObjectsHolder* holder, DataModel::IConstCaptureParam* view);
    void Invalidate() override;

    double Value() const;
    double Add(double argument) const;
    double Subtract(double argument) const;
    double Multiply(double argument) const;
    double Divide(double argument) const;

    DataModel::IConstCaptureParam* view;
};

struct CASCaptureParamProxy : CASConstCaptureParamProxy {
    CASCaptureParamProxy(CASObjectsHolder* holder, DataModel::ICaptureParam* object);
    void Invalidate() override;

    CASCaptureParamProxy& Assign(double value);
    CASCaptureParamProxy& AssignBool(bool value);
    CASCaptureParamProxy& PostIncrement();
    CASCaptureParamProxy& PostDecrement();
    CASCaptureParamProxy& AddAssign(double argument);
    CASCaptureParamProxy& SubtractAssign(double argument);
    CASCaptureParamProxy& MultiplyAssign(double argument);
    CASCaptureParamProxy& DivideAssign(double argument);

    DataModel::ICaptureParam* object;

private:
    template <class TOperation>
    CASCaptureParamProxy& Update(TOperation operation);
};

struct CASConstCaptureStringProxy : CASProxyBase {
    CASConstCaptureStringProxy(CASObjectsHolder* holder, DataModel::IConstCaptureString* view);
    void Invalidate() override;

    // A null value reads as "".
    std::string Value() const;
    std::string Append(const CASConstCaptureStringProxy& other) const;
    std::string AppendText(const std::string& text) const;

    DataModel::IConstCaptureString* view;
};

struct CASCaptureStringProxy : CASConstCaptureStringProxy {
    CASCaptureStringProxy(CASObjectsHolder* holder, DataModel::ICaptureString* object);
    void Invalidate() override;

    CASCaptureStringProxy& AssignText(const std::string& text);
    // A dead other string reads as "", which is still stored.
    CASCaptureStringProxy& Assign(const CASConstCaptureStringProxy& other);
    CASCaptureStringProxy& AppendAssign(const CASConstCaptureStringProxy& other);
    CASCaptureStringProxy& AppendAssignText(const std::string& text);

    DataModel::ICaptureString* object;

private:
    void Store(const std::string& text);
};

struct CASConstCaptureCurveProxy : CASProxyBase {
    CASConstCaptureCurveProxy(CASObjectsHolder* holder, DataModel::IConstCaptureCurve* view);
    void Invalidate() override;

    double Call(double x) const;

    DataModel::IConstCaptureCurve* view;
};

struct CASCaptureCurveProxy : CASConstCaptureCurveProxy {
    CASCaptureCurveProxy(CASObjectsHolder* holder, DataModel::ICaptureCurve* object);
    void Invalidate() override;

    // Writes nothing when the other curve is dead.
    CASCaptureCurveProxy& Assign(const CASConstCaptureCurveProxy& other);

    DataModel::ICaptureCurve* object;
};

struct CASConstCaptureSurfaceProxy : CASProxyBase {
    CASConstCaptureSurfaceProxy(CASObjectsHolder* holder, DataModel::IConstCaptureSurface* view);
    void Invalidate() override;

    double Call(double x, double y) const;

    DataModel::IConstCaptureSurface* view;
};

struct CASCaptureSurfaceProxy : CASConstCaptureSurfaceProxy {
    CASCaptureSurfaceProxy(CASObjectsHolder* holder, DataModel::ICaptureSurface* object);
    void Invalidate() override;

    CASCaptureSurfaceProxy& Assign(const CASConstCaptureSurfaceProxy& other);

    DataModel::ICaptureSurface* object;
};

struct CASConstCaptureCustomPropertyProxy : CASProxyBase {
    CASConstCaptureCustomPropertyProxy(CASObjectsHolder* holder, Runtime::IDynamicObject* model);
    void Invalidate() override;

    // Writes the value as the entry "" of the dictionary through the object's value serializer;
    // false without one, without an active script context, or when dead (which also raises).
    bool SaveTo(AngelScript::CScriptDictionary& dictionary) const;

    Runtime::IDynamicObject* constModel;
};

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
