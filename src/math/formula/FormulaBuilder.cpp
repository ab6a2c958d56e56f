/*
 * Parses a formula and rebuilds its syntax tree from the leaves up as function objects that can be
 * evaluated. Build owns the parse and enters BuildNode at the root; BuildNode picks a handler by
 * type code, and the handlers call it again for their children while m_depth counts the open
 * levels. Operators and library names select shared instances that are cloned, and TFormulaKind
 * supplies the concrete classes, so one set of templates serves constants, curves and surfaces. A
 * null from a child makes its parent return null too, up to the entry points. The derived builders
 * here change only how a PARAM node is resolved.
 */
#include "math/formula/FormulaBuilder.h"

#include "core/text/StringUtils.h"
#include "math/formula/FormulaParse.h"
#include "math/functions/BinaryFunctions.h"
#include "math/functions/Constant.h"
#include "math/functions/ConstantFunction.h"
#include "math/functions/FlattenedFunction.h"
#include "math/functions/FunctionComposition.h"
#include "math/functions/FunctionsAggregate.h"
#include "math/functions/FunctionsCombination.h"
#include "math/functions/IfFunction.h"
#include "math/functions/UnaryFunctions.h"
#include "serialization/xml/XmlBaseDataObject.h"

#include <cstring>

namespace Tovik::Math {

namespace {

// A stored tree takes at most three element levels per node and two more for its leaf's
// content, so any tree built still fits when it is written into an element this deep.
constexpr int kStorableBelowDepth = 24;
// With a node depth of 24 this asks for 24 + 3 * 24 + 2 = 98 element levels. Raising kMaxNodeDepth
// by one costs three more, so the compiler stops a bound that the document reader could not read
// back.
static_assert(kStorableBelowDepth + 3 * TLocalFormulaBuilder<IConstant>::kMaxNodeDepth + 2 <=
              Serialization::CXmlBaseDataObject::kMaxElementDepth);

constexpr double kPi = 3.141592653589793;

// The objects of each kind that the builder makes. Each Make* takes over its operands only once
// the new object exists, so an allocation failure leaves them with the caller, who frees them.
template <class T>
struct TFormulaKind;

template <>
struct TFormulaKind<IConstant> {
    using CConstantType = CConstant;
    using CCombination = CConstantsCombination;
    using CIf = CConstantsIf;

    static std::unique_ptr<IConstant> MakeComposition(std::unique_ptr<IConstant>& operand,
                                                      std::unique_ptr<IFunction>& function) {
        auto result = std::make_unique<CConstantComposition>(function.get(), operand.get(), true);
        // Nothing between the construction and these releases can throw, so there is no point at
        // which an exception would free the operands twice.
        function.release();
        operand.release();
        return result;
    }
};

template <>
struct TFormulaKind<IFunction> {
    using CConstantType = CConstantFunction;
    using CCombination = CFunctionsCombination;
    using CIf = CFunctionsIf;

    // Two stages: the operand's curve, then the function applied to its value.
    static std::unique_ptr<IFunction> MakeComposition(std::unique_ptr<IFunction>& operand,
                                                      std::unique_ptr<IFunction>& function) {
        // Stage order decides the meaning: for sin(x) stage 0 holds x and stage 1 holds sin.
        // Swapping the indices would apply the operand to the function's value. The release calls
        // come after make_unique, the step that can fail by allocation.
        auto result = std::make_unique<CFunctionsComposition>(2, 1);
        result->SetFunction(0, operand.release());
        result->SetFunction(1, function.release());
        return result;
    }
};

template <>
struct TFormulaKind<IBinaryFunction> {
    using CConstantType = CConstantBinaryFunction;
    using CCombination = CBinaryFunctionsCombination;
    using CIf = CBinaryFunctionsIf;

    static std::unique_ptr<IBinaryFunction>
    MakeComposition(std::unique_ptr<IBinaryFunction>& operand,
                    std::unique_ptr<IFunction>& function) {
        // The function comes first and the operand second, the reverse of this method's own
        // parameters.
        auto result =
            std::make_unique<CBinaryFunctionComposition>(function.get(), operand.get(), true);
        function.release();
        operand.release();
        return result;
    }
};

template <class T>
std::unique_ptr<T> MakeConstant(double value) {
    return std::make_unique<typename TFormulaKind<T>::CConstantType>(value);
}

// On return all three pointers of the caller are empty, because they are passed by reference and
// released here. If make_unique throws, they still own their objects and free them as the caller
// unwinds.
template <class T>
std::unique_ptr<T> MakeCombination(std::unique_ptr<T>& left, std::unique_ptr<T>& right,
                                   std::unique_ptr<IBinaryFunction>& combine) {
    auto result = std::make_unique<typename TFormulaKind<T>::CCombination>(left.get(), right.get(),
                                                                           combine.get(), 1);
    left.release();
    right.release();
    combine.release();
    return result;
}

template <class T>
std::unique_ptr<T> MakeIf(std::unique_ptr<T>& condition, std::unique_ptr<T>& thenPart,
                          std::unique_ptr<T>& elsePart) {
    auto result = std::make_unique<typename TFormulaKind<T>::CIf>(condition.get(), thenPart.get(),
                                                                  elsePart.get(), 1);
    condition.release();
    thenPart.release();
    elsePart.release();
    return result;
}

// Clone hands back a raw pointer that the caller must free, so it is wrapped at once. The shared
// instance stays untouched and is never owned by a tree.
std::unique_ptr<IFunction> CloneOf(const IFunction& function) {
    return std::unique_ptr<IFunction>(function.Clone());
}

std::unique_ptr<IBinaryFunction> CloneOf(const IBinaryFunction& function) {
    return std::unique_ptr<IBinaryFunction>(function.Clone());
}

struct SUnaryName {
    const char* name;
    // A getter rather than a pointer to the object keeps the table constexpr; the shared instance
    // is asked for only when its name is looked up.
    const IFunction& (*function)();
};

// An entry here makes the name callable with one argument in all three kinds of builder, since
// BuildCall1 finds its function through this table. Names must be unique: the search stops at the
// first match.
constexpr SUnaryName kUnaryNames[] = {
    {"exp", GetExpFunction},     {"log", GetLogFunction},   {"cosh", GetCoshFunction},
    {"sinh", GetSinhFunction},   {"tanh", GetTanhFunction}, {"sqrt", GetSquareRootFunction},
    {"cos", GetCosFunction},     {"sin", GetSinFunction},   {"tan", GetTanFunction},
    {"floor", GetFloorFunction}, {"ceil", GetCeilFunction}, {"round", GetRoundFunction},
    {"abs", GetAbsFunction},
};

struct SBinaryName {
    const char* name;
    const IBinaryFunction& (*function)();
};

// The two-argument counterpart, searched by BuildCall2. The operators are not listed, because they
// are selected by type code in OperatorFunction.
constexpr SBinaryName kBinaryNames[] = {
    {"min", GetMinBinaryFunction},
    {"max", GetMaxBinaryFunction},
    {"bitvalue", GetBitValueBinaryFunction},
};

// The shared function that joins the operands of a binary operator node; null for other nodes.
const IBinaryFunction* OperatorFunction(int type) {
    // NOT and NEGATE belong in the default branch although they are operators: they have one
    // operand, and BuildNode handles them after this lookup returns null.
    switch (type) {
    case FormulaToken::kOr:
        return &GetOrBinaryFunction();
    case FormulaToken::kAnd:
        return &GetAndBinaryFunction();
    case FormulaToken::kEquals:
        return &GetEqualityBinaryFunction();
    case FormulaToken::kNotEquals:
        return &GetNotEqualBinaryFunction();
    case FormulaToken::kLth:
        return &GetLowerThanBinaryFunction();
    case FormulaToken::kLtEq:
        return &GetLowerThanEqualBinaryFunction();
    case FormulaToken::kGt:
        return &GetGreaterThanBinaryFunction();
    case FormulaToken::kGtEq:
        return &GetGreaterThanEqualBinaryFunction();
    case FormulaToken::kPlus:
        return &GetSumBinaryFunction();
    case FormulaToken::kMinus:
        return &GetDifferenceBinaryFunction();
    case FormulaToken::kMult:
        return &GetProductBinaryFunction();
    case FormulaToken::kDiv:
        return &GetDivisionBinaryFunction();
    case FormulaToken::kMod:
        return &GetModuloBinaryFunction();
    case FormulaToken::kPow:
        return &GetPowerBinaryFunction();
    default:
        return nullptr;
    }
}

// The value of an INTEGER, FLOAT or BOOLEAN leaf ("C" locale); false when nothing can be read.
// Kept out of BuildNode so that the recursion's frames stay small.
bool ReadNumber(const CFormulaNode& node, double& value) {
    // GetText never returns null, so the comparisons below need no check of their own.
    const char* text = node.GetText();
    if (node.GetType() == FormulaToken::kBoolean) {
        if (std::strcmp(text, "true") == 0) {
            // Truth values are plain numbers in a tree, so a "true" leaf becomes the constant 1.0
            // and can be an operand of arithmetic like any other number.
            value = 1.0;
            return true;
        }
        if (std::strcmp(text, "false") == 0) {
            value = 0.0;
            return true;
        }
        return false;
    }
    return Core::CCharString(text).ToDouble(value);
}

// A null or empty variable name matches nothing.
bool IsVariable(const Core::CCharString& variableName, const char* name) {
    return !variableName.IsEmpty() && variableName == name;
}

// Keeps the depth count right on every way out of BuildNode, exceptions included.
class CDepthStep {
public:
    explicit CDepthStep(int& depth)
        : m_depth(depth) {
        ++m_depth;
    }
    ~CDepthStep() { --m_depth; }
    // A copy would lower the same counter a second time when destroyed, and later nodes would then
    // pass the depth check too easily.
    CDepthStep(const CDepthStep&) = delete;
    CDepthStep& operator=(const CDepthStep&) = delete;

private:
    // Refers to the builder's own m_depth, so a step must not outlive its builder; as a local of
    // BuildNode it cannot.
    int& m_depth;
};

} // namespace

const char* GetFormulaParameterName(const CFormulaNode& node) {
    // The type is not checked here, so callers must pass a PARAM node: a call with one argument
    // would yield that argument's text instead. The returned pointer belongs to the parse tree and
    // must not be kept after the build.
    if (node.GetChildCount() != 1) {
        return nullptr;
    }
    const char* name = node.GetChild(0).GetText();
    return Core::StringUtils::IsEmpty(name) ? nullptr : name;
}

// Compares the whole name, so "sin" does not match "sinh". The result is a shared instance that
// the caller must clone before putting it into a tree, as BuildCall1 does.
const IFunction* FindUnaryFormulaFunction(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const SUnaryName& entry : kUnaryNames) {
        if (std::strcmp(entry.name, name) == 0) {
            return &entry.function();
        }
    }
    return nullptr;
}

// Works like the unary lookup but knows only the two-argument names; "sin" yields null here, which
// makes a call such as sin(1, 2) fail.
const IBinaryFunction* FindBinaryFormulaFunction(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const SBinaryName& entry : kBinaryNames) {
        if (std::strcmp(entry.name, name) == 0) {
            return &entry.function();
        }
    }
    return nullptr;
}

template <class T>
std::unique_ptr<T> TLocalFormulaBuilder<T>::Build(const char* text, Core::IMessageLog* log) {
    m_depth = 0;
    try {
        // The tree's nodes belong to the parse: the build must finish before it goes.
        CFormulaParse parse;
        // A failed parse leaves no tree to walk, so the build ends before BuildNode is reached.
        if (!parse.Parse(text, log)) {
            return nullptr;
        }
        // The result keeps no pointer into the parse: numbers are converted to double and names
        // are replaced by clones. That is why it can outlive the local parse object.
        return BuildNode(parse.GetRoot());
    } catch (...) {
        // Partly built subtrees are held by unique_ptr and have already been freed by unwinding,
        // so an exception ends like any other failed build.
        return nullptr;
    }
}

template <class T>
std::unique_ptr<T> TLocalFormulaBuilder<T>::BuildNode(const CFormulaNode& node) {
    // The test runs before the count goes up: the root sees 0, a node on level 24 sees 23 and
    // passes, and one on level 25 sees 24 and fails. A sum of 24 ones therefore builds and a sum
    // of 25 does not. The IDENT under a PARAM is read without coming through here and adds no
    // level.
    if (node.IsNull() || m_depth >= kMaxNodeDepth) {
        return nullptr;
    }
    const CDepthStep step(m_depth);
    const int type = node.GetType();
    if (const IBinaryFunction* combine = OperatorFunction(type)) {
        return BuildBinaryOperation(node, CloneOf(*combine));
    }
    switch (type) {
    case FormulaToken::kParam:
        // A virtual call, which is how a derived builder gets to add its variables.
        return BuildParameter(node);
    case FormulaToken::kNegate:
        // Nothing is folded: a NEGATE node over 3 becomes the negate function composed with the
        // constant 3, not the constant -3.
        return BuildUnaryOperation(node, CloneOf(GetNegateFunction()));
    case FormulaToken::kNot:
        return BuildUnaryOperation(node, CloneOf(GetNotFunction()));
    case FormulaToken::kInteger:
    case FormulaToken::kFloat:
    case FormulaToken::kBoolean: {
        double value = 0.0;
        if (!ReadNumber(node, value)) {
            return nullptr;
        }
        return MakeConstant<T>(value);
    }
    case FormulaToken::kIdent:
        return BuildCall(node);
    default:
        // Strings and date-times parse but have no value here.
        return nullptr;
    }
}

template <class T>
std::unique_ptr<T>
TLocalFormulaBuilder<T>::BuildBinaryOperation(const CFormulaNode& node,
                                              std::unique_ptr<IBinaryFunction> combine) {
    if (!combine || node.GetChildCount() != 2) {
        return nullptr;
    }
    // Children are built in order and the first failure ends the node; what was built so far, the
    // combining function included, is freed on return.
    std::unique_ptr<T> left = BuildNode(node.GetChild(0));
    if (!left) {
        return nullptr;
    }
    std::unique_ptr<T> right = BuildNode(node.GetChild(1));
    if (!right) {
        return nullptr;
    }
    return MakeCombination(left, right, combine);
}

template <class T>
std::unique_ptr<T> TLocalFormulaBuilder<T>::BuildCall(const CFormulaNode& node) {
    // Only the argument count is judged here; the chosen handler checks the name. So min(1) goes
    // to BuildCall1, is not found among the unary names and fails. A call without arguments fails
    // at once.
    switch (node.GetChildCount()) {
    case 1:
        return BuildCall1(node);
    case 2:
        return BuildCall2(node);
    case 3:
        return BuildCall3(node);
    default:
        return nullptr;
    }
}

template <class T>
std::unique_ptr<T> TLocalFormulaBuilder<T>::BuildParameter(const CFormulaNode& node) {
    const char* name = GetFormulaParameterName(node);
    // Exact match, so "Pi" is not recognised and is left to the derived builders as a possible
    // variable name.
    if (name != nullptr && std::strcmp(name, "pi") == 0) {
        return MakeConstant<T>(kPi);
    }
    return nullptr;
}

template <class T>
std::unique_ptr<T>
TLocalFormulaBuilder<T>::BuildUnaryOperation(const CFormulaNode& node,
                                             std::unique_ptr<IFunction> function) {
    if (!function || node.GetChildCount() != 1) {
        return nullptr;
    }
    std::unique_ptr<T> operand = BuildNode(node.GetChild(0));
    if (!operand) {
        return nullptr;
    }
    // Both pointers are taken by reference and are empty afterwards.
    return TFormulaKind<T>::MakeComposition(operand, function);
}

template <class T>
std::unique_ptr<T> TLocalFormulaBuilder<T>::BuildCall1(const CFormulaNode& node) {
    const IFunction* function = FindUnaryFormulaFunction(node.GetText());
    if (function == nullptr) {
        return nullptr;
    }
    // The node is passed on unchanged, because a call's single child is its argument, just as the
    // child of NOT or NEGATE is the operand.
    return BuildUnaryOperation(node, CloneOf(*function));
}

template <class T>
std::unique_ptr<T> TLocalFormulaBuilder<T>::BuildCall2(const CFormulaNode& node) {
    const IBinaryFunction* function = FindBinaryFormulaFunction(node.GetText());
    if (function == nullptr) {
        return nullptr;
    }
    // Shares the path of the operators: max(a, b) ends as the same kind of combination object as a
    // + b, only with another combining function.
    return BuildBinaryOperation(node, CloneOf(*function));
}

template <class T>
std::unique_ptr<T> TLocalFormulaBuilder<T>::BuildCall3(const CFormulaNode& node) {
    // BuildCall already ensures three children; the count is tested again so that the method also
    // holds when called from elsewhere.
    if (node.GetChildCount() != 3 || std::strcmp(node.GetText(), "if") != 0) {
        return nullptr;
    }
    std::unique_ptr<T> condition = BuildNode(node.GetChild(0));
    if (!condition) {
        return nullptr;
    }
    // Both branches are built whatever the condition is, so an unknown name in either one fails
    // the formula, as in if(1, 2, foo) for a constant.
    std::unique_ptr<T> thenPart = BuildNode(node.GetChild(1));
    if (!thenPart) {
        return nullptr;
    }
    std::unique_ptr<T> elsePart = BuildNode(node.GetChild(2));
    if (!elsePart) {
        return nullptr;
    }
    return MakeIf(condition, thenPart, elsePart);
}

// The template bodies are visible only here, and the header declares these instances extern.
// Another result kind would need its own TFormulaKind specialization, a line here and one in the
// header.
template class TLocalFormulaBuilder<IConstant>;
template class TLocalFormulaBuilder<IFunction>;
template class TLocalFormulaBuilder<IBinaryFunction>;

CFunctionFormulaBuilder::CFunctionFormulaBuilder(const char* variableName)
    : m_variableName(variableName) {}

std::unique_ptr<IFunction> CFunctionFormulaBuilder::BuildParameter(const CFormulaNode& node) {
    // The base is asked first, so a variable that is itself named "pi" can never be reached: the
    // constant wins. The qualified call bypasses virtual dispatch, without which this override
    // would call itself forever.
    if (std::unique_ptr<IFunction> known = TLocalFormulaBuilder::BuildParameter(node)) {
        return known;
    }
    const char* name = GetFormulaParameterName(node);
    if (name != nullptr && IsVariable(m_variableName, name)) {
        return CloneOf(GetIdentityFunction());
    }
    return nullptr;
}

CBinaryFunctionFormulaBuilder::CBinaryFunctionFormulaBuilder(const char* xVariableName,
                                                             const char* yVariableName)
    : m_xVariableName(xVariableName)
    , m_yVariableName(yVariableName) {}

std::unique_ptr<IBinaryFunction>
CBinaryFunctionFormulaBuilder::BuildParameter(const CFormulaNode& node) {
    // As for curves, "pi" takes precedence over both variable names.
    if (std::unique_ptr<IBinaryFunction> known = TLocalFormulaBuilder::BuildParameter(node)) {
        return known;
    }
    const char* name = GetFormulaParameterName(node);
    if (name == nullptr) {
        return nullptr;
    }
    if (IsVariable(m_xVariableName, name)) {
        return CloneOf(GetXBinaryFunction());
    }
    if (IsVariable(m_yVariableName, name)) {
        return CloneOf(GetYBinaryFunction());
    }
    return nullptr;
}

IConstant* CreateConstantFromFormula(const char* text, Core::IMessageLog* log) {
    try {
        CConstantFormulaBuilder builder;
        // release hands ownership to the caller as a raw pointer. The builder and its parse are
        // gone by then or soon after, which the result does not depend on.
        return Flatten(builder.Build(text, log)).release();
    } catch (...) {
        // Build catches its own exceptions; this handler covers what happens around it, such as a
        // failure in Flatten.
        return nullptr;
    }
}

IFunction* CreateFunctionFromFormula(const char* text, const char* variableName,
                                     Core::IMessageLog* log) {
    try {
        // Constructed inside the try block, because storing the variable name may itself allocate
        // and throw.
        CFunctionFormulaBuilder builder(variableName);
        return Flatten(builder.Build(text, log)).release();
    } catch (...) {
        return nullptr;
    }
}

} // namespace Tovik::Math
