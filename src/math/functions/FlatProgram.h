#pragma once

#include "math/functions/Function.h"

#include <cstdint>
#include <vector>

// A tree of function objects flattened into a short register program, evaluated without one
// virtual call per node: the flattened form behind the functions that formulas build.
//
// What the program keeps of the tree:
// - the same operations on the same operands in the same order, so every result has the bits
//   of the tree's own evaluation (NaN, infinities and signed zeros included);
// - sub-trees that depend on no argument and on nothing that can change are folded into one
//   number once, by the same library functions;
// - an if whose condition folds keeps only the chosen part; otherwise only the chosen part runs;
// - the constants listed as live when compiling (the parameters that a parametrized formula
//   sets in place) and the proxies (whose bound functions change) are read at every evaluation;
// - any object that the program does not know is called through its interface.
//
// The program points into the tree it was compiled from: it is valid while that tree is alive
// and unchanged in shape; whoever changes the shape (a read into the tree) compiles again.
// Setting a live constant's value or binding a proxy needs no new compile.
//
// Threads: Compile allocates (not for the audio thread); Run and RunBatch only read, allocate
// nothing and may run on several threads at once, as the tree's evaluation may.

namespace Tovik::Math {

class CFlatProgram {
public:
    // The program of the empty state: Run answers NaN. Check IsCompiled first.
    CFlatProgram() = default;

    // Compiles a tree; false (and an empty program) when the tree needs more registers than the
    // program has, which the holder then evaluates as a tree. live lists the constants, by
    // object address, whose values may change after compiling.
    bool Compile(const IConstant& root, const std::vector<const void*>& live);
    bool Compile(const IFunction& root, const std::vector<const void*>& live);
    bool Compile(const IBinaryFunction& root, const std::vector<const void*>& live);
    void Clear();

    bool IsCompiled() const;
    // The value at (x, y); a curve ignores y and a constant both.
    double Run(double x, double y) const;
    // Run of a compiled program, inlined where FlatProgramExecute.h is included.
    inline double RunCompiled(double x, double y) const;
    // out[i] = Run(x[i], y ? y[i] : 0) for count arguments; out may be x or y.
    void RunBatch(const double* x, const double* y, double* out, int count) const;

    // The number of instructions, for tests that check what was folded.
    int GetSize() const;

    // Registers of one evaluation: two arguments and the intermediate values.
    static constexpr int kRegisterCount = 40;

    struct SInstruction;

private:
    class CCompiler;

    // Runs compile (a call on a compiler) into the code and finishes the program.
    template <class CompileRoot>
    bool CompileWith(const std::vector<const void*>& live, CompileRoot compile);

    std::vector<SInstruction> m_code;
    // No jumps: every step runs for every argument, so a batch runs a column at a time.
    bool m_straight = false;
};

// One step of a program: an operation on registers a and b (or the constant value) into
// register dst, a jump, or a call. Internal to the program; declared here for its vector.
struct CFlatProgram::SInstruction {
    std::uint8_t op = 0;
    std::uint8_t dst = 0;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::int32_t target = 0;
    double value = 0.0;
    union {
        double (*unary)(double);
        double (*binary)(double, double);
        const void* object = nullptr;
    };
};

// Defined once the instruction is complete: a vector's members need its element type.
inline void CFlatProgram::Clear() {
    m_code.clear();
    m_straight = false;
}
inline bool CFlatProgram::IsCompiled() const {
    return !m_code.empty();
}
inline int CFlatProgram::GetSize() const {
    return static_cast<int>(m_code.size());
}

} // namespace Tovik::Math
