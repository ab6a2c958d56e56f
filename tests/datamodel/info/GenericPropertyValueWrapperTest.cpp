/*
 * Checks the property values that wrap a curve or surface function, with attention to when the
 * function is shared, copied or replaced. Building a value from a function clones it, while
 * cloning the value shares it, and equality means sharing the same function object. Values are
 * stored to a memory object and read back through the interface of an empty value made by the
 * class registry. A complete stream decides the whole content, whereas an incremental one changes
 * only what it holds.
 */
#include "datamodel/info/GenericPropertyValueWrapper.h"

#include "math/functions/BinaryFunctions.h"
#include "math/functions/ConstantFunction.h"
#include "math/functions/EmptyDynamicPropertyValue.h"
#include "math/functions/FunctionTestSupport.h"

#include "support/HandMadeRecord.h"

#include <gtest/gtest.h>

#include <memory>

namespace Tovik::DataModel::Objects {
namespace {

using Math::CConstantBinaryFunction;
using Math::CConstantFunction;
using Math::IBinaryFunction;
using Math::IFunction;
using Serialization::CMemDataObject;
using Tovik::Testing::CEntries;
using Tovik::Testing::CIncrementalView;

// A property value as the class registry makes it when a stored value of that class is read.
template <class W>
std::unique_ptr<IDynamicPropertyValue> CreateEmpty() {
    // The cast must name the same interface whose GUID is passed to CreateObject, because it is
    // applied to the pointer returned for that GUID. The unique_ptr takes over the new object.
    return std::unique_ptr<IDynamicPropertyValue>(static_cast<IDynamicPropertyValue*>(
        Runtime::CreateObject(W::ClassGUID, IDynamicPropertyValue::InterfaceGUID)));
}

// Gives null for an empty value, and the address otherwise, which the tests compare to see whether
// two values share a function.
const IFunction* FunctionOf(const IDynamicPropertyValue& value) {
    return static_cast<const IFunction*>(value.GetConstInterface(IFunction::InterfaceGUID));
}

// An empty value shows as -1.0, a number that no curve in these tests gives.
double ValueOf(const IDynamicPropertyValue& value) {
    const IFunction* function = FunctionOf(value);
    return function ? function->Evaluate(0.0) : -1.0;
}

TEST(GenericPropertyValueWrapper, FactoryMakesEmptyValuesOnlyAsPropertyValues) {
    auto curve = CreateEmpty<CFunctionPropertyValue>();
    auto surface = CreateEmpty<CBinaryFunctionPropertyValue>();
    ASSERT_TRUE(curve && surface);
    EXPECT_EQ(FunctionOf(*curve), nullptr);
    EXPECT_EQ(surface->GetConstInterface(IBinaryFunction::InterfaceGUID), nullptr);
    // The GUIDs are spelled out here, so a change to either class constant makes the test fail.
    EXPECT_STREQ(curve->GetClassGUID(), "{60E838D9-DCCA-411A-ACB4-8467D45379C0}");
    EXPECT_STREQ(surface->GetClassGUID(), "{07CCE9DC-E06A-43B9-B552-9D297CC5ED98}");

    // Asking the registry for the same class as a function gives nothing: it is created only as a
    // property value.
    EXPECT_EQ(Runtime::CreateObject(CFunctionPropertyValue::ClassGUID, IFunction::InterfaceGUID),
              nullptr);
    EXPECT_EQ(curve->GetConstInterface(nullptr), nullptr);
    EXPECT_EQ(curve->GetConstInterface(IDynamicPropertyValue::InterfaceGUID), nullptr);

    // Empty values of one class are equal; other classes are not.
    EXPECT_TRUE(curve->IsEqual(*CreateEmpty<CFunctionPropertyValue>()));
    EXPECT_FALSE(curve->IsEqual(*surface));
    EXPECT_FALSE(curve->IsEqual(CEmptyDynamicPropertyValue()));

    CMemDataObject stored;
    ASSERT_TRUE(curve->Serialize(stored));
    // Starts as false, so the check below passes only if the record really held true.
    bool isNull = false;
    EXPECT_TRUE(Math::Testing::InspectChild(stored, "object", [&](const auto& record) {
        EXPECT_TRUE(record.ReadBool("isNull", isNull));
    }));
    EXPECT_TRUE(isNull);
}

TEST(GenericPropertyValueWrapper, CopiesShareTheFunction) {
    const CConstantFunction two(2.0);
    auto source = std::make_unique<CFunctionPropertyValue>(&two);
    EXPECT_NE(FunctionOf(*source), &two); // a private clone
    std::unique_ptr<IDynamicPropertyValue> clone(source->Clone());
    // The same address: cloning the value does not clone the function.
    EXPECT_EQ(FunctionOf(*clone), FunctionOf(*source));
    EXPECT_TRUE(clone->IsEqual(*source));
    EXPECT_TRUE(source->IsEqual(*clone));
    EXPECT_FALSE(clone->IsEqual(CFunctionPropertyValue(&two))); // same content, not shared

    // The function must live on while any value shares it, so the clone still gives 2 after its
    // source is gone.
    source.reset();
    EXPECT_EQ(ValueOf(*clone), 2.0);
}

TEST(GenericPropertyValueWrapper, CompleteRoundTripsOfBothKinds) {
    // The temporary function is destroyed at the end of this statement. The value keeps working
    // because its constructor made a clone.
    const CFunctionPropertyValue curve(std::make_unique<CConstantFunction>(0.75).get());
    CMemDataObject storedCurve;
    ASSERT_TRUE(curve.Serialize(storedCurve));
    auto readCurve = CreateEmpty<CFunctionPropertyValue>();
    ASSERT_TRUE(readCurve->DeSerialize(storedCurve));
    EXPECT_EQ(ValueOf(*readCurve), 0.75);
    // The record names the function's class, which lets the reader create the same class again.
    EXPECT_STREQ(FunctionOf(*readCurve)->GetClassGUID(), CConstantFunction::ClassGUID);
    // Read apart, equal functions make unequal values.
    auto again = CreateEmpty<CFunctionPropertyValue>();
    ASSERT_TRUE(again->DeSerialize(storedCurve));
    // Each read makes its own function object, and equality looks at sharing, not at content.
    EXPECT_FALSE(again->IsEqual(*readCurve));

    const CBinaryFunctionPropertyValue surface(
        std::make_unique<CConstantBinaryFunction>(-3.0).get());
    CMemDataObject storedSurface;
    ASSERT_TRUE(surface.Serialize(storedSurface));
    auto readSurface = CreateEmpty<CBinaryFunctionPropertyValue>();
    ASSERT_TRUE(readSurface->DeSerialize(storedSurface));
    const auto* function = static_cast<const IBinaryFunction*>(
        readSurface->GetConstInterface(IBinaryFunction::InterfaceGUID));
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->Evaluate(1.0, 2.0), -3.0);

    // An empty value round-trips as empty, replacing what the reader held.
    CMemDataObject storedEmpty;
    ASSERT_TRUE(CFunctionPropertyValue().Serialize(storedEmpty));
    EXPECT_TRUE(readCurve->DeSerialize(storedEmpty));
    // The reader held the 0.75 curve until now, so null shows that it was dropped.
    EXPECT_EQ(FunctionOf(*readCurve), nullptr);
}

TEST(GenericPropertyValueWrapper, CompleteStreamWithoutUsableRecordEmptiesTheValue) {
    const CConstantFunction one(1.0);
    CMemDataObject missing;
    CMemDataObject unknown;
    // This record is present and not null, but names a class that cannot be created. The other
    // stream has no record at all.
    unknown.WriteObject("object", CEntries([](auto& record) {
                            record.WriteBool("isNull", false);
                            record.WriteString("type", "{00000000-0000-0000-0000-00000000F00D}");
                        }));
    for (const CMemDataObject* stream : {&missing, &unknown}) {
        // Starts with a function, so that the null below shows the failed read emptied it.
        CFunctionPropertyValue value(&one);
        EXPECT_FALSE(value.DeSerialize(*stream));
        EXPECT_EQ(FunctionOf(value), nullptr);
    }
}

TEST(GenericPropertyValueWrapper, IncrementalStreamsChangeOnlyWhatTheyHold) {
    const CConstantFunction one(1.0);
    CFunctionPropertyValue value(&one);
    // Shares the function with value, which makes it a witness for changes that must not reach
    // other holders.
    std::unique_ptr<IDynamicPropertyValue> before(value.Clone());
    const IFunction* original = FunctionOf(value);

    // No entry: the function stays (and so does the sharing).
    EXPECT_TRUE(value.DeSerialize(CIncrementalView(CMemDataObject())));
    EXPECT_EQ(FunctionOf(value), original);

    // A record without a class updates a copy; the earlier clone keeps the old function.
    CMemDataObject untyped;
    // Holds only the content, with neither a class nor a null flag, so the reader has to apply it
    // to the function it already has.
    untyped.WriteObject("object", CEntries([](auto& record) {
                            record.WriteObject("content", CEntries([](auto& content) {
                                                   content.WriteDouble("value", 5.0);
                                               }));
                        }));
    ASSERT_TRUE(value.DeSerialize(CIncrementalView(untyped)));
    EXPECT_EQ(ValueOf(value), 5.0);
    EXPECT_EQ(ValueOf(*before), 1.0);
    // The update gave value a function of its own, which ended the sharing.
    EXPECT_FALSE(value.IsEqual(*before));

    // A record naming an unknown class fails and leaves the function in place.
    CMemDataObject unknown;
    unknown.WriteObject("object", CEntries([](auto& record) {
                            record.WriteString("type", "{00000000-0000-0000-0000-00000000F00D}");
                        }));
    EXPECT_FALSE(value.DeSerialize(CIncrementalView(unknown)));
    // The 5 from the previous step is still there. A complete stream with the same unknown class
    // would have emptied the value.
    EXPECT_EQ(ValueOf(value), 5.0);

    // A record with a class replaces the function.
    const CFunctionPropertyValue seven(std::make_unique<CConstantFunction>(7.0).get());
    CMemDataObject typed;
    ASSERT_TRUE(seven.Serialize(typed));
    // The record was written in full and so names its class. Even seen as incremental it gives a
    // new function, and the 5 becomes 7.
    ASSERT_TRUE(value.DeSerialize(CIncrementalView(typed)));
    EXPECT_EQ(ValueOf(value), 7.0);
}

} // namespace
} // namespace Tovik::DataModel::Objects
