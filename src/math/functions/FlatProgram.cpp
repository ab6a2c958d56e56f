#include "math/functions/FlatProgram.h"

#include "math/functions/Constant.h"
#include "math/functions/ConstantFunction.h"
#include "math/functions/FlatProgramOps.h"
#include "math/functions/FunctionProxy.h"
#include "math/functions/FunctionsLibrary.h"
#include "math/functions/IfFunction.h"

#include <limits>

namespace Tovik::Math {

namespace {

namespace Library = FunctionsLibrary;
using namespace FlatProgramOps;

inline double Execute(const CFlatProgram::SInstruction* code, double* r) {
    const CFlatProgram::SInstruction* i = code;
    // The jump lands on the target itself: the loop's step comes after it.
    const auto Jump = [&](bool taken) {
        if (taken)
            i = code + (i->target - 1);
    };
    // The last step of a program may return its value itself, which saves the round trip of
    // the value through its register.
#define TOVIK_FLAT_STORE(value)                                                                    \
    const double result = value;                                                                   \
    if (i->returns)                                                                                \
        return result;                                                                             \
    r[i->dst] = result
    for (;; ++i) {
        switch (i->op) {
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
#define TOVIK_FLAT_CASES(Name, a, b, Statement)                                                    \
    case k##Name##RR: {                                                                            \
        const double a = r[i->a];                                                                  \
        const double b = r[i->b];                                                                  \
        Statement;                                                                                 \
        break;                                                                                     \
    }                                                                                              \
    case k##Name##RC: {                                                                            \
        const double a = r[i->a];                                                                  \
        const double b = i->value;                                                                 \
        Statement;                                                                                 \
        break;                                                                                     \
    }                                                                                              \
    case k##Name##CR: {                                                                            \
        const double a = i->value;                                                                 \
        const double b = r[i->b];                                                                  \
        Statement;                                                                                 \
        break;                                                                                     \
    }
            TOVIK_FLAT_CASES(Add, a, b, TOVIK_FLAT_STORE(Library::Sum(a, b)))
            TOVIK_FLAT_CASES(Sub, a, b, TOVIK_FLAT_STORE(Library::Difference(a, b)))
            TOVIK_FLAT_CASES(Mul, a, b, TOVIK_FLAT_STORE(Library::Product(a, b)))
            TOVIK_FLAT_CASES(Div, a, b, TOVIK_FLAT_STORE(Library::Division(a, b)))
            TOVIK_FLAT_CASES(Min, a, b, TOVIK_FLAT_STORE(Library::Min(a, b)))
            TOVIK_FLAT_CASES(Max, a, b, TOVIK_FLAT_STORE(Library::Max(a, b)))
            TOVIK_FLAT_CASES(Call2, a, b, TOVIK_FLAT_STORE(i->binary(a, b)))
            TOVIK_FLAT_CASES(Lt, a, b, TOVIK_FLAT_STORE(Library::LowerThan(a, b)))
            TOVIK_FLAT_CASES(Gt, a, b, TOVIK_FLAT_STORE(Library::GreaterThan(a, b)))
            TOVIK_FLAT_CASES(Le, a, b, TOVIK_FLAT_STORE(Library::LowerThanEqual(a, b)))
            TOVIK_FLAT_CASES(Ge, a, b, TOVIK_FLAT_STORE(Library::GreaterThanEqual(a, b)))
            TOVIK_FLAT_CASES(JumpUnlessLt, a, b,
                             Jump(!Detail::IsConditionTrue(Library::LowerThan(a, b))))
            TOVIK_FLAT_CASES(JumpUnlessGt, a, b,
                             Jump(!Detail::IsConditionTrue(Library::GreaterThan(a, b))))
            TOVIK_FLAT_CASES(JumpUnlessLe, a, b,
                             Jump(!Detail::IsConditionTrue(Library::LowerThanEqual(a, b))))
            TOVIK_FLAT_CASES(JumpUnlessGe, a, b,
                             Jump(!Detail::IsConditionTrue(Library::GreaterThanEqual(a, b))))
#undef TOVIK_FLAT_CASES
#undef TOVIK_FLAT_STORE
        case kNegate:
            r[i->dst] = -r[i->a];
            break;
        case kCall1:
            r[i->dst] = i->unary(r[i->a]);
            break;
        case kJumpIfFalse:
            Jump(!Detail::IsConditionTrue(r[i->a]));
            break;
        case kJump:
            Jump(true);
            break;
        case kParameterConstant:
            r[i->dst] = static_cast<const CConstant*>(i->object)->CConstant::GetValue();
            break;
        case kParameterCurve:
            r[i->dst] = static_cast<const CConstantFunction*>(i->object)->GetValue();
            break;
        case kParameterSurface:
            r[i->dst] = static_cast<const CConstantBinaryFunction*>(i->object)->GetValue();
            break;
        case kCurveProxy:
            r[i->dst] = static_cast<const CFunctionProxy*>(i->object)->GetValue().Evaluate(r[i->a]);
            break;
        case kSurfaceProxy:
            r[i->dst] = static_cast<const CBinaryFunctionProxy*>(i->object)->GetValue().Evaluate(
                r[i->a], r[i->b]);
            break;
        case kOpaqueConstant:
            r[i->dst] = static_cast<const IConstant*>(i->object)->GetValue();
            break;
        case kOpaqueCurve:
            r[i->dst] = static_cast<const IFunction*>(i->object)->Evaluate(r[i->a]);
            break;
        case kOpaqueSurface:
            r[i->dst] = static_cast<const IBinaryFunction*>(i->object)->Evaluate(r[i->a], r[i->b]);
            break;
        default:
            // The compiler emits no other operation.
            __builtin_unreachable();
        }
    }
}

} // namespace

double CFlatProgram::Run(double x, double y) const {
    if (m_code.empty())
        return std::numeric_limits<double>::quiet_NaN();
    double r[kRegisterCount];
    r[0] = x;
    r[1] = y;
    return Execute(m_code.data(), r);
}

void CFlatProgram::RunBatch(const double* x, const double* y, double* out, int count) const {
    if (m_code.empty()) {
        for (int i = 0; i < count; ++i)
            out[i] = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const SInstruction* code = m_code.data();
    double r[kRegisterCount];
    for (int i = 0; i < count; ++i) {
        r[0] = x[i];
        r[1] = y ? y[i] : 0.0;
        out[i] = Execute(code, r);
    }
}

} // namespace Tovik::Math
