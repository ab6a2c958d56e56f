#include "datamodel/info/ProductInfo.h"

#include "datamodel/info/InfoTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Tovik::DataModel::Objects::CProductInfo;
using Tovik::DataModel::Objects::IConstProductInfo;
using Tovik::Testing::CCountedFactory;
using Tovik::Testing::CNotificationCounter;
using Tovik::Testing::FactoryTag;

// This fixture has no short name of its own, which the tests on short names build on.
CProductInfo Wah() {
    return CProductInfo("Orvalis", "Fenno Wah", "1.2.0", "(c) Orvalis", "A wah");
}

// Taking the interface type selects the constructor that reads the source through its getters'
// interface, not the class's copy constructor.
CProductInfo CopyOf(const IConstProductInfo& source) {
    return CProductInfo(source);
}

// A copy keeps the short name it was copied with; renaming it leaves that short name.
CProductInfo Renamed(CProductInfo info, const char* name) {
    info.SetName(name);
    return info;
}

TEST(ProductInfo, KeepsCopiesOfItsTextsAndLeavesAbsentOnesNull) {
    std::string vendor = "Orvalis";
    CProductInfo info(vendor.c_str(), "Fenno Wah", "1.2.0", "(c) Orvalis", "A wah");
    // Overwriting the caller's buffer shows that the constructor did not keep the pointer.
    vendor[0] = 'X';
    EXPECT_STREQ(info.GetVendor(), "Orvalis");
    EXPECT_STREQ(info.GetName(), "Fenno Wah");
    EXPECT_STREQ(info.GetVersion(), "1.2.0");
    EXPECT_STREQ(info.GetCopyright(), "(c) Orvalis");
    EXPECT_STREQ(info.GetComment(), "A wah");

    CProductInfo bare;
    EXPECT_STREQ(bare.GetVendor(), "");
    EXPECT_STREQ(bare.GetShortName(), "");
    EXPECT_EQ(bare.GetVersion(), nullptr);
    EXPECT_EQ(bare.GetCopyright(), nullptr);
}

TEST(ProductInfo, WithoutShortNameTheShortNameFollowsTheProductName) {
    CProductInfo info = Wah();
    EXPECT_STREQ(info.GetShortName(), "Fenno Wah");
    info.SetName("Fenno");
    EXPECT_STREQ(info.GetShortName(), "Fenno");
}

TEST(ProductInfo, ACopyKeepsTheSourcesShortNameAsItsOwn) {
    CCountedFactory factory(3);
    CProductInfo source = Wah();
    source.SetObjectsFactory(&factory);
    const IConstProductInfo& view = source;
    // One copy is made through the interface and one through the class itself; both must behave
    // alike.
    CProductInfo copies[] = {CProductInfo(view), CProductInfo(source)};
    for (CProductInfo& copy : copies) {
        EXPECT_STREQ(copy.GetVendor(), "Orvalis");
        EXPECT_STREQ(copy.GetVersion(), "1.2.0");
        EXPECT_STREQ(copy.GetCopyright(), "(c) Orvalis");
        EXPECT_STREQ(copy.GetComment(), "A wah");
        EXPECT_EQ(FactoryTag(copy.GetObjectsFactory()), 3);
        // The factory is cloned, so the tag matches while the pointer differs.
        EXPECT_NE(copy.GetObjectsFactory(), source.GetObjectsFactory());
        copy.SetName("Renamed");
        // The source only borrowed "Fenno Wah" from its product name. The copy stored it as its
        // own short name, so the new product name no longer shows through.
        EXPECT_STREQ(copy.GetShortName(), "Fenno Wah");
    }
    CProductInfo bare;
    // Null texts must survive the copy as null rather than turn into empty strings.
    EXPECT_EQ(CProductInfo(bare).GetVersion(), nullptr);
    EXPECT_EQ(CProductInfo(bare).GetCopyright(), nullptr);
}

TEST(ProductInfo, SettersKeepTheirOwnTextAndAlwaysNotify) {
    CProductInfo info = Wah();
    CNotificationCounter counter(info.GetInfoChangedEvent());
    // The argument is the very buffer the object holds, so the setter must not release the old
    // text before it has copied the new one.
    info.SetVersion(info.GetVersion());
    EXPECT_STREQ(info.GetVersion(), "1.2.0");
    info.SetCopyright(info.GetCopyright());
    EXPECT_STREQ(info.GetCopyright(), "(c) Orvalis");
    info.SetVersion(nullptr);
    EXPECT_EQ(info.GetVersion(), nullptr);
    info.SetCopyright("(c) 2024");
    EXPECT_STREQ(info.GetCopyright(), "(c) 2024");
    // Two of the four calls set the text already held, and they count as well.
    EXPECT_EQ(counter.count, 4);
}

// Five notifications come even when nothing differs. Vendor and short name add one each only when
// they change, which is why the second and third cases expect 6.
TEST(ProductInfo, AssignCopiesEveryPartWithANotificationPerPart) {
    struct Case {
        const char* what;
        CProductInfo source;
        int notifications;
    };
    Case cases[] = {
        // comment, copyright, name, version and the final one.
        {"identical", Wah(), 5},
        {"other vendor", CProductInfo("Maker", "Fenno Wah", "1.2.0", "(c) Orvalis", "A wah"), 6},
        {"own short name", Renamed(CopyOf(Wah()), "OV Fenno Wah"), 6},
    };
    for (Case& c : cases) {
        // A fresh target for each case keeps the changes of one row from altering the count of the
        // next.
        CProductInfo info = Wah();
        CNotificationCounter counter(info.GetInfoChangedEvent());
        info.Assign(c.source);
        EXPECT_EQ(counter.count, c.notifications) << c.what;
        EXPECT_STREQ(info.GetVendor(), c.source.GetVendor()) << c.what;
        EXPECT_STREQ(info.GetShortName(), c.source.GetShortName()) << c.what;
        EXPECT_STREQ(info.GetName(), c.source.GetName()) << c.what;
    }
}

TEST(ProductInfo, AssignTakesEveryTextAndAClonedFactory) {
    CCountedFactory factory(5);
    CProductInfo source("Maker", "Other", nullptr, nullptr, "Note");
    source.SetObjectsFactory(&factory);
    CProductInfo info = Wah();
    info = source;
    EXPECT_STREQ(info.GetVendor(), "Maker");
    EXPECT_STREQ(info.GetName(), "Other");
    EXPECT_STREQ(info.GetComment(), "Note");
    EXPECT_EQ(info.GetVersion(), nullptr);
    EXPECT_EQ(info.GetCopyright(), nullptr);
    EXPECT_EQ(FactoryTag(info.GetObjectsFactory()), 5);
    // The source follows its product name, and so does the copy.
    info.SetName("Later");
    EXPECT_STREQ(info.GetShortName(), "Later");

    // Assigning a description to itself keeps every text.
    CProductInfo& same = info;
    // Releasing the old texts or factory before copying would destroy the source here, as both
    // sides are one object.
    info = same;
    EXPECT_STREQ(info.GetVendor(), "Maker");
    EXPECT_STREQ(info.GetComment(), "Note");
    EXPECT_STREQ(info.GetShortName(), "Later");
}

} // namespace
