/*
 * Checks vectors whose slots are holder objects: text holders that copy what they are given, and
 * reference holders that keep one count per slot. Ownership is watched from outside, through
 * GetRefCount on the items and through a counter that CPolygon raises in its destructor, so a lost
 * or doubled release shows up as a wrong number. An item starts with one reference that belongs to
 * the test, which has to Release it apart from whatever the vectors hold. The last test covers the
 * contrasting vector of plain pointers, which owns nothing.
 */
#include "core/ValueVector.h"

#include "core/RefCountItem.h"

#include <gtest/gtest.h>

using Tovik::Containers::IConstValueVector;
using Tovik::Containers::IValueVector;
using Tovik::Containers::TPointersValueVector;
using Tovik::Containers::ValueVector;
using Tovik::Core::CCharString;
using Tovik::Core::IRefCountItem;
using Tovik::Core::MTRefCountItem;
using Tovik::Core::OwnedPtr;
using Tovik::Core::RefCountItem;
using Tovik::Core::RefCountItemPtr;

namespace {

class IPolygon {
public:
    virtual int GetCorners() const = 0;
    virtual ~IPolygon() = default;
};

// Reports its destruction so tests can see when the last reference went.
class CPolygon : public IPolygon {
public:
    CPolygon(int corners, int* destroyed)
        : m_corners(corners)
        , m_destroyed(destroyed) {}
    ~CPolygon() override { ++*m_destroyed; }
    int GetCorners() const override { return m_corners; }

private:
    int m_corners;
    // Borrowed from the test and written by the destructor, so it must outlive the polygon; the
    // tests declare the counter before the vectors and objects that use it.
    int* m_destroyed;
};

using ShapeItem = IRefCountItem<const IPolygon&>;
using ShapeValues = ValueVector<ShapeItem*, RefCountItemPtr<const IPolygon&>>;
using TextValues = ValueVector<const char*, CCharString>;

// The caller owns the one reference the new item starts with. The item owns the polygon through
// OwnedPtr, so the polygon dies with the last reference.
ShapeItem* NewShapeItem(int corners, int* destroyed) {
    return new MTRefCountItem<const IPolygon&, OwnedPtr<const IPolygon>>(
        new CPolygon(corners, destroyed));
}

} // namespace

TEST(ValueVector, StringHoldersCopyTextsAndNeverReadNull) {
    TextValues values(2);
    IValueVector<const char*>& view = values;
    EXPECT_EQ(view.GetCount(), 2);
    ASSERT_NE(view.GetValue(0), nullptr);
    EXPECT_STREQ(view.GetValue(0), "");

    char text[] = "first";
    view.SetValue(0, text);
    // Changing the source after the store tells a copied text from a kept pointer.
    text[0] = 'X';
    EXPECT_STREQ(view.GetValue(0), "first");
    view.SetValue(1, "second");
    view.SetValue(0, nullptr);
    EXPECT_STREQ(view.GetValue(0), "");

    // Growing from 2 to 3 must carry slot 1 over and start slot 2 as empty text.
    values.SetSize(3);
    EXPECT_EQ(view.GetCount(), 3);
    EXPECT_STREQ(view.GetValue(1), "second");
    EXPECT_STREQ(view.GetValue(2), "");

    const TextValues copy(values);
    values.SetValue(1, "changed");
    EXPECT_STREQ(copy.GetValue(1), "second");

    const TextValues empty(0);
    EXPECT_EQ(empty.GetCount(), 0);
}

TEST(ValueVector, ItemHoldersKeepExactlyOneReferenceEach) {
    int destroyed = 0;
    ShapeItem* item = NewShapeItem(4, &destroyed);
    {
        ShapeValues values(3);
        EXPECT_EQ(values.GetValue(0), nullptr);

        values.SetValue(0, item);
        // One reference is the test's, the other belongs to slot 0.
        EXPECT_EQ(item->GetRefCount(), 2);
        values.SetValue(0, item); // storing the item already held is safe
        EXPECT_EQ(item->GetRefCount(), 2);
        values.SetValue(1, item);
        values.SetValue(2, item);
        // Holding is counted per slot, not per distinct item: the test's 1 plus 3 slots make 4.
        EXPECT_EQ(item->GetRefCount(), 4);
        EXPECT_EQ(values.GetValue(1)->Get().GetCorners(), 4);

        values.SetValue(1, nullptr);
        EXPECT_EQ(values.GetValue(1), nullptr);
        EXPECT_EQ(item->GetRefCount(), 3);

        {
            const ShapeValues copy(values);
            // The copy takes its own references for slots 0 and 2, while slot 1 is null: 3 + 2 =
            // 5.
            EXPECT_EQ(item->GetRefCount(), 5);
        }
        EXPECT_EQ(item->GetRefCount(), 3);

        values.SetSize(1); // the dropped holders release their items
        EXPECT_EQ(item->GetRefCount(), 2);
        EXPECT_EQ(values.GetValue(0), item);
    }
    EXPECT_EQ(item->GetRefCount(), 1);
    EXPECT_EQ(destroyed, 0);
    item->Release();
    EXPECT_EQ(destroyed, 1);
}

TEST(ValueVector, ReplacingTheLastReferenceFreesTheOldItemOnce) {
    int destroyed = 0;
    ShapeValues values(1);
    ShapeItem* first = NewShapeItem(3, &destroyed);
    values.SetValue(0, first);
    first->Release(); // the vector now holds the only reference
    ShapeItem* second = NewShapeItem(5, &destroyed);
    // Overwriting the slot drops the last reference to the first item, so its polygon dies here.
    // The slot takes its own reference to the second, which therefore survives the Release that
    // follows.
    values.SetValue(0, second);
    second->Release();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(values.GetValue(0)->Get().GetCorners(), 5);
    values.SetValue(0, nullptr);
    EXPECT_EQ(destroyed, 2);
}

// Shrinking by one keeps the storage (step growth): the dropped holder must still let go of its
// value at once, and growing back must not bring the old value back.
TEST(ValueVector, DroppedHoldersAreEmptiedAndRegainedOnesStartEmpty) {
    int destroyed = 0;
    ShapeValues shapes(3);
    ShapeItem* item = NewShapeItem(4, &destroyed);
    shapes.SetValue(2, item);
    item->Release(); // the vector holds the only reference
    shapes.SetSize(2);
    EXPECT_EQ(destroyed, 1);
    shapes.SetSize(3);
    EXPECT_EQ(shapes.GetValue(2), nullptr);

    TextValues texts(3);
    texts.SetValue(2, "old");
    texts.SetSize(2);
    texts.SetSize(3);
    EXPECT_STREQ(texts.GetValue(2), "");
}

TEST(ValueVector, RefCountItemPtrCopiesAndAssignmentsBalanceTheCount) {
    auto* item = new RefCountItem<const char*, CCharString>("shared");
    {
        RefCountItemPtr<const char*> a;
        EXPECT_EQ(a.Get(), nullptr);
        a = item;
        RefCountItemPtr<const char*> b(a);
        RefCountItemPtr<const char*> c;
        c = b;
        // The alias turns the next line into a self-assignment, which must leave the count alone.
        const auto& itself = c;
        c = itself;
        // One reference from new, plus one each for a, b and c.
        EXPECT_EQ(item->GetRefCount(), 4);
        EXPECT_STREQ(c.Get()->Get(), "shared");
    }
    EXPECT_EQ(item->GetRefCount(), 1);
    item->Release();
}

TEST(ValueVector, PointersVectorStartsNullAndNeverDeletesItsObjects) {
    int destroyed = 0;
    {
        CPolygon triangle(3, &destroyed);
        CPolygon square(4, &destroyed);
        {
            TPointersValueVector<IPolygon> pointers(2);
            EXPECT_EQ(pointers.GetCount(), 2);
            EXPECT_EQ(pointers.GetPointer(0), nullptr);
            EXPECT_EQ(pointers.GetPointer(1), nullptr);
            pointers.SetPointer(0, &triangle);
            pointers.SetPointer(1, &square);
            const IConstValueVector<const IPolygon&>& view = pointers;
            // Equal addresses show that the view hands out the stored object itself.
            EXPECT_EQ(&view.GetValue(1), &square);
            EXPECT_EQ(view.GetValue(0).GetCorners(), 3);
        }
        // The vector is gone by now while both polygons still live on the stack, so a delete by
        // the vector would already have raised the counter.
        EXPECT_EQ(destroyed, 0);
    }
    const TPointersValueVector<IPolygon> empty;
    EXPECT_EQ(empty.GetCount(), 0);
}
