/*
 * Checks how a dynamic object stores interfaces under GUID strings and who deletes them. Each
 * interface arrives in a heap-allocated TOwnership holder whose flag tells whether the part is
 * owned or borrowed, and the tests leave the holder to the object. The part class counts its live
 * instances, so a deletion shows as a change in that shared count. Expectations are relative to a
 * count taken earlier in the same test, not to zero.
 */
#include "core/runtime/DynamicObject.h"

#include "core/Ownership.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Tovik::Core::TOwnership;
using Tovik::Runtime::CDynamicObject;

namespace {

// Default construction counts up and destruction counts down. Copies are not counted on the way
// in, so the tests construct parts in place.
struct CPart {
    static inline int alive = 0;
    CPart() { ++alive; }
    virtual ~CPart() { --alive; }
};

TOwnership<CPart>* Holder(CPart* part, bool owned) {
    return new TOwnership<CPart>(part, owned);
}

constexpr const char* PartGUID = "{11111111-2222-3333-4444-555555555555}";

} // namespace

TEST(DynamicObject, HandsOutTheHeldInterfaceByItsGUID) {
    CPart part;
    CDynamicObject object;
    ASSERT_TRUE(object.AddInterface(Holder(&part, false), PartGUID));
    EXPECT_EQ(object.GetInterface(PartGUID), &part);
    EXPECT_EQ(object.GetConstInterface(PartGUID), &part);

    EXPECT_EQ(object.GetInterface(nullptr), nullptr);
    EXPECT_EQ(object.GetConstInterface(nullptr), nullptr);
    EXPECT_EQ(object.GetInterface("{11111111-2222-3333-4444-55555555555A}"), nullptr);
    // GUIDs compare byte for byte: another letter case is another GUID.
    CDynamicObject mixed;
    ASSERT_TRUE(mixed.AddInterface(Holder(&part, false), "{ABCDEF00-2222-3333-4444-555555555555}"));
    EXPECT_EQ(mixed.GetInterface("{abcdef00-2222-3333-4444-555555555555}"), nullptr);
}

TEST(DynamicObject, TheFirstInterfaceUnderAGUIDStays) {
    CPart first;
    CDynamicObject object;
    ASSERT_TRUE(object.AddInterface(Holder(&first, false), PartGUID));

    // The count already includes first. The refused owned part has to bring it from before + 1
    // back to before.
    const int before = CPart::alive;
    EXPECT_FALSE(object.AddInterface(Holder(new CPart, true), PartGUID)); // deleted at once
    EXPECT_EQ(CPart::alive, before);

    CPart borrowed;
    EXPECT_FALSE(object.AddInterface(Holder(&borrowed, false), PartGUID)); // left alone
    // The extra one is borrowed itself, still alive on the stack after its holder was refused.
    EXPECT_EQ(CPart::alive, before + 1);

    EXPECT_EQ(object.GetInterface(PartGUID), &first);
    EXPECT_EQ(object.GetConstInterface(PartGUID), &first);
}

TEST(DynamicObject, RefusesNullAndEmptyGUIDsAndNullHolders) {
    CDynamicObject object;
    const int before = CPart::alive;
    EXPECT_FALSE(object.AddInterface(Holder(new CPart, true), nullptr));
    EXPECT_FALSE(object.AddInterface(Holder(new CPart, true), ""));
    EXPECT_FALSE(object.AddInterface(nullptr, PartGUID));
    EXPECT_EQ(CPart::alive, before);
    EXPECT_EQ(object.GetInterface(""), nullptr);
    EXPECT_EQ(object.GetInterface(PartGUID), nullptr);
}

TEST(DynamicObject, DeletesTheInterfacesItOwnsWhenDestroyed) {
    CPart borrowed;
    // Taken after borrowed was made, so before + 1 inside the block is the owned part alone.
    const int before = CPart::alive;
    {
        CDynamicObject object(2);
        object.AddInterface(Holder(new CPart, true), "{owned}");
        object.AddInterface(Holder(&borrowed, false), "{borrowed}");
        EXPECT_EQ(CPart::alive, before + 1);
    }
    EXPECT_EQ(CPart::alive, before);
}

TEST(DynamicObject, FindsEveryInterfaceWhenHoldingManyMoreThanItWasMadeFor) {
    std::vector<CPart> parts(40);
    std::vector<std::string> guids;
    CDynamicObject object(5);
    for (size_t i = 0; i < parts.size(); ++i) {
        guids.push_back("{interface-" + std::to_string(i) + "}");
        ASSERT_TRUE(object.AddInterface(Holder(&parts[i], false), guids.back().c_str()));
    }
    // Lookups start only after the last addition, so an entry lost while the object grew would
    // show here.
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_EQ(object.GetInterface(guids[i].c_str()), &parts[i]) << guids[i];
}
