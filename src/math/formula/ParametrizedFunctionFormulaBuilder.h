#pragma once

#include "math/formula/FormulaBuilder.h"
#include "math/functions/ParametrizedFunction.h"

#include <vector>

namespace Tovik::Math {

// The local builder that a parametrized builder of T extends.
template <class T>
struct TLocalFormulaBuilderOf;
template <>
struct TLocalFormulaBuilderOf<IConstant> {
    using Type = CConstantFormulaBuilder;
};
template <>
struct TLocalFormulaBuilderOf<IFunction> {
    using Type = CFunctionFormulaBuilder;
};
template <>
struct TLocalFormulaBuilderOf<IBinaryFunction> {
    using Type = CBinaryFunctionFormulaBuilder;
};

// A formula builder that, besides what its local builder knows, accepts every other name as a
// bindable object of the parametrized function under construction: a name used as a value
// becomes a constant 0, a name called with one argument a curve proxy (unbound: the identity), a
// name called with two arguments a surface proxy (unbound: the average). Every occurrence is its
// own object, listed under its name in the target as the walk meets it. The local operation runs
// first, so "pi", the variables and the library calls keep their meaning: a one-argument call of
// a unary library name (sin, sqrt, ...) never names a model curve, and min, max and bitvalue with
// two arguments never name a model surface, while min(a) names a curve and sin(a, b) a surface.
//
// The target is borrowed and must outlive the build. The objects listed in it belong to the
// built tree: after a failed build the target lists objects that are gone and must be destroyed
// unused, as the Create*FromFormula entry points do. One build, one thread.
template <class T>
class TParametrizedFunctionFormulaBuilder : public TLocalFormulaBuilderOf<T>::Type {
public:
    using CLocalBuilder = typename TLocalFormulaBuilderOf<T>::Type;

    // The variable names, where the kind has any, go to the local builder.
    template <class... VariableNames>
    explicit TParametrizedFunctionFormulaBuilder(TParametrizedFunction<T>* target,
                                                 const VariableNames&... variableNames)
        : CLocalBuilder(variableNames...)
        , m_target(target) {}

    // The parameter constants made so far, by address: the objects whose values the target's
    // owner sets after the build.
    const std::vector<const void*>& GetParameters() const { return m_parameters; }

protected:
    std::unique_ptr<T> BuildParameter(const CFormulaNode& node) override;
    std::unique_ptr<T> BuildCall1(const CFormulaNode& node) override;
    std::unique_ptr<T> BuildCall2(const CFormulaNode& node) override;

private:
    TParametrizedFunction<T>* m_target;
    std::vector<const void*> m_parameters;
};

extern template class TParametrizedFunctionFormulaBuilder<IConstant>;
extern template class TParametrizedFunctionFormulaBuilder<IFunction>;
extern template class TParametrizedFunctionFormulaBuilder<IBinaryFunction>;

// Curves of one variable ("x" unless named) with bindable parameters, curves and surfaces.
class CParametrizedFunctionFormulaBuilder : public TParametrizedFunctionFormulaBuilder<IFunction> {
public:
    explicit CParametrizedFunctionFormulaBuilder(TParametrizedFunction<IFunction>* target,
                                                 const char* variableName = "x")
        : TParametrizedFunctionFormulaBuilder(target, variableName) {}
};

// Surfaces of two variables ("x" and "y" unless named) with bindable parameters, curves and
// surfaces.
class CParametrizedBinaryFunctionFormulaBuilder
    : public TParametrizedFunctionFormulaBuilder<IBinaryFunction> {
public:
    explicit CParametrizedBinaryFunctionFormulaBuilder(
        TParametrizedFunction<IBinaryFunction>* target, const char* xVariableName = "x",
        const char* yVariableName = "y")
        : TParametrizedFunctionFormulaBuilder(target, xVariableName, yVariableName) {}
};

// Entry points: a new parametrized function that owns the built function and lists its bindable
// names (the caller deletes it), or null when the formula does not build. The log (null allowed)
// receives the parser's warnings about dropped text. The function is flattened as the local
// entry points' are, its parameters and proxies read at every evaluation.
TIParametrizedFunction<IConstant>*
CreateParametrizedConstantFromFormula(const char* text, Core::IMessageLog* log = nullptr);
TIParametrizedFunction<IFunction>*
CreateParametrizedFunctionFromFormula(const char* text, const char* variableName,
                                      Core::IMessageLog* log = nullptr);
TIParametrizedFunction<IBinaryFunction>*
CreateParametrizedBinaryFunctionFromFormula(const char* text, const char* xVariableName,
                                            const char* yVariableName,
                                            Core::IMessageLog* log = nullptr);

} // namespace Tovik::Math
