#include "math/functions/IfFunction.h"

#include "core/runtime/ObjectsFactory.h"
#include "math/functions/BinaryFunctions.h"
#include "math/functions/Constant.h"
#include "math/functions/ConstantFunction.h"
#include "math/functions/UnaryFunctions.h"

#include "FunctionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using Tovik::Serialization::CMemDataObject;
using Tovik::Serialization::CTypeSerializer;

namespace Tovik::Math {

using Testing::CIncrementalView;
using Testing::Create;
using Testing::CTrackedFunction;
using Testing::Store;

namespace {

// An If function whose parts the test can see.
class CInspectableIf : public CFunctionsIf {
public:
    using CFunctionsIf::CFunctionsIf;
    explicit CInspectableIf(const CFunctionsIf& other)
        : CFunctionsIf(other) {}
    const IFunction* Then() const { return m_then; }
};

} // namespace

TEST(IfFunctions, EvaluateOnlyThePartThatTheConditionChooses) {
    const struct {
        double condition;
        bool chooseThen;
    } cases[] = {{0.0, false}, {-0.0, false}, {std::nan(""), false},
                 {1.0, true},  {-1.0, true},  {0.001, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        CTrackedFunction thenPart(2.0);
        CTrackedFunction elsePart(-3.0);
        CConstantFunction condition(c.condition);
        const CFunctionsIf curve(&condition, &thenPart, &elsePart, 0);
        EXPECT_EQ(curve.Evaluate(5.0), c.chooseThen ? 10.0 : -15.0);
        EXPECT_EQ(thenPart.evaluations, c.chooseThen ? 1 : 0);
        EXPECT_EQ(elsePart.evaluations, c.chooseThen ? 0 : 1);

        CConstant constantCondition(c.condition);
        CConstant one(1.0);
        CConstant two(2.0);
        EXPECT_EQ(CConstantsIf(&constantCondition, &one, &two, 0).GetValue(),
                  c.chooseThen ? 1.0 : 2.0);
        CConstantBinaryFunction surfaceCondition(c.condition);
        auto* x = const_cast<IBinaryFunction*>(&GetXBinaryFunction());
        auto* y = const_cast<IBinaryFunction*>(&GetYBinaryFunction());
        EXPECT_EQ(CBinaryFunctionsIf(&surfaceCondition, x, y, 0).Evaluate(1.0, 2.0),
                  c.chooseThen ? 1.0 : 2.0);
    }
}

TEST(IfFunctions, FactoryMadeObjectsEvaluateWithTheirSharedDefaults) {
    EXPECT_EQ(Create<IConstant>(CConstantsIf::ClassGUID)->GetValue(), 0.0);
    EXPECT_EQ(Create<IFunction>(CFunctionsIf::ClassGUID)->Evaluate(-2.0), -2.0);
    EXPECT_EQ(Create<IBinaryFunction>(CBinaryFunctionsIf::ClassGUID)->Evaluate(1.0, 4.0), 2.5);
}

// The else-part is the exponential, which differs from the identity (the part a missing one
// becomes) everywhere, 0 included, and from the constants of the other two parts.
TEST(IfFunctions, RoundTripAndAMissingPart) {
    const CFunctionsIf curve(new CConstantFunction(0.0), new CConstantFunction(1.0),
                             new TFunction<&FunctionsLibrary::Exp>, 1);
    auto stored = Store(curve);
    auto made = Create<IFunction>(CFunctionsIf::ClassGUID);
    EXPECT_TRUE(made->DeSerialize(*stored));
    EXPECT_EQ(made->Evaluate(3.0), FunctionsLibrary::Exp(3.0));

    stored->WriteBool("func1", true); // no longer an object: unreadable
    stored->RemoveValue("func2");
    CInspectableIf incremental(curve);
    const IFunction* then = incremental.Then();
    EXPECT_TRUE(incremental.DeSerialize(CIncrementalView(*stored)));
    EXPECT_EQ(incremental.Then(), then);
    // The kept condition 0 still chooses the else-part, which was read again.
    EXPECT_EQ(incremental.Evaluate(3.0), FunctionsLibrary::Exp(3.0));

    CInspectableIf complete(curve);
    EXPECT_FALSE(complete.DeSerialize(*stored));
    // Condition and then-part are now the identity: 3 chooses the then-part, which answers 3
    // (the kept constant would answer 1); 0 chooses the else-part, which was read from the store
    // (the identity would answer 0).
    EXPECT_EQ(complete.Evaluate(3.0), 3.0);
    EXPECT_EQ(complete.Evaluate(0.0), 1.0);
}

TEST(IfFunctions, AStoredNullNeverMakesASharedPartOwned) {
    CMemDataObject nulls;
    for (const char* name : {"func1", "func2", "func3"})
        nulls.WriteObject(name, CTypeSerializer(nullptr));
    {
        CInspectableIf curve;
        EXPECT_TRUE(curve.DeSerialize(nulls));
        EXPECT_NE(curve.Then(), &GetIdentityFunction());
        EXPECT_EQ(curve.Evaluate(4.0), 4.0);
        EXPECT_TRUE(Create<IConstant>(CConstantsIf::ClassGUID)->DeSerialize(nulls));
        EXPECT_TRUE(Create<IBinaryFunction>(CBinaryFunctionsIf::ClassGUID)->DeSerialize(nulls));
    }
    EXPECT_EQ(GetIdentityFunction().Evaluate(2.0), 2.0);
    EXPECT_EQ(GetAverageBinaryFunction().Evaluate(2.0, 4.0), 3.0);
    EXPECT_EQ(GetZeroConstant().GetValue(), 0.0);
}

} // namespace Tovik::Math
