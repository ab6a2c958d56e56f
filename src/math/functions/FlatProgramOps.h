#pragma once

#include <cstdint>

// The operations of a flattened program (FlatProgram.h), shared by its compiler and its
// interpreter only.

namespace Tovik::Math::FlatProgramOps {

// The operations. The library functions of one operator or comparison run inline (the library
// defines them inline); every other one is called directly. RR, RC and CR say which operand is
// the instruction's constant, in that order in every group of three. A comparison that decides
// an if becomes a jump over the then-part when it does not hold.
#define TOVIK_FLAT_FORMS(Name) k##Name##RR, k##Name##RC, k##Name##CR
enum EOp : std::uint8_t {
    kReturn,
    kReturnConstant,
    kMove,
    kLoadConstant,
    TOVIK_FLAT_FORMS(Add),
    TOVIK_FLAT_FORMS(Sub),
    TOVIK_FLAT_FORMS(Mul),
    TOVIK_FLAT_FORMS(Div),
    TOVIK_FLAT_FORMS(Min),
    TOVIK_FLAT_FORMS(Max),
    TOVIK_FLAT_FORMS(Call2),
    TOVIK_FLAT_FORMS(Lt),
    TOVIK_FLAT_FORMS(Gt),
    TOVIK_FLAT_FORMS(Le),
    TOVIK_FLAT_FORMS(Ge),
    // A sum or difference whose right operand is a product of a register and the constant,
    // made by the step just before: both operations in their order, in one step.
    kAddMulCR, // r[a] + value * r[b]
    kAddMulRC, // r[a] + r[b] * value
    kSubMulCR, // r[a] - value * r[b]
    kSubMulRC, // r[a] - r[b] * value
    TOVIK_FLAT_FORMS(JumpUnlessLt),
    TOVIK_FLAT_FORMS(JumpUnlessGt),
    TOVIK_FLAT_FORMS(JumpUnlessLe),
    TOVIK_FLAT_FORMS(JumpUnlessGe),
    kNegate,
    kCall1,
    kJumpIfFalse,
    kJump,
    kParameterConstant,
    kParameterCurve,
    kParameterSurface,
    kCurveProxy,
    kSurfaceProxy,
    kOpaqueConstant,
    kOpaqueCurve,
    kOpaqueSurface,
};

#undef TOVIK_FLAT_FORMS

// Marks the last step of a program (an operation or comparison that stores a value) as one that
// returns its value instead, which saves the round trip of the value through its register.
constexpr std::uint8_t kReturning = 0x80;
static_assert(kOpaqueSurface < kReturning);

inline bool IsJump(std::uint8_t op) {
    return op == kJump || op == kJumpIfFalse || (op >= kJumpUnlessLtRR && op <= kJumpUnlessGeCR);
}

} // namespace Tovik::Math::FlatProgramOps
