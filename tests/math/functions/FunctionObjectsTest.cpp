/*
 * Checks function objects that wrap plain library functions, the constant functions and the empty
 * property value. Two tables tie a class GUID to its library function and, where one exists, to
 * the accessor of a shared instance. The table-driven tests create an object by GUID, clone it,
 * and compare object, clone and shared instance with the plain function bit for bit. The other
 * tests cover serialization, factory lookup by class and interface, and the identity and lifetime
 * of shared instances across threads and at process exit.
 */
#include "core/runtime/ObjectsFactory.h"
#include "math/functions/BinaryFunctions.h"
#include "math/functions/ConstantFunction.h"
#include "math/functions/EmptyDynamicPropertyValue.h"
#include "math/functions/UnaryFunctions.h"

#include "FunctionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using Tovik::DataModel::Objects::CEmptyDynamicPropertyValue;
using Tovik::DataModel::Objects::IDynamicPropertyValue;
using Tovik::Serialization::CMemDataObject;

namespace Tovik::Math {

using Testing::CIncrementalView;
using Testing::Create;
using Testing::SameDouble;
using Testing::Store;

namespace {

// One row of the unary table. All three members must belong to the same library function, because
// the test takes the plain function as the expected result for the created object and the shared
// instance.
struct SUnaryObject {
    const char* classGUID;
    double (*function)(double);
    const IFunction& (*shared)(); // null for the kinds without a shared instance
};

// Derives the GUID and the expected function from one name so that they cannot drift apart. The
// accessor is passed separately because some kinds have none and give nullptr.
#define UNARY(Name, Shared)                                                                        \
    SUnaryObject {                                                                                 \
        TFunction<&FunctionsLibrary::Name>::ClassGUID, FunctionsLibrary::Name, Shared              \
    }

// A kind is tested only if it has a row here. The vector is built on the first call and then lives
// on, so references to its rows stay valid.
const std::vector<SUnaryObject>& UnaryObjects() {
    static const std::vector<SUnaryObject> objects = {
        UNARY(Abs, GetAbsFunction),
        UNARY(Ceil, GetCeilFunction),
        UNARY(Cos, GetCosFunction),
        UNARY(Cosh, GetCoshFunction),
        UNARY(Exp, GetExpFunction),
        UNARY(Floor, GetFloorFunction),
        UNARY(FromdB, nullptr),
        UNARY(Identity, GetIdentityFunction),
        UNARY(Log, GetLogFunction),
        UNARY(Negate, GetNegateFunction),
        UNARY(NormExp, GetNormExpFunction),
        UNARY(NormExp1, GetNormExp1Function),
        UNARY(NormExp2, GetNormExp2Function),
        UNARY(NormExp3, GetNormExp3Function),
        UNARY(NormLog, GetNormLogFunction),
        UNARY(NormLog1, GetNormLog1Function),
        UNARY(NormLog2, GetNormLog2Function),
        UNARY(NormLog3, GetNormLog3Function),
        UNARY(NormSymSquare, nullptr),
        UNARY(NormSymSquareRoot, nullptr),
        UNARY(Not, GetNotFunction),
        UNARY(Round, GetRoundFunction),
        UNARY(SignedSquare, nullptr),
        UNARY(SignedSquareRoot, nullptr),
        UNARY(Sin, GetSinFunction),
        UNARY(Sinh, GetSinhFunction),
        UNARY(Square, GetSquareFunction),
        UNARY(SquareRoot, GetSquareRootFunction),
        UNARY(Tan, GetTanFunction),
        UNARY(Tanh, GetTanhFunction),
        UNARY(TodB, GetTodBFunction),
    };
    return objects;
}
#undef UNARY

// Like the unary row, with a null accessor for the kinds that have no shared instance; test it
// before calling.
struct SBinaryObject {
    const char* classGUID;
    double (*function)(double, double);
    const IBinaryFunction& (*shared)();
};

#define BINARY(Name, Shared)                                                                       \
    SBinaryObject {                                                                                \
        TBinaryFunction<&FunctionsLibrary::Name>::ClassGUID, FunctionsLibrary::Name, Shared        \
    }

const std::vector<SBinaryObject>& BinaryObjects() {
    static const std::vector<SBinaryObject> objects = {
        BINARY(Sum, GetSumBinaryFunction),
        BINARY(Difference, GetDifferenceBinaryFunction),
        BINARY(Product, GetProductBinaryFunction),
        BINARY(Division, GetDivisionBinaryFunction),
        BINARY(Power, GetPowerBinaryFunction),
        BINARY(Modulo, GetModuloBinaryFunction),
        BINARY(Module, nullptr),
        BINARY(Distance, nullptr),
        BINARY(Min, GetMinBinaryFunction),
        BINARY(Max, GetMaxBinaryFunction),
        BINARY(Average, GetAverageBinaryFunction),
        BINARY(And, GetAndBinaryFunction),
        BINARY(Or, GetOrBinaryFunction),
        BINARY(BitValue, GetBitValueBinaryFunction),
        BINARY(Equality, GetEqualityBinaryFunction),
        BINARY(NotEqual, GetNotEqualBinaryFunction),
        BINARY(GreaterThan, GetGreaterThanBinaryFunction),
        BINARY(GreaterThanEqual, GetGreaterThanEqualBinaryFunction),
        BINARY(LowerThan, GetLowerThanBinaryFunction),
        BINARY(LowerThanEqual, GetLowerThanEqualBinaryFunction),
        BINARY(X, GetXBinaryFunction),
        BINARY(Y, GetYBinaryFunction),
    };
    return objects;
}
#undef BINARY

// The values need not suit a function's domain, since the tests ask only for agreement with the
// library function, and two NaN results count as equal. Negative zero matters because SameDouble
// compares bits: an object returning 0.0 where the function returns -0.0 fails.
const double Samples[] = {-2.5, -0.0, 0.5, 3.0, 1e300, std::nan("")};

} // namespace

TEST(UnaryFunctionObjects, EveryKindIsCreatedByItsOwnGUIDAndEvaluatesItsLibraryFunction) {
    std::set<std::string> guids;
    for (const auto& row : UnaryObjects()) {
        SCOPED_TRACE(row.classGUID);
        // The set holds strings, so GUIDs are compared by text and not by address; second is false
        // when the text was already there.
        EXPECT_TRUE(guids.insert(row.classGUID).second) << "GUID shared by two kinds";
        auto object = Create<IFunction>(row.classGUID);
        // Stops the test on a null object, because the lines below dereference it.
        ASSERT_TRUE(object);
        EXPECT_STREQ(object->GetClassGUID(), row.classGUID);
        std::unique_ptr<IFunction> clone(object->Clone());
        // Both pointers delete what they hold, so a Clone that returned the object itself would
        // end in a double delete.
        EXPECT_NE(clone.get(), object.get());
        EXPECT_STREQ(clone->GetClassGUID(), row.classGUID);
        for (const double x : Samples) {
            EXPECT_TRUE(SameDouble(object->Evaluate(x), row.function(x))) << x;
            EXPECT_TRUE(SameDouble(clone->Evaluate(x), row.function(x))) << x;
            if (row.shared) {
                EXPECT_TRUE(SameDouble(row.shared().Evaluate(x), row.function(x))) << x;
            }
        }
        if (row.shared) {
            // Two calls must give the same address, which an accessor returning a new object each
            // time would not.
            EXPECT_EQ(&row.shared(), &row.shared());
            EXPECT_STREQ(row.shared().GetClassGUID(), row.classGUID);
        }
    }
}

TEST(BinaryFunctionObjects, EveryKindIsCreatedByItsOwnGUIDAndEvaluatesItsLibraryFunction) {
    std::set<std::string> guids;
    for (const auto& row : BinaryObjects()) {
        SCOPED_TRACE(row.classGUID);
        EXPECT_TRUE(guids.insert(row.classGUID).second) << "GUID shared by two kinds";
        auto object = Create<IBinaryFunction>(row.classGUID);
        ASSERT_TRUE(object);
        EXPECT_STREQ(object->GetClassGUID(), row.classGUID);
        std::unique_ptr<IBinaryFunction> clone(object->Clone());
        // Runs all 36 ordered pairs, so an object that swaps its arguments is noticed: 3.0 with
        // 0.5 and 0.5 with 3.0 give different differences.
        for (const double x : Samples)
            for (const double y : Samples) {
                EXPECT_TRUE(SameDouble(object->Evaluate(x, y), row.function(x, y)));
                EXPECT_TRUE(SameDouble(clone->Evaluate(x, y), row.function(x, y)));
                if (row.shared) {
                    EXPECT_TRUE(SameDouble(row.shared().Evaluate(x, y), row.function(x, y)));
                }
            }
        if (row.shared) {
            EXPECT_EQ(&row.shared(), &row.shared());
        }
    }
}

TEST(LibraryFunctionObjects, StoreNothingAndReadFromAnyStream) {
    auto cosine = Create<IFunction>(TFunction<&FunctionsLibrary::Cos>::ClassGUID);
    auto sum = Create<IBinaryFunction>(TBinaryFunction<&FunctionsLibrary::Sum>::ClassGUID);
    CMemDataObject stored;
    EXPECT_TRUE(cosine->Serialize(stored));
    EXPECT_TRUE(sum->Serialize(stored));
    EXPECT_FALSE(stored.HasValue("value"));
    CMemDataObject empty;
    // A complete read of an empty stream succeeds because these objects have no entry to miss. A
    // constant function returns false for the same input.
    EXPECT_TRUE(cosine->DeSerialize(empty));
    EXPECT_TRUE(sum->DeSerialize(empty));
}

TEST(LibraryFunctionObjects, FactoriesAnswerOnlyTheirExactPair) {
    const char* sumGUID = TBinaryFunction<&FunctionsLibrary::Sum>::ClassGUID;
    // The class is registered, but as a binary function. Lookup needs class and interface to match
    // together, so asking for the unary interface yields null.
    EXPECT_FALSE(Tovik::Runtime::CreateObject(sumGUID, IFunction::InterfaceGUID));
    EXPECT_FALSE(
        Tovik::Runtime::CreateObject(CConstantFunction::ClassGUID, IBinaryFunction::InterfaceGUID));
    // The same GUID in another letter case is another GUID.
    EXPECT_FALSE(Tovik::Runtime::CreateObject("{72E2E475-5248-41CB-BBE2-9E1F1E4BAF30}",
                                              IFunction::InterfaceGUID));
    // The counterpart to the failed lookups: with its proper interface the class is created, and
    // without a stored value it is 0 for the argument 12.0.
    auto constant = Create<IFunction>(CConstantFunction::ClassGUID);
    ASSERT_TRUE(constant);
    EXPECT_EQ(constant->Evaluate(12.0), 0.0);
}

TEST(SharedFunctions, AreOneObjectForEveryThread) {
    // Each thread writes only its own slot, so no lock is needed, and the joins make the writes
    // visible before the slots are read.
    const IFunction* seen[4] = {};
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back([&slot] { slot = &GetIdentityFunction(); });
    for (auto& thread : threads)
        thread.join();
    for (const IFunction* object : seen)
        EXPECT_EQ(object, &GetIdentityFunction());
    // A clone of a shared instance is a separate object the caller owns; deleting it must leave
    // the shared one alone.
    std::unique_ptr<IFunction> clone(GetIdentityFunction().Clone());
    EXPECT_NE(clone.get(), &GetIdentityFunction());
    EXPECT_EQ(clone->Evaluate(-7.25), -7.25);
}

namespace {

// Evaluates the shared instances from a static destructor, which runs at process exit after the
// function-local statics created during the tests are gone: a shared instance destroyed with
// them would fail here and abort the test program at exit.
struct SSharedUserAtExit {
    ~SSharedUserAtExit() {
        // Without this guard, a run that skips the arming test would still evaluate the instances
        // at exit.
        if (!used)
            return;
        // Identity gives 1.0 and the average of 1.0 and 3.0 is 2.0, hence 3.0. The tests have
        // already reported by now, so aborting is how a wrong value still fails the process.
        const double value =
            GetIdentityFunction().Evaluate(1.0) + GetAverageBinaryFunction().Evaluate(1.0, 3.0);
        if (value != 3.0)
            std::abort();
    }
    bool used = false;
} sharedUserAtExit;

} // namespace

TEST(SharedFunctions, OutliveUsersThatAreDestroyedAtProcessExit) {
    // Built after the static user, so destroyed before it if they were ordinary statics.
    EXPECT_EQ(GetIdentityFunction().Evaluate(1.0), 1.0);
    EXPECT_EQ(GetAverageBinaryFunction().Evaluate(1.0, 3.0), 2.0);
    // Arms the check in the static destructor.
    sharedUserAtExit.used = true;
}

TEST(ConstantFunctions, HaveTheirValueEverywhere) {
    const CConstantFunction curve(3.5);
    const CConstantBinaryFunction surface(3.5);
    // NaN is among the arguments because a value computed from x, such as 3.5 + 0 * x, would turn
    // into NaN.
    for (const double x : {-1e300, 0.0, 1e300, std::nan("")}) {
        EXPECT_EQ(curve.Evaluate(x), 3.5);
        for (const double y : {-1e300, 0.0, std::nan("")})
            EXPECT_EQ(surface.Evaluate(x, y), 3.5);
    }
    std::unique_ptr<IFunction> clone(curve.Clone());
    EXPECT_EQ(clone->Evaluate(0.0), 3.5);
}

TEST(ConstantFunctions, AMissingValueIsZeroOnACompleteStreamAndKeptOnAnIncrementalOne) {
    CConstantFunction curve(3.5);
    auto stored = Store(curve);
    // Starts at 1.0, so the 3.5 found afterwards can only come from the stream.
    CConstantFunction read(1.0);
    EXPECT_TRUE(read.DeSerialize(*stored));
    EXPECT_EQ(read.GetValue(), 3.5);

    const CMemDataObject empty;
    EXPECT_TRUE(read.DeSerialize(CIncrementalView(empty)));
    EXPECT_EQ(read.GetValue(), 3.5);
    // The failed read still changes the object: the value drops from 3.5 to 0.0. Callers cannot
    // count on the old value after false.
    EXPECT_FALSE(read.DeSerialize(empty));
    EXPECT_EQ(read.GetValue(), 0.0);

    CConstantBinaryFunction surface(2.0);
    EXPECT_TRUE(surface.DeSerialize(CIncrementalView(empty)));
    EXPECT_EQ(surface.GetValue(), 2.0);
    EXPECT_FALSE(surface.DeSerialize(empty));
    EXPECT_EQ(surface.GetValue(), 0.0);
}

TEST(EmptyPropertyValue, EqualsOnlyEmptyValuesAndAnswersOnlyItsClassGUID) {
    const CEmptyDynamicPropertyValue empty;
    std::unique_ptr<IDynamicPropertyValue> clone(empty.Clone());
    EXPECT_TRUE(empty.IsEqual(*clone));

    // Differs from its base only in answering null to every const interface query. That alone
    // makes it unequal, although it derives from the empty value class.
    class COtherValue : public CEmptyDynamicPropertyValue {
    public:
        const void* GetConstInterface(const char*) const override { return nullptr; }
    } other;
    EXPECT_FALSE(empty.IsEqual(other));

    CEmptyDynamicPropertyValue value;
    EXPECT_EQ(value.GetInterface(CEmptyDynamicPropertyValue::ClassGUID), &value);
    // Only the class GUID is answered; the object's own interface GUID gives null, and so does a
    // null GUID.
    EXPECT_EQ(value.GetInterface(IDynamicPropertyValue::InterfaceGUID), nullptr);
    EXPECT_EQ(value.GetConstInterface(nullptr), nullptr);
}

} // namespace Tovik::Math
