/*
 * Runs a compiled register program for one point or for arrays of points; an empty program answers
 * NaN. A batch takes one of two paths by m_straight: without jumps, RunBatch loads up to 32
 * arguments into registers 0 and 1 and ExecuteColumn carries them through the steps together;
 * otherwise Execute runs the whole program once per argument. Both paths must give the same
 * results, so a new operation without jumps has to be handled in ExecuteColumn as well as in
 * Execute.
 */
#include "math/functions/FlatProgram.h"

#include "math/functions/FlatProgramExecute.h"

#include <algorithm>
#include <limits>

namespace Tovik::Math {

namespace {

namespace Library = FunctionsLibrary;
using namespace FlatProgramOps;
using FlatProgramRun::Execute;

// A batch runs the program a column of arguments at a time when it has no jump (every step then
// runs for every argument): each step goes over the column in one loop, so the cost of choosing
// the step is shared by the column and the loop's arithmetic runs in vector registers. Every
// argument still goes through the same operations in the same order: the results have the bits
// of one evaluation per argument.
constexpr int kColumn = 32;
using Columns = double[CFlatProgram::kRegisterCount][kColumn];

// Stores f(lane) for the column into the step's register, or into out when the step returns
// (true then).
template <class F>
inline bool StoreColumn(const CFlatProgram::SInstruction& step, Columns& r, double* out, int n,
                        F f) {
    // The returning bit marks a step whose result is the program's result, which saves a separate
    // return step; dst is then not used.
    const bool returns = (step.op & kReturning) != 0;
    double* const d = returns ? out : r[step.dst];
    // f reads lane l before d[l] is written, and no lane looks at another, so dst may be the same
    // register as an operand: a = 2 with dst = 2 works.
    for (int l = 0; l < n; ++l)
        d[l] = f(l);
    return returns;
}

// Runs the steps in order over the first n lanes until one returns. There is no end check, so the
// code must end in a return or a returning step. The steps built by TOVIK_COLUMN_STEP store into
// dst only and ignore the returning bit, so they need a later step to return.
void ExecuteColumn(const CFlatProgram::SInstruction* code, Columns& r, double* out, int n) {
    for (const CFlatProgram::SInstruction* i = code;; ++i) {
        // Both addresses are formed for every step, even one that uses neither, so a and b must
        // stay below kRegisterCount; unset they are 0.
        const double* const ra = r[i->a];
        const double* const rb = r[i->b];
        const double value = i->value;
        switch (i->op & ~kReturning) {
        case kReturn:
            std::copy(ra, ra + n, out);
            return;
        case kReturnConstant:
            std::fill(out, out + n, value);
            return;
        case kMove:
            std::copy(ra, ra + n, r[i->dst]);
            break;
        case kLoadConstant:
            std::fill(r[i->dst], r[i->dst] + n, value);
            break;
// The suffix gives the operands in call order, R a register and C the step's constant: RC passes
// register a and then the value, CR the value and then register b. With value 10 and 3 in the
// register, SubCR calls Difference(10, 3) and SubRC calls Difference(3, 10).
#define TOVIK_COLUMN_CASES(Name, Function)                                                         \
    case k##Name##RR:                                                                              \
        if (StoreColumn(*i, r, out, n, [&](int l) { return Function(ra[l], rb[l]); }))             \
            return;                                                                                \
        break;                                                                                     \
    case k##Name##RC:                                                                              \
        if (StoreColumn(*i, r, out, n, [&](int l) { return Function(ra[l], value); }))             \
            return;                                                                                \
        break;                                                                                     \
    case k##Name##CR:                                                                              \
        if (StoreColumn(*i, r, out, n, [&](int l) { return Function(value, rb[l]); }))             \
            return;                                                                                \
        break;
            // Call2 takes its function from the step, so binary must be the union member that was
            // set; the other cases have theirs fixed here.
            TOVIK_COLUMN_CASES(Add, Library::Sum)
            TOVIK_COLUMN_CASES(Sub, Library::Difference)
            TOVIK_COLUMN_CASES(Mul, Library::Product)
            TOVIK_COLUMN_CASES(Div, Library::Division)
            TOVIK_COLUMN_CASES(Min, Library::Min)
            TOVIK_COLUMN_CASES(Max, Library::Max)
            TOVIK_COLUMN_CASES(Call2, i->binary)
            TOVIK_COLUMN_CASES(Lt, Library::LowerThan)
            TOVIK_COLUMN_CASES(Gt, Library::GreaterThan)
            TOVIK_COLUMN_CASES(Le, Library::LowerThanEqual)
            TOVIK_COLUMN_CASES(Ge, Library::GreaterThanEqual)
#undef TOVIK_COLUMN_CASES
#define TOVIK_COLUMN_FUSED(Op, Expression)                                                         \
    case Op:                                                                                       \
        if (StoreColumn(*i, r, out, n, [&](int l) { return Expression; }))                         \
            return;                                                                                \
        break;
            TOVIK_COLUMN_FUSED(kAddMulCR, Library::Sum(ra[l], Library::Product(value, rb[l])))
            TOVIK_COLUMN_FUSED(kAddMulRC, Library::Sum(ra[l], Library::Product(rb[l], value)))
            TOVIK_COLUMN_FUSED(kSubMulCR,
                               Library::Difference(ra[l], Library::Product(value, rb[l])))
            TOVIK_COLUMN_FUSED(kSubMulRC,
                               Library::Difference(ra[l], Library::Product(rb[l], value)))
#undef TOVIK_COLUMN_FUSED
#define TOVIK_COLUMN_STEP(Op, Expression)                                                          \
    case Op: {                                                                                     \
        double* const d = r[i->dst];                                                               \
        for (int l = 0; l < n; ++l)                                                                \
            d[l] = Expression;                                                                     \
        break;                                                                                     \
    }
            TOVIK_COLUMN_STEP(kNegate, -ra[l])
            TOVIK_COLUMN_STEP(kCall1, i->unary(ra[l]))
            TOVIK_COLUMN_STEP(kParameterConstant,
                              static_cast<const CConstant*>(i->object)->CConstant::GetValue())
            TOVIK_COLUMN_STEP(kParameterCurve,
                              static_cast<const CConstantFunction*>(i->object)->GetValue())
            TOVIK_COLUMN_STEP(kParameterSurface,
                              static_cast<const CConstantBinaryFunction*>(i->object)->GetValue())
            TOVIK_COLUMN_STEP(
                kCurveProxy,
                static_cast<const CFunctionProxy*>(i->object)->GetValue().Evaluate(ra[l]))
            TOVIK_COLUMN_STEP(
                kSurfaceProxy,
                static_cast<const CBinaryFunctionProxy*>(i->object)->GetValue().Evaluate(ra[l],
                                                                                         rb[l]))
            TOVIK_COLUMN_STEP(kOpaqueConstant, static_cast<const IConstant*>(i->object)->GetValue())
            TOVIK_COLUMN_STEP(kOpaqueCurve,
                              static_cast<const IFunction*>(i->object)->Evaluate(ra[l]))
            TOVIK_COLUMN_STEP(
                kOpaqueSurface,
                static_cast<const IBinaryFunction*>(i->object)->Evaluate(ra[l], rb[l]))
#undef TOVIK_COLUMN_STEP
        default:
            // Jumps: a program that has them runs argument by argument.
            __builtin_unreachable();
        }
    }
}

} // namespace

double CFlatProgram::Run(double x, double y) const {
    if (m_code.empty())
        return std::numeric_limits<double>::quiet_NaN();
    return RunCompiled(x, y);
}

void CFlatProgram::RunBatch(const double* x, const double* y, double* out, int count) const {
    if (m_code.empty()) {
        for (int i = 0; i < count; ++i)
            out[i] = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const SInstruction* code = m_code.data();
    if (m_straight) {
        // Left uninitialised, since only registers 0 and 1 are filled below: the program must
        // write any other register before it reads it. At 40 registers of 32 eight-byte doubles it
        // takes 10240 bytes of stack.
        Columns r;
        for (int start = 0; start < count; start += kColumn) {
            // The last column may be short: count 70 gives columns of 32, 32 and 6.
            const int n = std::min(kColumn, count - start);
            // Copying the arguments before out is written is what lets out be x or y: a column
            // overwrites only arguments that are already loaded.
            std::copy(x + start, x + start + n, r[0]);
            if (y)
                std::copy(y + start, y + start + n, r[1]);
            else
                std::fill(r[1], r[1] + n, 0.0);
            ExecuteColumn(code, r, out + start, n);
        }
        return;
    }
    double r[kRegisterCount];
    for (int i = 0; i < count; ++i) {
        // Both arguments are read before out[i] is stored, so out may be x or y here too. They are
        // loaded anew each time, as the registers carry over from the argument before.
        r[0] = x[i];
        r[1] = y ? y[i] : 0.0;
        out[i] = Execute(code, r);
    }
}

} // namespace Tovik::Math
