/*
 * Checks combinations that join two operands through a binary function, in versions for constants,
 * one-argument and two-argument functions. The operands' results go to the joining function in
 * order, first operand first. A last constructor argument of 0 leaves the three members with the
 * caller, and factory-made objects borrow shared instances as defaults. Cloning and reading
 * therefore have to work on copies, or a shared instance would be altered or deleted for the whole
 * process.
 */
#include "math/functions/FunctionsCombination.h"

#include "core/runtime/ObjectsFactory.h"
#include "math/functions/BinaryFunctions.h"
#include "math/functions/Constant.h"
#include "math/functions/UnaryFunctions.h"

#include "FunctionTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using Tovik::Serialization::CMemDataObject;
using Tovik::Serialization::CTypeSerializer;

namespace Tovik::Math {

using Testing::CIncrementalView;
using Testing::Create;
using Testing::Store;

namespace {

using CSquare = TFunction<&FunctionsLibrary::Square>;
using CDifference = TBinaryFunction<&FunctionsLibrary::Difference>;

// A combination whose members the test can see.
class CInspectableCombination : public CFunctionsCombination {
public:
    using CFunctionsCombination::CFunctionsCombination;
    // The using declaration does not inherit the base's copy constructor, so building from a plain
    // combination needs this one.
    explicit CInspectableCombination(const CFunctionsCombination& other)
        : CFunctionsCombination(other) {}
    const IFunction* First() const { return m_func1; }
    const IBinaryFunction* Combine() const { return m_combineFunction; }
};

} // namespace

TEST(FunctionsCombination, JoinsTheOperandsFirstArgumentFirst) {
    CSquare square;
    CDifference difference;
    auto* identity = const_cast<IFunction*>(&GetIdentityFunction());
    // Difference exposes the order: 2 - 4 = -2 here, and 4 - 2 = 2 with the operands exchanged.
    EXPECT_EQ(CFunctionsCombination(identity, &square, &difference, 0).Evaluate(2.0), -2.0);
    EXPECT_EQ(CFunctionsCombination(&square, identity, &difference, 0).Evaluate(2.0), 2.0);

    CConstant six(6.0);
    CConstant three(3.0);
    TBinaryFunction<&FunctionsLibrary::Division> division;
    TBinaryFunction<&FunctionsLibrary::Power> power;
    EXPECT_EQ(CConstantsCombination(&six, &three, &division, 0).GetValue(), 2.0);
    // 6 to the power 3 is 216; swapped operands would give 729.
    EXPECT_EQ(CConstantsCombination(&six, &three, &power, 0).GetValue(), 216.0);

    TBinaryFunction<&FunctionsLibrary::X> x;
    TBinaryFunction<&FunctionsLibrary::Y> y;
    TBinaryFunction<&FunctionsLibrary::Product> product;
    EXPECT_EQ(CBinaryFunctionsCombination(&x, &y, &product, 0).Evaluate(3.0, -4.0), -12.0);
}

TEST(FunctionsCombination, FactoryMadeObjectsEvaluateWithTheirSharedDefaults) {
    EXPECT_EQ(Create<IConstant>(CConstantsCombination::ClassGUID)->GetValue(), 0.0);
    // Both operands return x, and the average of -3.5 with itself is -3.5. The two-argument
    // version averages its arguments: (1 + 4) / 2 = 2.5.
    EXPECT_EQ(Create<IFunction>(CFunctionsCombination::ClassGUID)->Evaluate(-3.5), -3.5);
    EXPECT_EQ(Create<IBinaryFunction>(CBinaryFunctionsCombination::ClassGUID)->Evaluate(1.0, 4.0),
              2.5);
}

TEST(FunctionsCombination, CloneOwnsCopiesOfAllThreeMembers) {
    std::unique_ptr<IFunction> clone;
    {
        auto square = std::make_unique<CSquare>();
        auto difference = std::make_unique<CDifference>();
        // One square serves as both operands. The originals are gone when the clone is evaluated,
        // so it must hold copies: 9 - 9 = 0.
        CFunctionsCombination combination(square.get(), square.get(), difference.get(), 0);
        clone.reset(combination.Clone());
    }
    EXPECT_EQ(clone->Evaluate(3.0), 0.0);
    EXPECT_STREQ(clone->GetClassGUID(), CFunctionsCombination::ClassGUID);
}

TEST(FunctionsCombination, RoundTripsAndReadsAMissingMemberAsItsDefault) {
    CSquare square;
    CDifference difference;
    CFunctionsCombination combination(const_cast<IFunction*>(&GetIdentityFunction()), &square,
                                      &difference, 0);
    auto stored = Store(combination);
    auto made = Create<IFunction>(CFunctionsCombination::ClassGUID);
    EXPECT_TRUE(made->DeSerialize(*stored));
    // Identity minus square at 3 is 3 - 9 = -6.
    EXPECT_EQ(made->Evaluate(3.0), -6.0);

    // Removes one entry so that the two reads below differ: the incremental one keeps the very
    // same joining object, the complete one reports failure.
    stored->RemoveValue("combineFunction");
    CInspectableCombination incremental(combination);
    const IBinaryFunction* combine = incremental.Combine();
    EXPECT_TRUE(incremental.DeSerialize(CIncrementalView(*stored)));
    EXPECT_EQ(incremental.Combine(), combine) << "kept";

    CInspectableCombination complete(combination);
    // Despite returning false, the read swaps the difference for the default average, so 3 and 9
    // now give 6.
    EXPECT_FALSE(complete.DeSerialize(*stored));
    EXPECT_NE(complete.Combine(), &GetAverageBinaryFunction()) << "a private copy";
    EXPECT_EQ(complete.Evaluate(3.0), 6.0) << "the average of x and x squared";
}

TEST(FunctionsCombination, AnIncrementalReadOfAFactoryMadeObjectChangesOnlyCopies) {
    auto constants = Create<IConstant>(CConstantsCombination::ClassGUID);
    CConstant five(5.0);
    // Stores 5 and 5 joined by sum. Reading this straight into the default operands would change
    // the process-wide zero constant; with copies the object gives 10 and the shared constant
    // stays 0.
    CConstantsCombination stored(&five, &five,
                                 const_cast<IBinaryFunction*>(&GetSumBinaryFunction()), 0);
    auto state = Store(stored);
    EXPECT_TRUE(constants->DeSerialize(CIncrementalView(*state)));
    EXPECT_EQ(constants->GetValue(), 10.0);
    EXPECT_EQ(GetZeroConstant().GetValue(), 0.0);
}

TEST(FunctionsCombination, AStoredNullNeverMakesASharedMemberOwned) {
    // All three members of a factory-made object are borrowed shared instances; a stored null
    // keeps each one, and the object must own copies rather than the shared objects themselves.
    CMemDataObject nulls;
    for (const char* name : {"func1", "func2", "combineFunction"})
        nulls.WriteObject(name, CTypeSerializer(nullptr));
    {
        CInspectableCombination combination;
        EXPECT_TRUE(combination.DeSerialize(nulls));
        EXPECT_NE(combination.First(), &GetIdentityFunction());
        EXPECT_NE(combination.Combine(), &GetAverageBinaryFunction());
        // The defaults still work after the nulls: the average of 4 and 4 is 4.
        EXPECT_EQ(combination.Evaluate(4.0), 4.0);
        // The other two versions are read and destroyed inside this block too, so the checks after
        // it would notice a shared instance deleted by one of them.
        auto surfaces = Create<IBinaryFunction>(CBinaryFunctionsCombination::ClassGUID);
        EXPECT_TRUE(surfaces->DeSerialize(nulls));
        auto constants = Create<IConstant>(CConstantsCombination::ClassGUID);
        EXPECT_TRUE(constants->DeSerialize(nulls));
    }
    // Destroying the objects above left the shared instances alive.
    EXPECT_EQ(GetIdentityFunction().Evaluate(2.0), 2.0);
    EXPECT_EQ(GetAverageBinaryFunction().Evaluate(2.0, 4.0), 3.0);
    EXPECT_EQ(GetZeroConstant().GetValue(), 0.0);
}

} // namespace Tovik::Math
