/*
 * Steps through an array of instructions with one switch, keeping values in a small array of
 * registers, until a returning step gives the result. RunCompiled puts the arguments in the first
 * two registers of an array on its own stack, so runs do not share registers. The instructions
 * come from the compiler of CFlatProgram, and both sides must agree on the fields and the object
 * type behind each operation, as nothing is checked here. A program must have compiled
 * successfully before it is run: an empty one has no step to end the loop.
 */
#pragma once

// The interpreter of flattened programs (FlatProgram.h), for the few sources that run them and
// inline it: the program's own, and the flattened functions' single evaluations.

#include "math/functions/Constant.h"
#include "math/functions/ConstantFunction.h"
#include "math/functions/FlatProgram.h"
#include "math/functions/FlatProgramOps.h"
#include "math/functions/FunctionProxy.h"
#include "math/functions/FunctionsLibrary.h"
#include "math/functions/IfFunction.h"

namespace Tovik::Math {

namespace FlatProgramRun {

namespace Library = FunctionsLibrary;
using namespace FlatProgramOps;

// Runs a program on its registers (0 and 1 hold the arguments). Inlined where it runs: a call of
// its own, with the registers it saves, costs a short program (a polynomial of four steps) a good
// part of its time.
[[gnu::always_inline]] inline double Execute(const CFlatProgram::SInstruction* code, double* r) {
    const CFlatProgram::SInstruction* i = code;
    // The jump lands on the target itself: the loop's step comes after it.
    const auto Jump = [&](bool taken) {
        // With a target of 7, i is set to step 6 and the loop's increment brings it to 7.
        if (taken)
            i = code + (i->target - 1);
    };
    // There is no end test: the loop relies on a returning step. The compiler's jumps all go
    // forward, so no step runs twice.
    for (;; ++i) {
        switch (i->op) {
        // Used where the last step could not be marked as returning, as after an If, or where the
        // result is an argument: the identity curve is this one step with a = 0.
        case kReturn:
            return r[i->a];
        case kReturnConstant:
            return i->value;
        case kMove:
            r[i->dst] = r[i->a];
            break;
        case kLoadConstant:
            r[i->dst] = i->value;
            break;
// Each form of an operation stores its value, or, marked kReturning (the last step of a
// program), returns it: no step tests whether it is the last.
#define TOVIK_FLAT_FORM(Op, A, B, Expression)                                                      \
    case Op: {                                                                                     \
        const double a = A;                                                                        \
        const double b = B;                                                                        \
        r[i->dst] = Expression;                                                                    \
        break;                                                                                     \
    }                                                                                              \
    case Op | kReturning: {                                                                        \
        const double a = A;                                                                        \
        const double b = B;                                                                        \
        return Expression;                                                                         \
    }
// Makes six cases for an operation: three operand forms, each storing or returning. The expression
// refers to the a and b of the macro above, so the order of operands is kept: for 3 - x, the CR
// form has a = 3 and b = x. Both are read before the destination is written, which may be the same
// register.
#define TOVIK_FLAT_CASES(Name, Expression)                                                         \
    TOVIK_FLAT_FORM(k##Name##RR, r[i->a], r[i->b], Expression)                                     \
    TOVIK_FLAT_FORM(k##Name##RC, r[i->a], i->value, Expression)                                    \
    TOVIK_FLAT_FORM(k##Name##CR, i->value, r[i->b], Expression)
            // Named functions are called directly, so they can be inlined; Call2 goes through the
            // stored pointer. The compiler folds constants with the same library functions. In the
            // combined forms, value is the factor: kAddMulCR with 5 in a, 3 in b and a value of 2
            // gives 5 + 2 * 3 = 11.
            TOVIK_FLAT_CASES(Add, Library::Sum(a, b))
            TOVIK_FLAT_CASES(Sub, Library::Difference(a, b))
            TOVIK_FLAT_CASES(Mul, Library::Product(a, b))
            TOVIK_FLAT_CASES(Div, Library::Division(a, b))
            TOVIK_FLAT_CASES(Min, Library::Min(a, b))
            TOVIK_FLAT_CASES(Max, Library::Max(a, b))
            TOVIK_FLAT_CASES(Call2, i->binary(a, b))
            TOVIK_FLAT_CASES(Lt, Library::LowerThan(a, b))
            TOVIK_FLAT_CASES(Gt, Library::GreaterThan(a, b))
            TOVIK_FLAT_CASES(Le, Library::LowerThanEqual(a, b))
            TOVIK_FLAT_CASES(Ge, Library::GreaterThanEqual(a, b))
            TOVIK_FLAT_FORM(kAddMulCR, r[i->a], r[i->b],
                            Library::Sum(a, Library::Product(i->value, b)))
            TOVIK_FLAT_FORM(kAddMulRC, r[i->a], r[i->b],
                            Library::Sum(a, Library::Product(b, i->value)))
            TOVIK_FLAT_FORM(kSubMulCR, r[i->a], r[i->b],
                            Library::Difference(a, Library::Product(i->value, b)))
            TOVIK_FLAT_FORM(kSubMulRC, r[i->a], r[i->b],
                            Library::Difference(a, Library::Product(b, i->value)))
#undef TOVIK_FLAT_CASES
#undef TOVIK_FLAT_FORM
#define TOVIK_FLAT_JUMPS(Name, Condition)                                                          \
    case k##Name##RR:                                                                              \
        Jump(!Detail::IsConditionTrue(Condition(r[i->a], r[i->b])));                               \
        break;                                                                                     \
    case k##Name##RC:                                                                              \
        Jump(!Detail::IsConditionTrue(Condition(r[i->a], i->value)));                              \
        break;                                                                                     \
    case k##Name##CR:                                                                              \
        Jump(!Detail::IsConditionTrue(Condition(i->value, r[i->b])));                              \
        break;
            TOVIK_FLAT_JUMPS(JumpUnlessLt, Library::LowerThan)
            TOVIK_FLAT_JUMPS(JumpUnlessGt, Library::GreaterThan)
            TOVIK_FLAT_JUMPS(JumpUnlessLe, Library::LowerThanEqual)
            TOVIK_FLAT_JUMPS(JumpUnlessGe, Library::GreaterThanEqual)
#undef TOVIK_FLAT_JUMPS
        case kNegate:
            r[i->dst] = -r[i->a];
            break;
        case kCall1:
            r[i->dst] = i->unary(r[i->a]);
            break;
        case kJumpIfFalse:
            // Falls through to the then-part when the condition holds, and otherwise goes to the
            // else-part.
            Jump(!Detail::IsConditionTrue(r[i->a]));
            break;
        case kJump:
            Jump(true);
            break;
        case kParameterConstant:
            // Live constants are read from their object on each run, so a new value shows without
            // another compile. The cast must name the exact class whose pointer the compiler
            // stored.
            r[i->dst] = static_cast<const CConstant*>(i->object)->CConstant::GetValue();
            break;
        case kParameterCurve:
            r[i->dst] = static_cast<const CConstantFunction*>(i->object)->GetValue();
            break;
        case kParameterSurface:
            r[i->dst] = static_cast<const CConstantBinaryFunction*>(i->object)->GetValue();
            break;
        case kCurveProxy:
            // The proxy is asked for its function on each run, so the program follows whatever it
            // answers then.
            r[i->dst] = static_cast<const CFunctionProxy*>(i->object)->GetValue().Evaluate(r[i->a]);
            break;
        case kSurfaceProxy:
            r[i->dst] = static_cast<const CBinaryFunctionProxy*>(i->object)->GetValue().Evaluate(
                r[i->a], r[i->b]);
            break;
        case kOpaqueConstant:
            // The compiler stored a pointer to this same interface. A cast from void adjusts no
            // address, so any other type here could point to the wrong place.
            r[i->dst] = static_cast<const IConstant*>(i->object)->GetValue();
            break;
        case kOpaqueCurve:
            r[i->dst] = static_cast<const IFunction*>(i->object)->Evaluate(r[i->a]);
            break;
        case kOpaqueSurface:
            r[i->dst] = static_cast<const IBinaryFunction*>(i->object)->Evaluate(r[i->a], r[i->b]);
            break;
        // An operation added to the compiler without a case above would be undefined behavior, not
        // an error.
        default:
            // The compiler emits no other operation.
            __builtin_unreachable();
        }
    }
}

} // namespace FlatProgramRun

// Needs a Compile that answered true. Registers other than the first two start uninitialized. The
// program of a curve does not read y.
[[gnu::always_inline]] inline double CFlatProgram::RunCompiled(double x, double y) const {
    double r[kRegisterCount];
    r[0] = x;
    r[1] = y;
    return FlatProgramRun::Execute(m_code.data(), r);
}

} // namespace Tovik::Math
