/*
 * Checks that a collection owns its elements, hands them out through an interface pointer and
 * copies what it is given instead of sharing it. CNamed counts its live instances: a test resets
 * the count, lets a collection live in an inner scope and compares the count again once that scope
 * has ended. For the resizable variant CDirty is the element, and a flag set before a resize or a
 * copy shows whether element state was carried over.
 */
#include "core/Collection.h"

#include "core/Dirty.h"

#include <gtest/gtest.h>

using Tovik::Containers::IConstVector;
using Tovik::Containers::IVector;
using Tovik::Core::CDirty;
using Tovik::Core::IDirty;
using Tovik::CoreUtilities::TCollection;
using Tovik::CoreUtilities::TDynamicCollection;

namespace {

class INamed {
public:
    virtual int GetId() const = 0;
    virtual ~INamed() = default;
};

// Counts live instances so tests can see what a collection builds and deletes.
class CNamed : public INamed {
public:
    static inline int alive = 0;

    CNamed() { ++alive; }
    explicit CNamed(int id)
        : m_id(id) {
        ++alive;
    }
    // Counts like the other constructors. An implicit copy constructor would not, and since the
    // destructor counts down for copies too, the total would end below zero.
    CNamed(const CNamed& other)
        : INamed()
        , m_id(other.m_id) {
        ++alive;
    }
    CNamed& operator=(const CNamed&) = default;
    ~CNamed() override { --alive; }

    int GetId() const override { return m_id; }
    void SetId(int id) { m_id = id; }

private:
    int m_id = 0;
};

using NamedCollection = TCollection<CNamed, INamed, IConstVector<INamed>>;
using DirtyFlags = TDynamicCollection<CDirty, IDirty, IVector<IDirty>>;

} // namespace

TEST(Dirty, FlagIsClearUntilSetAndCopiesWithTheObject) {
    CDirty flag;
    EXPECT_FALSE(flag.IsDirty());
    flag.SetDirty();
    EXPECT_TRUE(flag.IsDirty());
    const CDirty copy(flag);
    EXPECT_TRUE(copy.IsDirty());
    flag.ClearDirty();
    EXPECT_FALSE(flag.IsDirty());
}

TEST(Collection, OwnsDefaultElementsAndDeletesThemAll) {
    CNamed::alive = 0;
    {
        const NamedCollection collection(3);
        EXPECT_EQ(collection.GetCount(), 3);
        EXPECT_EQ(CNamed::alive, 3);
        const INamed* second = collection.GetItem(1);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->GetId(), 0);
        EXPECT_NE(second, collection.GetItem(0));
    }
    EXPECT_EQ(CNamed::alive, 0);

    const NamedCollection empty;
    EXPECT_EQ(empty.GetCount(), 0);
}

TEST(Collection, HoldsIndependentCopiesOfItsSource) {
    CNamed::alive = 0;
    {
        CNamed source[] = {CNamed(1), CNamed(2)};
        const NamedCollection collection(2, source);
        // Changed after the collection was built: it must still report 1, where a collection that
        // pointed into the array would report 9.
        source[0].SetId(9);
        EXPECT_EQ(collection.GetItem(0)->GetId(), 1);
        EXPECT_EQ(collection.GetItem(1)->GetId(), 2);
        // Two objects in the array plus two copies inside the collection.
        EXPECT_EQ(CNamed::alive, 4);
    }
    EXPECT_EQ(CNamed::alive, 0);
}

TEST(Collection, DynamicCollectionSizesThroughItsVector) {
    DirtyFlags flags;
    EXPECT_EQ(flags.GetCount(), 0);
    EXPECT_EQ(flags.GetData(), nullptr);
    const DirtyFlags none(0);
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(none.GetData(), nullptr);

    flags.SetSize(3, false);
    EXPECT_EQ(flags.GetCount(), 3);
    flags.GetItem(1)->SetDirty();
    // The interface pointer and the element reference must lead to the same object.
    EXPECT_EQ(flags.GetItem(1), &flags[1]);

    flags.SetSize(4, false); // kept flags survive growth, new ones are clear
    EXPECT_TRUE(flags.GetItem(1)->IsDirty());
    EXPECT_FALSE(flags.GetItem(3)->IsDirty());

    const DirtyFlags copy(flags);
    EXPECT_EQ(copy.GetCount(), 4);
    EXPECT_TRUE(copy.GetItem(1)->IsDirty());
    // Clearing the original's flag must not reach the copy, which owns separate elements.
    flags.GetItem(1)->ClearDirty();
    EXPECT_TRUE(copy.GetItem(1)->IsDirty());

    const IConstVector<IDirty>& view = copy;
    EXPECT_EQ(view.GetCount(), 4);
    EXPECT_FALSE(view.GetItem(0)->IsDirty());
}
