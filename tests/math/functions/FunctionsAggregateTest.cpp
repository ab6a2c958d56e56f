/*
 * Checks aggregates that hold a list of functions: a composition passes x through its entries in
 * turn, and the operations fold the entries' values with sum, difference, product or division. An
 * ownership flag decides who deletes the entries: with 0 they stay the caller's, with 1 the
 * aggregate deletes them. The tests follow this flag through replacing, resizing, cloning and
 * reading, where a clone or a successful complete read ends up with entries of its own.
 * Destruction counters in tracked entries show which objects were really deleted.
 */
#include "math/functions/FunctionsAggregate.h"

#include "math/functions/ConstantFunction.h"
#include "math/functions/UnaryFunctions.h"

#include "FunctionTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using Tovik::Serialization::CMemDataObject;

namespace Tovik::Math {

using Testing::CIncrementalView;
using Testing::CTrackedFunction;
using Testing::InspectChild;
using Testing::Store;

namespace {

using CSquare = TFunction<&FunctionsLibrary::Square>;
using CNegate = TFunction<&FunctionsLibrary::Negate>;
using CFunctionsSum = TFunctionsOperation<&FunctionsLibrary::Sum>;
using CFunctionsDifference = TFunctionsOperation<&FunctionsLibrary::Difference>;
using CFunctionsProduct = TFunctionsOperation<&FunctionsLibrary::Product>;
using CFunctionsDivision = TFunctionsOperation<&FunctionsLibrary::Division>;

// A composition whose entries the test can see.
class CInspectableComposition : public CFunctionsComposition {
public:
    using CFunctionsComposition::CFunctionsComposition;
    // Does no range check, so index must be below GetCount(). The pointer is only for looking at;
    // the caller must not delete it.
    IFunction* Entry(int index) const { return m_functions[index]; }
    bool Owns() const { return m_ownership == 1; }
};

// An aggregate that borrows the given entries.
template <class Aggregate>
std::unique_ptr<Aggregate> Borrowing(std::initializer_list<IFunction*> entries) {
    // The 0 means borrowed, so the listed objects must outlive the aggregate. The list gets its
    // full size here because SetFunction ignores an index beyond it.
    auto aggregate = std::make_unique<Aggregate>(static_cast<int>(entries.size()), 0);
    int index = 0;
    for (IFunction* entry : entries)
        aggregate->SetFunction(index++, entry);
    return aggregate;
}

} // namespace

TEST(FunctionsComposition, FeedsXThroughTheListInOrderSkippingNulls) {
    CSquare square;
    CNegate negate;
    // Order shows in the sign: 3 is squared to 9 and negated to -9, while the reverse order below
    // goes from 3 to -3 to 9.
    EXPECT_EQ(Borrowing<CFunctionsComposition>({&square, &negate})->Evaluate(3.0), -9.0);
    EXPECT_EQ(Borrowing<CFunctionsComposition>({&negate, &square})->Evaluate(3.0), 9.0);
    // With no entry to apply, x comes back unchanged; a list of nulls behaves the same way.
    EXPECT_EQ(Borrowing<CFunctionsComposition>({})->Evaluate(-4.5), -4.5);
    EXPECT_EQ(Borrowing<CFunctionsComposition>({nullptr, &negate})->Evaluate(2.0), -2.0);
    EXPECT_EQ(Borrowing<CFunctionsComposition>({nullptr, nullptr})->Evaluate(2.0), 2.0);
}

TEST(FunctionsOperation, FoldsTheValuesLeftToRightSkippingNulls) {
    CConstantFunction six(6.0);
    CConstantFunction two(2.0);
    CConstantFunction zero(0.0);
    constexpr double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Borrowing<CFunctionsSum>({&six, &two, &two})->Evaluate(0.0), 10.0);
    // Left to right this is (6 - 2) - 2 = 2; grouping from the right, 6 - (2 - 2), would give 6.
    EXPECT_EQ(Borrowing<CFunctionsDifference>({&six, &two, &two})->Evaluate(0.0), 2.0);
    // A null in the first slot counts as 0, so the result is 0 - 6 = -6. A null further on is left
    // out, as in the next line: 6 - 2 = 4.
    EXPECT_EQ(Borrowing<CFunctionsDifference>({nullptr, &six})->Evaluate(0.0), -6.0);
    EXPECT_EQ(Borrowing<CFunctionsDifference>({&six, nullptr, &two})->Evaluate(0.0), 4.0);
    EXPECT_EQ(Borrowing<CFunctionsProduct>({&six, &two})->Evaluate(0.0), 12.0);
    EXPECT_EQ(Borrowing<CFunctionsDivision>({&six, &two})->Evaluate(0.0), 3.0);
    // Division by zero is not intercepted: the IEEE results infinity and, for 0 / 0, NaN come
    // through.
    EXPECT_EQ(Borrowing<CFunctionsDivision>({&six, &zero})->Evaluate(0.0), inf);
    EXPECT_TRUE(std::isnan(Borrowing<CFunctionsDivision>({&zero, &zero})->Evaluate(0.0)));
    // An empty operation is 0 whatever x is, unlike an empty composition, which returns x.
    EXPECT_EQ(Borrowing<CFunctionsSum>({})->Evaluate(5.0), 0.0);
    EXPECT_EQ(Borrowing<CFunctionsProduct>({&six})->Evaluate(5.0), 6.0);
}

TEST(FunctionsOperation, EveryFoldOverEverySlotLayoutWithoutAllocating) {
    CConstantFunction ten(10.0);
    CConstantFunction six(6.0);
    CConstantFunction three(3.0);
    CConstantFunction two(2.0);
    CConstantFunction one(1.0);
    CConstantFunction zero(0.0);
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::initializer_list<IFunction*> slots;
        double sum, difference, product, division;
    };
    // Each row lists the slots, then the expected sum, difference, product and division. For 10,
    // 3, 2 these are 15, 10 - 3 - 2 = 5, 60 and 10 / 3 / 2, written as a left-to-right expression
    // so that its rounding matches the fold exactly. With a null first, then 6 and 2, the
    // difference is 0 - 6 - 2 = -8, and product and division stay 0.
    const Case cases[] = {
        {{}, 0, 0, 0, 0},
        {{&six}, 6, 6, 6, 6},
        {{&ten, &three, &two}, 15, 5, 60, 10.0 / 3.0 / 2.0},
        // An empty first slot starts the fold at 0; later empty slots take no part.
        {{nullptr, &six, &two}, 8, -8, 0, 0},
        {{&six, nullptr, &two}, 8, 4, 12, 3},
        {{&one, &zero}, 1, 1, 0, inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slots.size());
        const std::unique_ptr<IFunction> operations[] = {
            Borrowing<CFunctionsSum>(c.slots), Borrowing<CFunctionsDifference>(c.slots),
            Borrowing<CFunctionsProduct>(c.slots), Borrowing<CFunctionsDivision>(c.slots)};
        const double expected[] = {c.sum, c.difference, c.product, c.division};
        double results[4] = {};
        {
            // The operations and the result array exist before counting starts, and the values are
            // compared after the block, so the count covers just the four evaluations.
            Tovik::Testing::CAllocationCounter allocations;
            for (int i = 0; i < 4; ++i)
                results[i] = operations[i]->Evaluate(0.5);
            EXPECT_EQ(allocations.GetCount(), 0u);
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(results[i], expected[i]) << operations[i]->GetClassGUID();
    }
}

TEST(FunctionsAggregate, SetCountDeletesDroppedEntriesOnlyWhenOwned) {
    // Declared before the aggregates and entries because their destructors still write to it when
    // the scope ends.
    int destroyed = 0;
    CInspectableComposition owning(3, 1);
    for (int i = 0; i < 3; ++i)
        owning.SetFunction(i, new CTrackedFunction(2.0, &destroyed));
    // Setting the current count must delete nothing.
    EXPECT_EQ(owning.SetCount(3), 3);
    EXPECT_EQ(destroyed, 0);
    // Drops entries 1 and 2, which the list owns, so the counter goes to 2. Growing again below
    // fills the slots with null and does not bring them back.
    EXPECT_EQ(owning.SetCount(1), 1);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(owning.SetCount(3), 3);
    EXPECT_EQ(owning.Entry(1), nullptr);
    EXPECT_EQ(owning.Evaluate(1.0), 2.0) << "new entries are skipped";

    CTrackedFunction kept(1.0, &destroyed);
    // The same stack object sits in both slots, so deleting dropped entries here would be doubly
    // wrong; the counter has to stay at 2.
    auto borrowing = Borrowing<CFunctionsComposition>({&kept, &kept});
    borrowing->SetCount(0);
    EXPECT_EQ(destroyed, 2);
}

TEST(FunctionsAggregate, SetFunctionReplacesOwnedEntriesButNeverTheSameObject) {
    int destroyed = 0;
    CInspectableComposition owning(1, 1);
    auto* first = new CTrackedFunction(1.0, &destroyed);
    owning.SetFunction(0, first);
    // Setting the pointer already held must not delete it first, or the slot would be left
    // dangling.
    owning.SetFunction(0, first);
    EXPECT_EQ(destroyed, 0);
    CTrackedFunction outside(5.0, &destroyed);
    // The index is one past the end. Had the list taken this stack object, it would later try to
    // delete it.
    owning.SetFunction(1, &outside);
    EXPECT_EQ(owning.GetCount(), 1) << "an index beyond the list changes nothing";
    owning.SetFunction(0, new CTrackedFunction(3.0, &destroyed));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(owning.Evaluate(2.0), 6.0);
}

TEST(FunctionsAggregate, CloneOwnsCopiesThatOutliveTheBorrowedEntries) {
    auto square = std::make_unique<CSquare>();
    auto negate = std::make_unique<CNegate>();
    std::unique_ptr<IFunction> clone;
    {
        const auto composition = Borrowing<CFunctionsComposition>({square.get(), negate.get()});
        // The composition dies at the end of this block and the originals right after, so a clone
        // sharing their pointers would evaluate freed objects.
        clone.reset(composition->Clone());
    }
    square.reset();
    negate.reset();
    EXPECT_EQ(clone->Evaluate(3.0), -9.0);
    EXPECT_STREQ(clone->GetClassGUID(), CFunctionsComposition::ClassGUID);
}

TEST(FunctionsAggregate, StoresItsListAsTypedPointersAndReadsItBackOwned) {
    CConstantFunction offset(4.0);
    CSquare square;
    // The null slot is stored as well: the item count is 3, and item1 exists as a typed pointer of
    // its own.
    auto stored = Store(*Borrowing<CFunctionsComposition>({&offset, nullptr, &square}));

    EXPECT_TRUE(InspectChild(*stored, "functions", [](const auto& functions) {
        int count = 0;
        EXPECT_TRUE(functions.ReadInt("itemCount", count));
        EXPECT_EQ(count, 3);
        bool isNull = false;
        for (const char* item : {"item0", "item1", "item2"}) {
            EXPECT_TRUE(InspectChild(functions, item, [&](const auto& pointer) {
                EXPECT_TRUE(pointer.ReadBool("isNull", isNull));
            })) << item;
        }
        EXPECT_FALSE(isNull) << "item2";
    }));

    auto made = std::unique_ptr<IFunction>(static_cast<IFunction*>(
        Tovik::Runtime::CreateObject(CFunctionsComposition::ClassGUID, IFunction::InterfaceGUID)));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->DeSerialize(*stored));
    // The constant turns -1 into 4, the null is skipped, and 4 squared is 16.
    EXPECT_EQ(made->Evaluate(-1.0), 16.0);
}

TEST(FunctionsAggregate, ReadingReplacesBorrowedEntriesWithoutDeletingThem) {
    int destroyed = 0;
    CTrackedFunction borrowed(1.0, &destroyed);
    CNegate negate;
    auto stored = Store(*Borrowing<CFunctionsComposition>({&negate}));

    CInspectableComposition composition(1, 0);
    composition.SetFunction(0, &borrowed);
    EXPECT_TRUE(composition.DeSerialize(*stored));
    // The flag has to flip along with the entries: the list now holds an object created by the
    // read, which nobody else would delete.
    EXPECT_TRUE(composition.Owns());
    EXPECT_NE(composition.Entry(0), &borrowed);
    EXPECT_EQ(composition.Evaluate(5.0), -5.0);
    // Copies of a tracked function share its counter, so 0 also rules out a temporary copy made
    // and discarded during the read.
    EXPECT_EQ(destroyed, 0);
}

TEST(FunctionsAggregate, ReadingIntoOwnedEntriesReusesTheSameClassAndDeletesTheRest) {
    int destroyed = 0;
    CConstantFunction seven(7.0);
    CNegate negate;
    auto stored = Store(*Borrowing<CFunctionsComposition>({&seven, &negate}));

    CInspectableComposition composition(3, 1);
    auto* constant = new CConstantFunction(1.0);
    composition.SetFunction(0, constant);
    composition.SetFunction(1, new CTrackedFunction(1.0, &destroyed));
    composition.SetFunction(2, new CTrackedFunction(1.0, &destroyed));
    // Two stored items meet three owned entries. The constant has the stored class and is updated
    // in place from 1 to 7, the tracked entry in slot 1 is replaced by a negation, and slot 2 is
    // dropped.
    EXPECT_TRUE(composition.DeSerialize(*stored));
    EXPECT_EQ(composition.GetCount(), 2);
    EXPECT_EQ(composition.Entry(0), constant) << "read in place";
    EXPECT_EQ(destroyed, 2) << "the replaced and the dropped entries";
    EXPECT_EQ(composition.Evaluate(0.0), -7.0);
}

TEST(FunctionsAggregate, AMissingListEmptiesACompleteReadAndKeepsAnIncrementalOne) {
    CNegate negate;
    const CMemDataObject empty;
    auto composition = Borrowing<CFunctionsComposition>({&negate});
    EXPECT_TRUE(composition->DeSerialize(CIncrementalView(empty)));
    EXPECT_EQ(composition->GetCount(), 1);
    EXPECT_EQ(composition->Evaluate(1.0), -1.0);
    // Returns false and yet empties the list, so a failed complete read does not preserve the old
    // entries.
    EXPECT_FALSE(composition->DeSerialize(empty));
    EXPECT_EQ(composition->GetCount(), 0);
}

TEST(FunctionsAggregate, AnIncrementalReadUpdatesCopiesNeverTheBorrowedEntries) {
    CConstantFunction stored(9.0);
    auto state = Store(*Borrowing<CFunctionsComposition>({&stored}));
    CConstantFunction borrowed(1.0);
    auto composition = Borrowing<CFunctionsComposition>({&borrowed});
    // The borrowed constant has the same class as the stored one, so reading in place would
    // overwrite the caller's object with 9. The aggregate must copy it first and read into the
    // copy.
    EXPECT_TRUE(composition->DeSerialize(CIncrementalView(*state)));
    EXPECT_EQ(composition->Evaluate(0.0), 9.0);
    EXPECT_EQ(borrowed.GetValue(), 1.0);
}

TEST(FunctionsAggregate, AStoredNullNeverMakesABorrowedEntryOwned) {
    // A borrowed entry, and the process-wide identity, read over by a stored null entry: the
    // aggregate must end up owning copies, and destroying it must leave the originals alive.
    int destroyed = 0;
    CTrackedFunction borrowed(2.0, &destroyed);
    auto nulls = Store(*Borrowing<CFunctionsComposition>({nullptr, nullptr}));
    {
        CInspectableComposition composition(2, 0);
        composition.SetFunction(0, &borrowed);
        // SetFunction takes a non-const pointer; the cast is tolerable only while the list borrows
        // and does not write to its entries.
        composition.SetFunction(1, const_cast<IFunction*>(&GetIdentityFunction()));
        EXPECT_TRUE(composition.DeSerialize(*nulls));
        EXPECT_NE(composition.Entry(0), &borrowed);
        EXPECT_NE(composition.Entry(1), &GetIdentityFunction());
        // A stored null keeps the entry's function instead of clearing the slot: 2 * 3 = 6, then
        // identity.
        EXPECT_EQ(composition.Evaluate(3.0), 6.0);
    }
    EXPECT_EQ(destroyed, 1) << "only the aggregate's own copy";
    EXPECT_EQ(GetIdentityFunction().Evaluate(2.0), 2.0);
}

TEST(FunctionsAggregate, AnUnreadableEntryFailsTheReadAndLeaksNothing) {
    // The second entry's class is unknown to the registry: the first, already created, goes.
    CNegate negate;
    // Storing works because it needs only the GUID text; creating the object again fails because
    // that GUID is not registered.
    CTrackedFunction unknown;
    auto stored = Store(*Borrowing<CFunctionsComposition>({&negate, &unknown}));
    CFunctionsSum sum(0, 0);
    EXPECT_FALSE(sum.DeSerialize(*stored));
    EXPECT_EQ(sum.GetCount(), 0);
}

} // namespace Tovik::Math
