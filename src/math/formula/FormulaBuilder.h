#pragma once

#include "core/CharString.h"
#include "math/formula/FormulaNode.h"
#include "math/functions/Function.h"

#include <memory>

namespace Tovik::Core {
class IMessageLog;
}

namespace Tovik::Math {

// Turns a formula text into a tree of the library's function objects of one kind: a constant
// (IConstant), a curve (IFunction) or a surface (IBinaryFunction). Operators become
// combinations, one-argument calls compositions, two-argument library calls combinations,
// numbers constants and "if" an If function; one object per tree node, nothing folded. Every
// operator and library function in the result is a private clone of the shared instance, so a
// built tree shares nothing with other trees.
//
// The local builders know no names but "pi" and the variables of their kind; any other name
// fails the build. The parametrized builders (ParametrizedFunctionFormulaBuilder.h) accept
// other names as bindable objects by overriding BuildParameter, BuildCall1 and BuildCall2.
//
// Failure: every failure yields null; the builders log nothing of their own. The only messages
// are the parser's warnings about unreadable text that it dropped, which go to the log given to
// Build. Trees deeper than kMaxNodeDepth fail: a long operator chain such as 1+1+...+1 yields
// a tree as deep as the chain is long, and every tree built must be storable in a document
// (kMaxNodeDepth says how deep that allows).
//
// A builder lives for one build on one thread (make it on the stack) and owns nothing that
// outlives it. Allocates: not for the audio thread. The objects it returns evaluate without
// allocating, on any thread.
template <class T>
class TLocalFormulaBuilder {
public:
    // The XML documents that hold presets and states read back elements nested at most
    // CXmlBaseDataObject::kMaxElementDepth deep, and a stored tree takes up to three levels per
    // node (a curve's call: the composition's list, its item and the typed object) and two for
    // its leaf's content. This bound keeps a whole tree within 74 levels, which leaves room for
    // the document around it (a curve of a preset's state is written five levels down, and
    // each group adds three), so any tree built can be saved as a curve, a surface or a constant.
    static constexpr int kMaxNodeDepth = 24;

    TLocalFormulaBuilder() = default;
    TLocalFormulaBuilder(const TLocalFormulaBuilder&) = delete;
    TLocalFormulaBuilder& operator=(const TLocalFormulaBuilder&) = delete;
    virtual ~TLocalFormulaBuilder() = default;

    // Parses the text and builds its tree; null for a null text, a syntax error or any failed
    // node. The log (null allowed) receives the parser's warnings about dropped text.
    std::unique_ptr<T> Build(const char* text, Core::IMessageLog* log = nullptr);

protected:
    // The dispatch on the node's type code. Every recursion of a build passes here, which bounds
    // the depth.
    std::unique_ptr<T> BuildNode(const CFormulaNode& node);
    // A node with exactly two children joined by the combining function, which this takes over.
    std::unique_ptr<T> BuildBinaryOperation(const CFormulaNode& node,
                                            std::unique_ptr<IBinaryFunction> combine);
    // The dispatch of a call on its number of arguments (one to three).
    std::unique_ptr<T> BuildCall(const CFormulaNode& node);

    // A PARAM node: "pi" here; the curve and surface builders add their variables.
    virtual std::unique_ptr<T> BuildParameter(const CFormulaNode& node);
    // A node with one operand: the composition that applies the operand first and then the
    // unary function, which this takes over.
    virtual std::unique_ptr<T> BuildUnaryOperation(const CFormulaNode& node,
                                                   std::unique_ptr<IFunction> function);
    // Calls of the unary library functions (exp, log, sqrt, sin, ...).
    virtual std::unique_ptr<T> BuildCall1(const CFormulaNode& node);
    // Calls of min, max and bitvalue.
    virtual std::unique_ptr<T> BuildCall2(const CFormulaNode& node);
    // if(condition, then, else).
    virtual std::unique_ptr<T> BuildCall3(const CFormulaNode& node);

private:
    int m_depth = 0;
};

extern template class TLocalFormulaBuilder<IConstant>;
extern template class TLocalFormulaBuilder<IFunction>;
extern template class TLocalFormulaBuilder<IBinaryFunction>;

// Builds constants: formulas of numbers, "pi" and library calls, without variables.
class CConstantFormulaBuilder : public TLocalFormulaBuilder<IConstant> {};

// Builds curves of one variable, named "x" unless the caller names it; a null name is empty and
// matches nothing.
class CFunctionFormulaBuilder : public TLocalFormulaBuilder<IFunction> {
public:
    explicit CFunctionFormulaBuilder(const char* variableName = "x");

protected:
    // "pi", then the variable: a clone of the shared identity.
    std::unique_ptr<IFunction> BuildParameter(const CFormulaNode& node) override;

private:
    Core::CCharString m_variableName;
};

// Builds surfaces of two variables, named "x" and "y" unless the caller names them; a null name
// is empty and matches nothing. When both names are equal the name means x.
class CBinaryFunctionFormulaBuilder : public TLocalFormulaBuilder<IBinaryFunction> {
public:
    explicit CBinaryFunctionFormulaBuilder(const char* xVariableName = "x",
                                           const char* yVariableName = "y");

protected:
    // "pi", then the x variable (a clone of the shared X), then the y variable (of the shared Y).
    std::unique_ptr<IBinaryFunction> BuildParameter(const CFormulaNode& node) override;

private:
    Core::CCharString m_xVariableName;
    Core::CCharString m_yVariableName;
};

// The shared library function that a call of that name selects, or null for any other name
// (names are case-sensitive). The parametrized builders use these to tell library calls from
// model curves and surfaces.
const IFunction* FindUnaryFormulaFunction(const char* name);
const IBinaryFunction* FindBinaryFormulaFunction(const char* name);

// The name that a PARAM node refers to; null unless the node has exactly one child with a text.
const char* GetFormulaParameterName(const CFormulaNode& node);

// Entry points: a new object that the caller owns and deletes, or null when the formula does not
// build. The log (null allowed) receives the parser's warnings about dropped text. The object is
// the built tree behind its flattened evaluation (math/functions/FlattenedFunction.h): its class,
// stored form and clones are the tree's, its values have the tree's bits.
IConstant* CreateConstantFromFormula(const char* text, Core::IMessageLog* log = nullptr);
IFunction* CreateFunctionFromFormula(const char* text, const char* variableName,
                                     Core::IMessageLog* log = nullptr);

} // namespace Tovik::Math
