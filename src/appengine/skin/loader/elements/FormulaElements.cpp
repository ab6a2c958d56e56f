// The formula elements (FORMULA_PARAM, FORMULA_CURVE, FORMULA_SURFACE): read-only objects whose
// value a formula computes from other model objects, bound to them by name when the model is
// linked; and the pre-parse check that makes every name a formula reads required.
//
// Both passes build a formula with the element's own variable names ("variable", "x_variable",
// "y_variable"), so a name that is a variable in the build pass is never required as an object
// in the pre-parse pass, and the other way round.

#include "appengine/skin/loader/SkinModelFactory.h"

#include "appengine/skin/loader/ConnectCommands.h"
#include "appengine/skin/model/ParametrizedCaptureObject.h"
#include "core/log/MessageLog.h"
#include "core/text/ConstValueIterator.h"
#include "math/formula/ParametrizedFunctionFormulaBuilder.h"

#include <memory>
#include <string>

namespace Tovik::AppEngine {

using Containers::IConstNamedAttributes;
using Math::IBinaryFunction;
using Math::IConstant;
using Math::IFunction;
using Math::TIParametrizedFunction;

namespace {

using CNames = Containers::IConstValueIterator<const char*>;

// The formula of an element with its variable names; null when it is missing or does not build.
TIParametrizedFunction<IConstant>* BuildParamFormula(const IConstNamedAttributes& attributes,
                                                     Core::IMessageLog* log) {
    const char* text = attributes.GetAttribute("formula");
    return text ? Math::CreateParametrizedConstantFromFormula(text, log) : nullptr;
}

TIParametrizedFunction<IFunction>* BuildCurveFormula(const IConstNamedAttributes& attributes,
                                                     Core::IMessageLog* log) {
    const char* text = attributes.GetAttribute("formula");
    const char* variable = attributes.GetAttribute("variable");
    return text ? Math::CreateParametrizedFunctionFromFormula(text, variable ? variable : "x", log)
                : nullptr;
}

TIParametrizedFunction<IBinaryFunction>*
BuildSurfaceFormula(const IConstNamedAttributes& attributes, Core::IMessageLog* log) {
    const char* text = attributes.GetAttribute("formula");
    const char* x = attributes.GetAttribute("x_variable");
    const char* y = attributes.GetAttribute("y_variable");
    return text ? Math::CreateParametrizedBinaryFunctionFromFormula(text, x ? x : "x", y ? y : "y",
                                                                    log)
                : nullptr;
}

// Walks the names of one list of a formula and deletes the iterator.
template <class TVisit>
void ForEachName(CNames* names, TVisit visit) {
    std::unique_ptr<CNames> owned(names);
    if (!owned)
        return;
    for (owned->First(); !owned->IsEnd(); owned->Next())
        visit(owned->GetValue());
}

} // namespace

template <class T>
bool CSkinModelFactory::CheckFormulaObject(const char* identifier,
                                           const TIParametrizedFunction<T>* formula) {
    if (!formula) {
        Log(0,
            (std::string(identifier ? identifier : "") + ": cannot create object (invalid formula)")
                .c_str());
        return false;
    }
    auto require = [this](const char* name) {
        m_requiredObjects->Expose(name);
    };
    ForEachName(formula->CreateParamNamesIterator(), require);
    ForEachName(formula->CreateCurveNamesIterator(), require);
    ForEachName(formula->CreateSurfaceNamesIterator(), require);
    return true;
}

template bool CSkinModelFactory::CheckFormulaObject(const char*,
                                                    const TIParametrizedFunction<IConstant>*);
template bool CSkinModelFactory::CheckFormulaObject(const char*,
                                                    const TIParametrizedFunction<IFunction>*);
template bool CSkinModelFactory::CheckFormulaObject(const char*,
                                                    const TIParametrizedFunction<IBinaryFunction>*);

namespace {

// The pre-parse of one formula element: its formula is checked only when it has an id.
template <class T>
bool PreParseFormula(CSkinModelFactory& factory, const IConstNamedAttributes& attributes,
                     TIParametrizedFunction<T>* (*build)(const IConstNamedAttributes&,
                                                         Core::IMessageLog*)) {
    const char* id = attributes.GetAttribute("id");
    if (!id || !*id)
        return true;
    std::unique_ptr<TIParametrizedFunction<T>> formula(build(attributes, nullptr));
    return factory.CheckFormulaObject<T>(id, formula.get());
}

// Binds one name a formula object reads, refusing a source that is the object or reads it,
// directly or through other formula objects.
template <class TObject, class TSource, class TMethod>
class TFormulaInputCommand : public TConnectByRefWithIdCommand<TObject, TSource, TMethod> {
public:
    TFormulaInputCommand(CSkinModelFactory& factory, TObject* object, TMethod method,
                         const char* name)
        : TConnectByRefWithIdCommand<TObject, TSource, TMethod>(
              factory.GetObjects(), object, method, name, nullptr, factory.GetTargetWatcher())
        , m_factory(factory)
        , m_object(object)
        , m_name(name) {}

    bool Execute() override {
        const TSource* source =
            m_factory.GetObjects().template GetTypedObject<TSource>(m_name.Get(), false);
        const auto* formula = dynamic_cast<const DataModel::Objects::IFormulaSources*>(source);
        if (formula && DataModel::Objects::IFormulaSources::Reads(formula, m_object)) {
            if (Core::IMessageLog* log = m_factory.GetMessageLog())
                log->LogMessage(0,
                                (std::string("Cannot read '") + m_name.Get() +
                                 "' in a formula: it reads the formula's own object.")
                                    .c_str(),
                                0);
            return false;
        }
        return TConnectByRefWithIdCommand<TObject, TSource, TMethod>::Execute();
    }

private:
    CSkinModelFactory& m_factory;
    const TObject* m_object;
    CCommandText m_name;
};

// Queues one deferred binding per name the formula reads, parameters, then curves, then
// surfaces.
template <class TObject, class TFormula>
void QueueInputs(CSkinModelFactory& factory, TObject* object, const TFormula& formula) {
    ForEachName(formula.CreateParamNamesIterator(), [&](const char* name) {
        factory.AddLinkCommand(new TFormulaInputCommand<TObject, DataModel::IConstCaptureParam,
                                                        decltype(&TObject::ConnectParam)>(
            factory, object, &TObject::ConnectParam, name));
    });
    ForEachName(formula.CreateCurveNamesIterator(), [&](const char* name) {
        factory.AddLinkCommand(new TFormulaInputCommand<TObject, DataModel::IConstCaptureCurve,
                                                        decltype(&TObject::ConnectCurve)>(
            factory, object, &TObject::ConnectCurve, name));
    });
    ForEachName(formula.CreateSurfaceNamesIterator(), [&](const char* name) {
        factory.AddLinkCommand(new TFormulaInputCommand<TObject, DataModel::IConstCaptureSurface,
                                                        decltype(&TObject::ConnectSurface)>(
            factory, object, &TObject::ConnectSurface, name));
    });
}

} // namespace

bool CSkinModelFactory::PreParseFormulaParam(const IConstNamedAttributes& attributes) {
    const bool result = PreParseFormula<IConstant>(*this, attributes, &BuildParamFormula);
    PreParseCommon(attributes);
    return result;
}

bool CSkinModelFactory::PreParseFormulaCurve(const IConstNamedAttributes& attributes) {
    const bool result = PreParseFormula<IFunction>(*this, attributes, &BuildCurveFormula);
    PreParseCommon(attributes);
    return result;
}

bool CSkinModelFactory::PreParseFormulaSurface(const IConstNamedAttributes& attributes) {
    const bool result = PreParseFormula<IBinaryFunction>(*this, attributes, &BuildSurfaceFormula);
    PreParseCommon(attributes);
    return result;
}

bool CSkinModelFactory::StartFormulaParam(const IConstNamedAttributes& attributes) {
    using DataModel::Objects::CParametrizedCaptureParam;
    const char* id = nullptr;
    if (!ReadElementId(attributes, "param", id))
        return false;
    std::unique_ptr<TIParametrizedFunction<IConstant>> formula(
        BuildParamFormula(attributes, m_log));
    if (!formula) {
        Log(0, "Cannot create param, invalid formula.");
        return false;
    }
    if (!m_requiredObjects->IsExposed(id))
        return true;
    const auto& inputs = *formula; // the names stay readable in the object
    auto* param = new CParametrizedCaptureParam(formula.release());
    // Handed to the model before its description is read: value texts that follow run-time
    // changes refer to the description. A refused object stays the model's; nothing is linked.
    if (!m_targetModel->AddDisconnectableConstParam(id, param, m_requiredObjects, true))
        return false;
    const bool read = ReadParamInfo(param->m_info, attributes, nullptr);
    ApplyPersistenceAttributes(id, attributes);
    QueueInputs(*this, param, inputs);
    return read;
}

bool CSkinModelFactory::StartFormulaCurve(const IConstNamedAttributes& attributes) {
    using DataModel::Objects::CParametrizedCaptureCurve;
    const char* id = nullptr;
    if (!ReadElementId(attributes, "curve", id))
        return false;
    std::unique_ptr<TIParametrizedFunction<IFunction>> formula(
        BuildCurveFormula(attributes, m_log));
    if (!formula) {
        Log(0, "Cannot create curve, invalid formula.");
        return false;
    }
    if (!m_requiredObjects->IsExposed(id))
        return true;
    const auto& inputs = *formula; // the names stay readable in the object
    auto* curve = new CParametrizedCaptureCurve(formula.release());
    // Handed to the model before its axes are read: their descriptions stay with the model. A
    // refused object stays the model's; nothing is linked.
    if (!m_targetModel->AddDisconnectableConstCurve(id, curve, m_requiredObjects, true))
        return false;
    const bool result = ReadAxes(curve->m_info, attributes);
    ApplyPersistenceAttributes(id, attributes);
    QueueInputs(*this, curve, inputs);
    return result;
}

bool CSkinModelFactory::StartFormulaSurface(const IConstNamedAttributes& attributes) {
    using DataModel::Objects::CParametrizedCaptureSurface;
    const char* id = nullptr;
    if (!ReadElementId(attributes, "surface", id))
        return false;
    std::unique_ptr<TIParametrizedFunction<IBinaryFunction>> formula(
        BuildSurfaceFormula(attributes, m_log));
    if (!formula) {
        Log(0, "Cannot create surface, invalid formula.");
        return false;
    }
    if (!m_requiredObjects->IsExposed(id))
        return true;
    const auto& inputs = *formula; // the names stay readable in the object
    auto* surface = new CParametrizedCaptureSurface(formula.release());
    if (!m_targetModel->AddDisconnectableConstSurface(id, surface, m_requiredObjects, true))
        return false;
    const bool result = ReadAxes(surface->m_info, attributes);
    ApplyPersistenceAttributes(id, attributes);
    QueueInputs(*this, surface, inputs);
    return result;
}

const Core::TIConstValue<double>* CSkinModelFactory::AddTriggerCondition(const char* text) {
    using DataModel::Objects::CParametrizedCaptureParam;
    std::unique_ptr<TIParametrizedFunction<IConstant>> formula(
        text ? Math::CreateParametrizedConstantFromFormula(text, m_log) : nullptr);
    if (!formula) {
        Log(0, "Cannot create action trigger, invalid condition formula.");
        return nullptr;
    }
    const auto& inputs = *formula; // the names stay readable in the object
    auto* condition = new CParametrizedCaptureParam(formula.release());
    QueueInputs(*this, condition, inputs);
    m_targetModel->AddDisconnectableObject(condition, true);
    return condition;
}

} // namespace Tovik::AppEngine
