/*
 * Turns a tree of constants, curves or surfaces into a flat list of register instructions, so that
 * a run needs no walk over the tree. Compile starts at the root with its arguments in the first
 * registers; the compiler looks up the exact class of a node, works out its children and answers
 * an operand, either a number already known or a register. Known numbers are folded on the way,
 * and nodes of unlisted classes become calls through their interface. Finish closes the program
 * with a return. Instructions hold plain pointers into the tree, so the objects they name must
 * outlive the program.
 */
#include "math/functions/FlatProgram.h"

#include "math/functions/BinaryFunctions.h"
#include "math/functions/Constant.h"
#include "math/functions/ConstantFunction.h"
#include "math/functions/FlatProgramOps.h"
#include "math/functions/FunctionComposition.h"
#include "math/functions/FunctionProxy.h"
#include "math/functions/FunctionsAggregate.h"
#include "math/functions/FunctionsCombination.h"
#include "math/functions/IfFunction.h"
#include "math/functions/UnaryFunctions.h"

#include <algorithm>
#include <typeinfo>

namespace Tovik::Math {

namespace {

namespace Library = FunctionsLibrary;
using namespace FlatProgramOps;

// The classes the compiler knows, by their exact type.
enum class EKind {
    // Not in the table of known classes: the node is called through its interface on each run.
    kOpaque,
    kConstant,
    kConstantCurve,
    kConstantSurface,
    kUnary,
    kBinary,
    kConstantsCombination,
    kFunctionsCombination,
    kBinaryFunctionsCombination,
    kConstantsIf,
    kFunctionsIf,
    kBinaryFunctionsIf,
    kConstantComposition,
    kFunctionsComposition,
    kBinaryFunctionComposition,
    // Proxies are followed at run time, so what they lead to is not compiled into the program.
    kCurveProxy,
    kSurfaceProxy,
};

// One row of the table: a class and how to compile it. The function pointer that matches the kind
// is set (unary for kUnary, binary for kBinary); the other kinds leave both null.
struct SKnownClass {
    const std::type_info* type;
    EKind kind;
    UnaryLibraryFunction unary;
    BinaryLibraryFunction binary;
};

// Each library function has a class of its own, TFunction<F>, so the type of a node leads back to
// the pointer F, which the compiler can then fold, replace by an operation or call without going
// through the node.
template <UnaryLibraryFunction F>
SKnownClass UnaryClass() {
    return {&typeid(TFunction<F>), EKind::kUnary, F, nullptr};
}

// The same for two arguments, with the pointer in the other field.
template <BinaryLibraryFunction F>
SKnownClass BinaryClass() {
    return {&typeid(TBinaryFunction<F>), EKind::kBinary, nullptr, F};
}

// A class described by its kind alone: its children or value are read from the node when it is
// compiled.
template <class C>
SKnownClass NodeClass(EKind kind) {
    return {&typeid(C), kind, nullptr, nullptr};
}

// Sorted by type address for a binary search; a type seen under another address (a second copy
// of its type information) is found by the slower comparison of names.
std::vector<SKnownClass> MakeKnownClasses() {
    // A class left out here still compiles, as an opaque call. One added with a new kind also
    // needs its case in Constant, Curve or Surface, or it falls to their default.
    std::vector<SKnownClass> classes = {
        NodeClass<CConstant>(EKind::kConstant),
        NodeClass<CConstantFunction>(EKind::kConstantCurve),
        NodeClass<CConstantBinaryFunction>(EKind::kConstantSurface),
        NodeClass<CConstantsCombination>(EKind::kConstantsCombination),
        NodeClass<CFunctionsCombination>(EKind::kFunctionsCombination),
        NodeClass<CBinaryFunctionsCombination>(EKind::kBinaryFunctionsCombination),
        NodeClass<CConstantsIf>(EKind::kConstantsIf),
        NodeClass<CFunctionsIf>(EKind::kFunctionsIf),
        NodeClass<CBinaryFunctionsIf>(EKind::kBinaryFunctionsIf),
        NodeClass<CConstantComposition>(EKind::kConstantComposition),
        NodeClass<CFunctionsComposition>(EKind::kFunctionsComposition),
        NodeClass<CBinaryFunctionComposition>(EKind::kBinaryFunctionComposition),
        NodeClass<CFunctionProxy>(EKind::kCurveProxy),
        NodeClass<CBinaryFunctionProxy>(EKind::kSurfaceProxy),
        UnaryClass<&Library::Abs>(),
        UnaryClass<&Library::Ceil>(),
        UnaryClass<&Library::Cos>(),
        UnaryClass<&Library::Cosh>(),
        UnaryClass<&Library::Exp>(),
        UnaryClass<&Library::Floor>(),
        UnaryClass<&Library::FromdB>(),
        UnaryClass<&Library::Identity>(),
        UnaryClass<&Library::Log>(),
        UnaryClass<&Library::Negate>(),
        UnaryClass<&Library::NormExp>(),
        UnaryClass<&Library::NormExp1>(),
        UnaryClass<&Library::NormExp2>(),
        UnaryClass<&Library::NormExp3>(),
        UnaryClass<&Library::NormLog>(),
        UnaryClass<&Library::NormLog1>(),
        UnaryClass<&Library::NormLog2>(),
        UnaryClass<&Library::NormLog3>(),
        UnaryClass<&Library::NormSymSquare>(),
        UnaryClass<&Library::NormSymSquareRoot>(),
        UnaryClass<&Library::Not>(),
        UnaryClass<&Library::Round>(),
        UnaryClass<&Library::SignedSquare>(),
        UnaryClass<&Library::SignedSquareRoot>(),
        UnaryClass<&Library::Sin>(),
        UnaryClass<&Library::Sinh>(),
        UnaryClass<&Library::Square>(),
        UnaryClass<&Library::SquareRoot>(),
        UnaryClass<&Library::Tan>(),
        UnaryClass<&Library::Tanh>(),
        UnaryClass<&Library::TodB>(),
        BinaryClass<&Library::And>(),
        BinaryClass<&Library::Average>(),
        BinaryClass<&Library::BitValue>(),
        BinaryClass<&Library::Difference>(),
        BinaryClass<&Library::Distance>(),
        BinaryClass<&Library::Division>(),
        BinaryClass<&Library::Equality>(),
        BinaryClass<&Library::GreaterThan>(),
        BinaryClass<&Library::GreaterThanEqual>(),
        BinaryClass<&Library::LowerThan>(),
        BinaryClass<&Library::LowerThanEqual>(),
        BinaryClass<&Library::Max>(),
        BinaryClass<&Library::Min>(),
        BinaryClass<&Library::Module>(),
        BinaryClass<&Library::Modulo>(),
        BinaryClass<&Library::NotEqual>(),
        BinaryClass<&Library::Or>(),
        BinaryClass<&Library::Power>(),
        BinaryClass<&Library::Product>(),
        BinaryClass<&Library::Sum>(),
        BinaryClass<&Library::X>(),
        BinaryClass<&Library::Y>(),
    };
    // FindClass searches by the same comparison of addresses, so the two must stay alike.
    std::sort(classes.begin(), classes.end(),
              [](const SKnownClass& a, const SKnownClass& b) { return a.type < b.type; });
    return classes;
}

// Answers the row of a type, or the opaque row when there is none. The match is on the exact type:
// a class derived from a known one comes out opaque, so its own overrides are called and not
// bypassed.
const SKnownClass& FindClass(const std::type_info& type) {
    // Made on first use and never destroyed, so that a compile late in the process finds it.
    static const std::vector<SKnownClass>& classes =
        *new std::vector<SKnownClass>(MakeKnownClasses());
    // Kept out of the table because its type is null, and the comparison of names below
    // dereferences the type of each entry.
    static const SKnownClass opaque = {nullptr, EKind::kOpaque, nullptr, nullptr};
    const auto found = std::lower_bound(
        classes.begin(), classes.end(), &type,
        [](const SKnownClass& entry, const std::type_info* key) { return entry.type < key; });
    // The search stops at the first entry not below the key, which may be another class or the
    // end, so both are ruled out before the entry is used.
    if (found != classes.end() && found->type == &type)
        return *found;
    // An opaque class passes through this whole scan at each lookup, which costs time while
    // compiling but none when the program runs.
    for (const SKnownClass& entry : classes)
        if (*entry.type == type)
            return entry;
    return opaque;
}

// The object a node is, as its exact class C (which FindClass has established).
template <class C, class I>
const C& As(const I& node) {
    // The cast to void gives the address of the complete object, whichever interface the node came
    // through, and works even where that interface is a virtual base and a direct static_cast
    // would not compile. Nothing here checks that C is the exact class.
    return *static_cast<const C*>(dynamic_cast<const void*>(&node));
}

// A value during compilation: a number known now, or a register.
struct SOperand {
    // Tells which of the two fields below counts; the factories set the other one to zero.
    bool constant;
    double value;
    int reg;

    static SOperand Constant(double value) { return {true, value, 0}; }
    static SOperand Register(int reg) { return {false, 0.0, reg}; }
};

// The first register free above the operand, when h is the first free one below it.
int After(const SOperand& operand, int h) {
    // With h = 2, a constant or the argument in register 0 leaves 2 free, a value in register 2
    // gives 3, and one in register 4 gives 5.
    return operand.constant ? h : std::max(h, operand.reg + 1);
}

} // namespace

// Compiles a tree depth first. Every Compile* function computes its node into register h (or
// answers a constant, or one of its argument operands unchanged) and uses registers from h up as
// scratch; its argument operands sit below h or are constants.
class CFlatProgram::CCompiler {
public:
    // Both vectors belong to the caller and must outlive the compiler, which appends its steps to
    // the first.
    CCompiler(std::vector<SInstruction>& code, const std::vector<const void*>& live)
        : m_code(code)
        , m_live(live) {}

    // To be asked after the whole tree is compiled, since compilation carries on past a failure;
    // the code is then unfit to run.
    bool HasFailed() const { return m_failed; }

    // Closes the program, once, after the root has been compiled.
    void Finish(const SOperand& result) {
        // When the last step computes the result itself, it is marked to return it: x + 1 becomes
        // a single kAddRC. This is not possible where a jump lands after that step, as the other
        // path would arrive with nothing to run. The range of operations tested here must hold
        // just those with a kReturning case in Execute.
        if (!result.constant && !m_code.empty() && m_code.back().dst == result.reg &&
            m_code.back().op >= kAddRR && m_code.back().op <= kSubMulRC &&
            !IsJumpedTo(m_code.size())) {
            m_code.back().op |= kReturning;
            return;
        }
        // Both fields are filled, but kReturn reads only the register and kReturnConstant only the
        // value.
        SInstruction& ret = Emit(result.constant ? kReturnConstant : kReturn, 0);
        ret.a = Register(result);
        ret.value = result.value;
    }

    // When everything under the node is known, the answer is a number and no step is emitted: 2
    // and 3 combined by Sum answer 5.
    SOperand Constant(const IConstant& node, int h) {
        // Lets Combination and If compile children without knowing which kind of tree they are in;
        // here and in Surface and Curve only the register differs from child to child.
        const auto part = [this](const IConstant& child, int at) {
            return Constant(child, at);
        };
        const SKnownClass& known = FindClass(typeid(node));
        switch (known.kind) {
        case EKind::kConstant: {
            const CConstant& constant = As<CConstant>(node);
            // The qualified call skips virtual dispatch, which is right because the class is
            // exactly CConstant.
            return Leaf(constant, constant.CConstant::GetValue(), kParameterConstant, h);
        }
        case EKind::kConstantsCombination:
            return Combination(As<CConstantsCombination>(node), h, part);
        case EKind::kConstantsIf:
            return If(As<CConstantsIf>(node), h, part);
        case EKind::kConstantComposition: {
            const auto& composition = As<CConstantComposition>(node);
            // The inner value comes first, then the curve is applied to it. Neither pointer is
            // tested, so both must be set.
            const SOperand a = Constant(*composition.GetConstFunction(), h);
            return Apply1(*composition.GetFunction(), a, h);
        }
        default:
            // The pointer is stored as void, so it is first converted to the very interface that
            // Execute casts it back to; with several bases, another type could mean another
            // address.
            return EmitObject(kOpaqueConstant, h, static_cast<const IConstant*>(&node));
        }
    }

    // The argument may itself be a constant, when a curve is applied to a folded value; a curve
    // made of library functions then folds too.
    SOperand Curve(const IFunction& node, const SOperand& x, int h) {
        const auto part = [this, &x](const IFunction& child, int at) {
            return Curve(child, x, at);
        };
        const SKnownClass& known = FindClass(typeid(node));
        switch (known.kind) {
        case EKind::kConstantCurve: {
            const auto& constant = As<CConstantFunction>(node);
            return Leaf(constant, constant.GetValue(), kParameterCurve, h);
        }
        case EKind::kUnary:
            return Unary(known.unary, x, h);
        case EKind::kFunctionsCombination:
            return Combination(As<CFunctionsCombination>(node), h, part);
        case EKind::kFunctionsIf:
            return If(As<CFunctionsIf>(node), h, part);
        case EKind::kFunctionsComposition: {
            const auto& composition = As<CFunctionsComposition>(node);
            SOperand value = x;
            // Each stage takes the value of the one before, starting from x. Null stages are
            // skipped, and with no stage at all the answer is x itself, which sits below h or is a
            // constant.
            for (int i = 0; i < composition.GetCount(); ++i)
                if (const IFunction* stage = composition.GetFunction(i))
                    value = Apply1(*stage, value, h);
            return value;
        }
        case EKind::kCurveProxy:
            // A curve has one argument, passed twice to fill both operands of EmitCall; Execute
            // reads the first.
            return EmitCall(kCurveProxy, h, &As<CFunctionProxy>(node), x, x);
        default:
            return EmitCall(kOpaqueCurve, h, static_cast<const IFunction*>(&node), x, x);
        }
    }

    // Works as Curve does, with two arguments handed down unchanged to the children.
    SOperand Surface(const IBinaryFunction& node, const SOperand& x, const SOperand& y, int h) {
        const auto part = [this, &x, &y](const IBinaryFunction& child, int at) {
            return Surface(child, x, y, at);
        };
        const SKnownClass& known = FindClass(typeid(node));
        switch (known.kind) {
        case EKind::kConstantSurface: {
            const auto& constant = As<CConstantBinaryFunction>(node);
            return Leaf(constant, constant.GetValue(), kParameterSurface, h);
        }
        case EKind::kBinary:
            return Binary(known.binary, x, y, h);
        case EKind::kBinaryFunctionsCombination:
            return Combination(As<CBinaryFunctionsCombination>(node), h, part);
        case EKind::kBinaryFunctionsIf:
            return If(As<CBinaryFunctionsIf>(node), h, part);
        case EKind::kBinaryFunctionComposition: {
            const auto& composition = As<CBinaryFunctionComposition>(node);
            // The surface's value becomes the argument of the curve; both parts must be set.
            const SOperand a = Surface(*composition.GetBinaryFunction(), x, y, h);
            return Apply1(*composition.GetFunction(), a, h);
        }
        case EKind::kSurfaceProxy:
            return EmitCall(kSurfaceProxy, h, &As<CBinaryFunctionProxy>(node), x, y);
        default:
            return EmitCall(kOpaqueSurface, h, static_cast<const IBinaryFunction*>(&node), x, y);
        }
    }

private:
    // A constant of the tree: its value now, unless it is live.
    template <class C>
    SOperand Leaf(const C& constant, double value, EOp live, int h) {
        // A folded value is fixed in the program, and a later change to the constant shows only
        // after another compile. The live list must hold the object's address as class C, since a
        // pointer to one of its bases can differ.
        if (!IsLive(&constant))
            return SOperand::Constant(value);
        // A live constant is read from the object again on each run, so nothing computed from it
        // can be folded.
        return EmitObject(live, h, &constant);
    }

    // Both operands, then the combining surface applied to them.
    template <class C, class Part>
    SOperand Combination(const C& node, int h, Part compilePart) {
        // The first value must survive while the second is worked out: with h = 2, a value in
        // register 2 makes the second start at 3. A constant or an argument occupies no scratch
        // register, and the second then starts at 2 as well.
        const SOperand a = compilePart(*node.GetFunc1(), h);
        const SOperand b = compilePart(*node.GetFunc2(), After(a, h));
        return Apply2(*node.GetCombineFunction(), a, b, h);
    }

    // The curve applied to a computed value that may sit in register h itself: a library
    // function or a proxy reads it before writing h; anything else works above it.
    SOperand Apply1(const IFunction& function, const SOperand& a, int h) {
        const SKnownClass& known = FindClass(typeid(function));
        if (known.kind == EKind::kUnary)
            return Unary(known.unary, a, h);
        if (known.kind == EKind::kCurveProxy)
            return EmitCall(kCurveProxy, h, &As<CFunctionProxy>(function), a, a);
        // The curve may take several steps and read its argument more than once, so it must not
        // write over it. Its value can therefore end up above h, which callers allow for through
        // After and MoveTo.
        return Curve(function, a, After(a, h));
    }

    // The surface applied to two computed values, as Apply1.
    SOperand Apply2(const IBinaryFunction& function, const SOperand& a, const SOperand& b, int h) {
        const SKnownClass& known = FindClass(typeid(function));
        if (known.kind == EKind::kBinary)
            return Binary(known.binary, a, b, h);
        if (known.kind == EKind::kSurfaceProxy)
            return EmitCall(kSurfaceProxy, h, &As<CBinaryFunctionProxy>(function), a, b);
        // With h = 2 and the values in registers 2 and 3, the surface is compiled from register 4
        // up, and its result may stay there.
        return Surface(function, a, b, After(b, After(a, h)));
    }

    SOperand Unary(UnaryLibraryFunction function, const SOperand& a, int h) {
        // No step is needed: the operand is passed on, still a constant or in its old register.
        if (function == &Library::Identity)
            return a;
        // The function is called here, once, in place of at each run: Square of the constant 3
        // becomes 9.
        if (a.constant)
            return SOperand::Constant(function(a.value));
        // Negate has an operation of its own, which spares the call through a pointer; the pointer
        // is stored either way.
        SInstruction& instruction = Emit(function == &Library::Negate ? kNegate : kCall1, h);
        instruction.a = Register(a);
        instruction.unary = function;
        return SOperand::Register(h);
    }

    SOperand Binary(BinaryLibraryFunction function, const SOperand& a, const SOperand& b, int h) {
        // X and Y pass one operand on as it stands, so the answer can be a constant even when the
        // other operand is a register.
        if (function == &Library::X)
            return a;
        if (function == &Library::Y)
            return b;
        if (a.constant && b.constant)
            return SOperand::Constant(function(a.value, b.value));
        // The first of each group of three is the register-register form.
        static constexpr struct {
            BinaryLibraryFunction function;
            EOp first;
        } inlined[] = {
            {&Library::Sum, kAddRR},           {&Library::Difference, kSubRR},
            {&Library::Product, kMulRR},       {&Library::Division, kDivRR},
            {&Library::Min, kMinRR},           {&Library::Max, kMaxRR},
            {&Library::LowerThan, kLtRR},      {&Library::GreaterThan, kGtRR},
            {&Library::LowerThanEqual, kLeRR}, {&Library::GreaterThanEqual, kGeRR},
        };
        // Functions outside the list keep this operation and are called through the pointer stored
        // in the instruction.
        EOp first = kCall2RR;
        for (const auto& entry : inlined)
            if (entry.function == function)
                first = entry.first;
        // Added to the first form, so the order RR, RC, CR in the enumeration matters. At most one
        // side is constant by now: x - 3 takes form 1 (kSubRC) and 3 - x takes form 2 (kSubCR).
        const int form = b.constant ? 1 : a.constant ? 2 : 0;
        if (form == 0 && (first == kAddRR || first == kSubRR) && FuseScaledOperand(first, a, b, h))
            return SOperand::Register(h);
        SInstruction& instruction = Emit(static_cast<EOp>(first + form), h);
        instruction.a = a.constant ? 0 : Register(a);
        instruction.b = b.constant ? 0 : Register(b);
        // Holds the constant side. In the register-register form it is a filler that is not read.
        instruction.value = a.constant ? a.value : b.value;
        instruction.binary = function;
        return SOperand::Register(h);
    }

    // a + (c * r) or a - (c * r) where the product is the step just made (its register read
    // by nothing else, as every intermediate value of a tree) and no jump lands after it: the
    // product's step becomes the sum's (or difference's), one dispatch less.
    bool FuseScaledOperand(EOp first, const SOperand& a, const SOperand& b, int h) {
        if (m_code.empty() || IsJumpedTo(m_code.size()))
            return false;
        SInstruction& product = m_code.back();
        if ((product.op != kMulCR && product.op != kMulRC) || product.dst != b.reg ||
            b.reg == a.reg || h >= kRegisterCount)
            return false;
        const bool constantFirst = product.op == kMulCR;
        // The multiplied register goes to b in both forms, before a is overwritten by the left
        // operand. For y - 2 * x, the kMulCR with value 2 and b = 0 becomes a kSubMulCR with a =
        // 1, b = 0 and the same value.
        product.b = constantFirst ? product.b : product.a;
        product.op = first == kAddRR ? (constantFirst ? kAddMulCR : kAddMulRC)
                                     : (constantFirst ? kSubMulCR : kSubMulRC);
        product.a = Register(a);
        // This step does not go through Emit, which is why h was compared with kRegisterCount
        // above.
        product.dst = static_cast<std::uint8_t>(h);
        return true;
    }

    // Only the chosen part runs: a jump over the then-part, and one over the else-part. Both
    // leave their value in register h.
    template <class C, class Part>
    SOperand If(const C& node, int h, Part compilePart) {
        const std::size_t before = m_code.size();
        const SOperand condition = compilePart(*node.GetCondition(), h);
        // A condition known now leaves the other part out of the program altogether. With a single
        // path there is no register to agree on, so the answer may stay a constant or an argument.
        if (condition.constant)
            return compilePart(Detail::IsConditionTrue(condition.value) ? *node.GetThenPart()
                                                                        : *node.GetElsePart(),
                               h);
        std::size_t toElse = m_code.size();
        if (toElse > before && m_code.back().op >= kLtRR && m_code.back().op <= kGeCR &&
            m_code.back().dst == condition.reg) {
            // The condition's own last step is a comparison into a register that nothing but
            // the jump reads.
            m_code.back().op = static_cast<EOp>(m_code.back().op - kLtRR + kJumpUnlessLtRR);
            toElse = m_code.size() - 1;
        } else {
            Emit(kJumpIfFalse, 0).a = Register(condition);
        }
        // The condition's register is free again once the jump has read it, and only one part
        // runs, so both parts start at h.
        MoveTo(compilePart(*node.GetThenPart(), h), h);
        // Jumps are remembered by index, not by reference, because the vector may move as the
        // parts add steps.
        const std::size_t toEnd = m_code.size();
        Emit(kJump, 0);
        // The else-part begins after the jump that ends the then-part. If the first jump is step 3
        // and the then-part is steps 4 and 5, the closing jump is step 6 and this target is 7;
        // after an else-part of one step, step 6 jumps to 8.
        m_code[toElse].target = static_cast<std::int32_t>(m_code.size());
        MoveTo(compilePart(*node.GetElsePart(), h), h);
        // May lie one past the last step for now. The next step made will stand there, at the
        // latest the return that Finish adds.
        m_code[toEnd].target = static_cast<std::int32_t>(m_code.size());
        return SOperand::Register(h);
    }

    // Brings a value to the register where two paths meet. A part that answered the argument in
    // register 0 gets a kMove to h; a value already in h needs no step.
    void MoveTo(const SOperand& value, int h) {
        if (value.constant) {
            Emit(kLoadConstant, h).value = value.value;
        } else if (value.reg != h) {
            Emit(kMove, h).a = Register(value);
        }
    }

    SOperand EmitObject(EOp op, int h, const void* object) {
        Emit(op, h).object = object;
        return SOperand::Register(h);
    }

    // A call of an object with one or two arguments, each loaded into a register first when it
    // is a constant.
    SOperand EmitCall(EOp op, int h, const void* object, const SOperand& x, const SOperand& y) {
        // Constants go above both arguments, which may sit at h themselves.
        int next = After(y, After(x, h));
        // The loads must precede the call. With h = 2, x the constant 5 and y in register 2, next
        // is 3: the 5 goes to register 3, and the call reads registers 3 and 2 and writes 2.
        const int a = Materialize(x, next);
        const int b = Materialize(y, next);
        SInstruction& instruction = Emit(op, h);
        instruction.a = static_cast<std::uint8_t>(a);
        instruction.b = static_cast<std::uint8_t>(b);
        instruction.object = object;
        return SOperand::Register(h);
    }

    // Moves next on for each constant loaded, so that two constants get two registers. Running
    // past the last register is noticed by Emit.
    int Materialize(const SOperand& operand, int& next) {
        if (!operand.constant)
            return Register(operand);
        const int reg = next++;
        Emit(kLoadConstant, reg).value = operand.value;
        return reg;
    }

    // The index may be one past the last step: the closing jump of an If lands where the next step
    // will go, so that place is reached from elsewhere than the last step too. Jumps are recorded
    // nowhere else, hence the scan.
    bool IsJumpedTo(std::size_t index) const {
        for (const SInstruction& instruction : m_code) {
            if (IsJump(instruction.op) && instruction.target == static_cast<std::int32_t>(index))
                return true;
        }
        return false;
    }

    bool IsLive(const void* object) const {
        return std::find(m_live.begin(), m_live.end(), object) != m_live.end();
    }

    // A constant has no register and gives 0 as a filler. A register too large for the cast
    // belongs to a step for which Emit has already noted the failure.
    std::uint8_t Register(const SOperand& operand) {
        return static_cast<std::uint8_t>(operand.constant ? 0 : operand.reg);
    }

    // Running out of registers does not stop the compilation: steps go on with register 0, callers
    // need no error path, and CompileWith drops the code. Operands need no check of their own,
    // being arguments or the destinations of earlier steps. The reference answered holds only
    // until the next Emit, which may move the vector.
    SInstruction& Emit(EOp op, int dst) {
        if (dst >= kRegisterCount) {
            m_failed = true;
            dst = 0;
        }
        SInstruction& instruction = m_code.emplace_back();
        instruction.op = op;
        instruction.dst = static_cast<std::uint8_t>(dst);
        return instruction;
    }

    std::vector<SInstruction>& m_code;
    const std::vector<const void*>& m_live;
    bool m_failed = false;
};

namespace {

// Registers 0 and 1 hold the arguments; the first free one is 2.
constexpr int kFirstFree = 2;

} // namespace

// Replaces the former program even when it fails. Finish leaves at least one step, so empty code,
// and with it a false answer, means that the registers ran out.
template <class CompileRoot>
bool CFlatProgram::CompileWith(const std::vector<const void*>& live, CompileRoot compile) {
    m_code.clear();
    CCompiler compiler(m_code, live);
    compiler.Finish(compile(compiler));
    if (compiler.HasFailed())
        m_code.clear();
    // Without jumps, the steps run one after another, each once. A failed compile does not count
    // as straight.
    m_straight = !m_code.empty() && std::none_of(m_code.begin(), m_code.end(),
                                                 [](const auto& step) { return IsJump(step.op); });
    return !m_code.empty();
}

bool CFlatProgram::Compile(const IConstant& root, const std::vector<const void*>& live) {
    // There are no arguments to pass, but scratch registers start at the same place as for the
    // other roots.
    return CompileWith(live,
                       [&](CCompiler& compiler) { return compiler.Constant(root, kFirstFree); });
}

bool CFlatProgram::Compile(const IFunction& root, const std::vector<const void*>& live) {
    return CompileWith(live, [&](CCompiler& compiler) {
        return compiler.Curve(root, SOperand::Register(0), kFirstFree);
    });
}

bool CFlatProgram::Compile(const IBinaryFunction& root, const std::vector<const void*>& live) {
    return CompileWith(live, [&](CCompiler& compiler) {
        // Scratch registers begin above both arguments, so x and y stay readable to the end of the
        // program.
        return compiler.Surface(root, SOperand::Register(0), SOperand::Register(1), kFirstFree);
    });
}

} // namespace Tovik::Math
