/*
 * Checks the objects that apply one function to the result of another, and the proxies that
 * forward to a replaceable function. Both hold members that are either owned or borrowed, and fall
 * back to defaults when a member is absent: the identity, the constant 0 or the average. The tests
 * follow these members through construction, cloning, storing and reading. Reading depends on the
 * stream: a full one replaces a missing or null member with its default, while an incremental view
 * keeps the current one. Borrowed and shared functions must come through unchanged.
 */
#include "math/functions/FunctionComposition.h"
#include "math/functions/FunctionProxy.h"

#include "core/runtime/ObjectsFactory.h"
#include "math/functions/BinaryFunctions.h"
#include "math/functions/Constant.h"
#include "math/functions/ConstantFunction.h"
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
using CNegate = TFunction<&FunctionsLibrary::Negate>;
using CSum = TBinaryFunction<&FunctionsLibrary::Sum>;

} // namespace

TEST(FunctionCompositions, ApplyTheCurveToTheInnerValue) {
    CNegate negate;
    CConstant four(4.0);
    // The last argument says whether the composition owns its members. It must be false here,
    // because negate and four live on the stack and must not be deleted.
    EXPECT_EQ(CConstantComposition(&negate, &four, false).GetValue(), -4.0);
    CSquare square;
    CSum sum;
    // The inner sum comes first, then the curve: (2 + 3) squared is 25.
    EXPECT_EQ(CBinaryFunctionComposition(&square, &sum, false).Evaluate(2.0, 3.0), 25.0);
    // Owned members go with the object.
    EXPECT_EQ(CConstantComposition(new CSquare, new CConstant(3.0), true).GetValue(), 9.0);
}

TEST(FunctionCompositions, FactoryMadeObjectsAndNullMembersUseTheDefaults) {
    EXPECT_EQ(Create<IConstant>(CConstantComposition::ClassGUID)->GetValue(), 0.0);
    // The identity applied to the average of 1 and 4 gives 2.5.
    EXPECT_EQ(Create<IBinaryFunction>(CBinaryFunctionComposition::ClassGUID)->Evaluate(1.0, 4.0),
              2.5);
    // Null members are accepted even with ownership requested, and the defaults take their place.
    EXPECT_EQ(CConstantComposition(nullptr, nullptr, true).GetValue(), 0.0);
    EXPECT_EQ(CBinaryFunctionComposition(nullptr, nullptr, true).Evaluate(1.0, 2.0), 1.5);
}

TEST(FunctionCompositions, CloneOfADefaultObjectOwnsPrivateCopies) {
    std::unique_ptr<IBinaryFunction> clone;
    {
        CBinaryFunctionComposition composition;
        // The clone is made inside the block so that it outlives its original and cannot lean on
        // anything the original owned.
        clone.reset(composition.Clone());
    }
    EXPECT_EQ(clone->Evaluate(1.0, 2.0), 1.5);
    // Deleting the clone must leave the shared defaults alive, which the two evaluations after it
    // confirm.
    clone.reset();
    EXPECT_EQ(GetIdentityFunction().Evaluate(3.0), 3.0);
    EXPECT_EQ(GetAverageBinaryFunction().Evaluate(1.0, 2.0), 1.5);
}

TEST(FunctionCompositions, RoundTripAndMissingEntries) {
    CSquare square;
    CConstant three(3.0);
    auto stored = Store(CConstantComposition(&square, &three, false));
    auto made = Create<IConstant>(CConstantComposition::ClassGUID);
    EXPECT_TRUE(made->DeSerialize(*stored));
    EXPECT_EQ(made->GetValue(), 9.0);

    // Without "constFunction" a constant composition reports the gap on any stream.
    stored->RemoveValue("constFunction");
    CConstant five(5.0);
    CConstantComposition incremental(&square, &five, false);
    // The return value and the state are separate matters: the read reports false, yet the
    // constant 5 stays and its square is 25.
    EXPECT_FALSE(incremental.DeSerialize(CIncrementalView(*stored)));
    EXPECT_EQ(incremental.GetValue(), 25.0) << "the constant is kept";
    CConstantComposition complete(&square, &three, false);
    // A full stream describes the whole object, so the absent constant becomes 0 instead of
    // staying 3.
    EXPECT_FALSE(complete.DeSerialize(*stored));
    EXPECT_EQ(complete.GetValue(), 0.0) << "a new constant 0";

    CSum sum;
    auto binary = Store(CBinaryFunctionComposition(&square, &sum, false));
    binary->RemoveValue("binaryFunction");
    CBinaryFunctionComposition surface(&square, &sum, false);
    // Unlike the constant composition, this one accepts the gap on an incremental stream and keeps
    // the sum: (1 + 2) squared is 9.
    EXPECT_TRUE(surface.DeSerialize(CIncrementalView(*binary)));
    EXPECT_EQ(surface.Evaluate(1.0, 2.0), 9.0);
    EXPECT_FALSE(surface.DeSerialize(*binary));
    // Only the inner function fell back: the average 1.5 is still squared, giving 2.25.
    EXPECT_EQ(surface.Evaluate(1.0, 2.0), 2.25) << "the shared average";
}

TEST(FunctionProxies, EvaluateWhatTheyHoldAndTheDefaultsWhenUnbound) {
    EXPECT_EQ(CFunctionProxy().Evaluate(-2.0), -2.0);
    EXPECT_EQ(CBinaryFunctionProxy().Evaluate(1.0, 2.0), 1.5);
    EXPECT_EQ(Create<IFunction>(CFunctionProxy::ClassGUID)->Evaluate(7.0), 7.0);

    CFunctionProxy proxy;
    proxy.GetValueHolder().Set(new CConstantFunction(4.0), true);
    EXPECT_EQ(proxy.Evaluate(0.0), 4.0);
    std::unique_ptr<IFunction> clone(proxy.Clone());
    // Rebinding the original after the clone was taken must not reach the clone, which still
    // answers 4. The shared identity is passed as borrowed, so the proxy will not delete it.
    proxy.GetValueHolder().Set(&GetIdentityFunction(), false);
    EXPECT_EQ(clone->Evaluate(0.0), 4.0);

    auto stored = Store(CBinaryFunctionProxy(new CSum, true));
    auto read = Create<IBinaryFunction>(CBinaryFunctionProxy::ClassGUID);
    EXPECT_TRUE(read->DeSerialize(*stored));
    // A proxy left at its default average would give 1.5, so 3 shows that the stored sum was read.
    EXPECT_EQ(read->Evaluate(1.0, 2.0), 3.0);
}

TEST(FunctionProxies, AnIncrementalUpdateWithoutTypeChangesACloneNeverTheSharedFunction) {
    // A proxy that borrows a constant curve; the update carries only the constant's entries.
    CConstantFunction borrowed(1.0);
    CFunctionProxy proxy(&borrowed, false);
    CMemDataObject update;
    // Writes the "content" entry alone, without a type, so the reader has to apply it to the
    // function it already holds.
    class CUpdate : public virtual Tovik::Serialization::ISerialize {
    public:
        bool Serialize(Tovik::Serialization::IWriteDataStream& stream) const override {
            return stream.WriteObject("content", CConstantFunction(6.0));
        }
    } content;
    update.WriteObject("value", content);
    EXPECT_TRUE(proxy.DeSerialize(CIncrementalView(update)));
    // The proxy now answers 6 while the curve it borrowed still holds 1, so the update went into a
    // private copy.
    EXPECT_EQ(proxy.Evaluate(0.0), 6.0);
    EXPECT_EQ(borrowed.GetValue(), 1.0);

    // The same update on a factory-made proxy, which borrows the shared identity.
    auto identityProxy = Create<IFunction>(CFunctionProxy::ClassGUID);
    // The update is accepted here too, and the identity that other code shares must still return
    // its argument.
    EXPECT_TRUE(identityProxy->DeSerialize(CIncrementalView(update)));
    EXPECT_EQ(GetIdentityFunction().Evaluate(5.0), 5.0);
}

TEST(FunctionProxies, AStoredNullMemberStandsForTheDefault) {
    CMemDataObject nulls;
    // One stream serves the four classes below, as it holds a null under each member name they
    // read.
    nulls.WriteObject("value", CTypeSerializer(nullptr));
    nulls.WriteObject("function", CTypeSerializer(nullptr));
    nulls.WriteObject("binaryFunction", CTypeSerializer(nullptr));
    nulls.WriteObject("constFunction", CTypeSerializer(nullptr));

    CFunctionProxy proxy(new CSquare, true);
    EXPECT_FALSE(proxy.DeSerialize(nulls));
    EXPECT_EQ(proxy.Evaluate(3.0), 3.0) << "the identity";
    CFunctionProxy kept(new CSquare, true);
    // In an incremental view a null counts as no change, so the square stays and gives 9.
    EXPECT_TRUE(kept.DeSerialize(CIncrementalView(nulls)));
    EXPECT_EQ(kept.Evaluate(3.0), 9.0);

    CBinaryFunctionProxy surface(new CSum, true);
    EXPECT_FALSE(surface.DeSerialize(nulls));
    EXPECT_EQ(surface.Evaluate(1.0, 2.0), 1.5);

    CConstantComposition constant(new CNegate, new CConstant(2.0), true);
    EXPECT_FALSE(constant.DeSerialize(nulls));
    EXPECT_EQ(constant.GetValue(), 0.0);
    CBinaryFunctionComposition composition(new CNegate, new CSum, true);
    EXPECT_FALSE(composition.DeSerialize(nulls));
    // Both members were replaced: a kept sum would give 3 in size, and a kept negation would make
    // the result negative.
    EXPECT_EQ(composition.Evaluate(1.0, 2.0), 1.5);
}

} // namespace Tovik::Math
