/*
 * Builds parametrized functions from formula text. A name that the local builder leaves unresolved
 * can become a placeholder, a constant for a value or a proxy for a call, which is listed in the
 * target and also becomes part of the tree. Each overridden step asks the local builder first and
 * looks at the node itself only when that gives null. CreateParametrized makes the target, builds
 * against it, flattens the tree with the collected parameter addresses and moves the finished
 * function into the target. A null result or an exception on the way reaches the caller as null.
 */
#include "math/formula/ParametrizedFunctionFormulaBuilder.h"

#include "math/functions/Constant.h"
#include "math/functions/ConstantFunction.h"
#include "math/functions/FlattenedFunction.h"
#include "math/functions/FunctionProxy.h"

#include <utility>

namespace Tovik::Math {

template <class T>
std::unique_ptr<T>
TParametrizedFunctionFormulaBuilder<T>::BuildParameter(const CFormulaNode& node) {
    if (std::unique_ptr<T> known = CLocalBuilder::BuildParameter(node)) {
        return known;
    }
    const char* name = GetFormulaParameterName(node);
    if (name == nullptr || m_target == nullptr) {
        return nullptr;
    }
    auto constant = std::make_unique<typename TParametrizedFunction<T>::CParameter>(0.0);
    // The target gets a plain pointer while the unique_ptr keeps ownership, which the return below
    // passes on to the tree. When the name is refused, the constant dies here.
    if (!m_target->AddParameter(name, constant.get())) {
        return nullptr;
    }
    // Recorded only once the target has accepted it, so GetParameters holds no constant that
    // AddParameter refused.
    m_parameters.push_back(constant.get());
    return constant;
}

template <class T>
std::unique_ptr<T> TParametrizedFunctionFormulaBuilder<T>::BuildCall1(const CFormulaNode& node) {
    if (std::unique_ptr<T> known = CLocalBuilder::BuildCall1(node)) {
        return known;
    }
    const char* name = node.GetText();
    // A unary library name that gets this far was not built by the local step. It is refused, so
    // that a failed sin(...) stays a failure and does not turn into a curve called sin.
    if (node.GetChildCount() != 1 || *name == '\0' || m_target == nullptr ||
        FindUnaryFormulaFunction(name) != nullptr) {
        return nullptr;
    }
    auto proxy = std::make_unique<CFunctionProxy>();
    if (!m_target->AddCurve(name, proxy.get())) {
        return nullptr;
    }
    // The argument first, then the curve.
    return this->BuildUnaryOperation(node, std::move(proxy));
}

template <class T>
std::unique_ptr<T> TParametrizedFunctionFormulaBuilder<T>::BuildCall2(const CFormulaNode& node) {
    if (std::unique_ptr<T> known = CLocalBuilder::BuildCall2(node)) {
        return known;
    }
    const char* name = node.GetText();
    // Only binary library names are refused: min(a, b) cannot become a surface, while sin(a, b)
    // passes this test and is offered to AddSurface as "sin".
    if (node.GetChildCount() != 2 || *name == '\0' || m_target == nullptr ||
        FindBinaryFormulaFunction(name) != nullptr) {
        return nullptr;
    }
    auto proxy = std::make_unique<CBinaryFunctionProxy>();
    if (!m_target->AddSurface(name, proxy.get())) {
        return nullptr;
    }
    // The surface at the two arguments.
    return this->BuildBinaryOperation(node, std::move(proxy));
}

// The member templates are defined in this source file, so every kind used elsewhere needs its
// line here to match the extern declarations in the header.
template class TParametrizedFunctionFormulaBuilder<IConstant>;
template class TParametrizedFunctionFormulaBuilder<IFunction>;
template class TParametrizedFunctionFormulaBuilder<IBinaryFunction>;

namespace {

// Builds into a new parametrized function, which owns the built function on success and is
// destroyed with everything it listed on failure.
template <class T, class Builder, class... VariableNames>
TIParametrizedFunction<T>* CreateParametrized(const char* text, Core::IMessageLog* log,
                                              const VariableNames&... variableNames) {
    try {
        // Declared first and so destroyed last: the builder borrows its address, and on failure it
        // goes after the tree whose objects it lists.
        auto result = std::make_unique<TParametrizedFunction<T>>();
        Builder builder(result.get(), variableNames...);
        std::unique_ptr<T> tree = builder.Build(text, log);
        // Flattened, with the parameters read at every evaluation (listed by the build).
        std::unique_ptr<T> function = Flatten(std::move(tree), builder.GetParameters());
        if (!function) {
            return nullptr;
        }
        // Ownership moves in two steps: the function to the result, then the result to the caller.
        result->SetFunction(function.release());
        return result.release();
    } catch (...) {
        return nullptr;
    }
}

} // namespace

TIParametrizedFunction<IConstant>* CreateParametrizedConstantFromFormula(const char* text,
                                                                         Core::IMessageLog* log) {
    return CreateParametrized<IConstant, TParametrizedFunctionFormulaBuilder<IConstant>>(text, log);
}

TIParametrizedFunction<IFunction>* CreateParametrizedFunctionFromFormula(const char* text,
                                                                         const char* variableName,
                                                                         Core::IMessageLog* log) {
    // The log comes before the variable name because the names form the trailing parameter pack;
    // for a constant that pack is empty.
    return CreateParametrized<IFunction, CParametrizedFunctionFormulaBuilder>(text, log,
                                                                              variableName);
}

TIParametrizedFunction<IBinaryFunction>*
CreateParametrizedBinaryFunctionFromFormula(const char* text, const char* xVariableName,
                                            const char* yVariableName, Core::IMessageLog* log) {
    return CreateParametrized<IBinaryFunction, CParametrizedBinaryFunctionFormulaBuilder>(
        text, log, xVariableName, yVariableName);
}

} // namespace Tovik::Math
