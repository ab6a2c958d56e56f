/*
 * Checks when a holder with an ownership flag deletes its object, and that copying a cloning
 * holder yields an owned duplicate. CValue counts its live instances in a static, and the tests
 * read that count after a holder changes or leaves its scope. The tests share the count and expect
 * exact values, so each one has to bring it back to zero.
 */
#include "core/Ownership.h"

#include <gtest/gtest.h>

using Tovik::Core::IVoid;
using Tovik::Core::TOwnership;
using Tovik::Core::TOwnershipWithClone;

namespace {

class IValue {
public:
    virtual int Get() const = 0;
    virtual IValue* Clone() const = 0;
    // Holders delete through IValue, so this must be virtual for the count in CValue to go down.
    virtual ~IValue() = default;
};

// Counts the live instances so that tests see every deletion (and any double one under ASan).
class CValue : public IValue {
public:
    explicit CValue(int value)
        : m_value(value) {
        ++s_alive;
    }
    ~CValue() override { --s_alive; }
    int Get() const override { return m_value; }
    IValue* Clone() const override { return new CValue(m_value); }

    static inline int s_alive = 0;

private:
    int m_value;
};

} // namespace

TEST(Ownership, DestructorDeletesOnlyOwnedObjects) {
    CValue borrowed(1);
    {
        TOwnership<IValue> owning(new CValue(2), true);
        TOwnership<IValue> borrowing(&borrowed, false);
        TOwnership<IValue> empty(nullptr, true);
        EXPECT_EQ(CValue::s_alive, 2);
    }
    EXPECT_EQ(CValue::s_alive, 1);
}

TEST(Ownership, SetDeletesThePreviousOwnedObjectUnlessItIsTheNewOne) {
    CValue borrowed(1);
    auto* first = new CValue(2);
    TOwnership<IValue> holder(first, true);

    holder.Set(first, false); // the same object: only the flag changes
    EXPECT_EQ(CValue::s_alive, 2);
    EXPECT_FALSE(holder.IsOwned());

    holder.Set(&borrowed, false); // the previous one was no longer owned
    EXPECT_EQ(CValue::s_alive, 2);
    // The holder gave this object up when its flag went to false, so the test deletes it: 2 alive
    // becomes 1.
    delete first;

    holder.Set(new CValue(3), true);
    holder.Set(new CValue(4), true); // deletes 3
    EXPECT_EQ(CValue::s_alive, 2);
    EXPECT_EQ(holder->Get(), 4);
    holder.Set(nullptr, true);
    EXPECT_EQ(CValue::s_alive, 1);
}

TEST(Ownership, TypeErasedViewGivesTheHeldInterface) {
    CValue value(7);
    TOwnership<const IValue> holder(&value, false);
    IVoid& view = holder;
    EXPECT_EQ(static_cast<const IValue*>(view.GetConstPointer()), &value);
    // GetPointer gives a non-const void pointer even for a const IValue holder. The cast names
    // IValue, the held type, because a void pointer carries no type to convert from.
    EXPECT_EQ(static_cast<IValue*>(view.GetPointer()), &value);
}

TEST(OwnershipWithClone, CopyOwnsAClone) {
    CValue borrowed(5);
    TOwnershipWithClone<const IValue> source(&borrowed, false);
    {
        TOwnershipWithClone<const IValue> copy(source);
        EXPECT_NE(copy.Get(), &borrowed);
        EXPECT_EQ(copy->Get(), 5);
        EXPECT_TRUE(copy.IsOwned());
        // The borrowed object and the clone.
        EXPECT_EQ(CValue::s_alive, 2);
    }
    EXPECT_EQ(CValue::s_alive, 1);

    TOwnershipWithClone<const IValue> empty;
    TOwnershipWithClone<const IValue> emptyCopy(empty);
    EXPECT_EQ(emptyCopy.Get(), nullptr);
}
