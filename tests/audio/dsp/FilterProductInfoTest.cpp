/*
 * Checks a filter's product description: the texts and category it is built with, how its setters
 * report changes, and what assignment and copying carry over. The tests start from the description
 * that Wah() builds, so the literals they compare with come from there. Where notifications
 * matter, a counter is attached to the info-changed event before the calls under test, and its
 * count runs on through the test, so an expected number is a running total.
 */
#include "audio/dsp/FilterProductInfo.h"

#include "datamodel/info/InfoTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Tovik::Audio::DSP::CFilterProductInfo;
using Tovik::Audio::DSP::IConstFilterProductInfo;
using Tovik::Testing::CNotificationCounter;

// Leaving shortName null builds a description with no short name of its own, which is a different
// state from one whose short name equals the product name.
CFilterProductInfo Wah(const char* shortName = nullptr) {
    return CFilterProductInfo("Orvalis", "Fenno Wah", "1.2.0", "(c) Orvalis", "A wah", 6,
                              shortName);
}

TEST(FilterProductInfoTest, KeepsItsTextsAndFallsBackToTheNameForTheShortName) {
    const CFilterProductInfo info = Wah();
    const IConstFilterProductInfo& view = info;
    EXPECT_STREQ(view.GetVendor(), "Orvalis");
    EXPECT_STREQ(view.GetName(), "Fenno Wah");
    EXPECT_STREQ(view.GetShortName(), "Fenno Wah");
    EXPECT_STREQ(view.GetVersion(), "1.2.0");
    EXPECT_STREQ(view.GetCopyright(), "(c) Orvalis");
    EXPECT_STREQ(view.GetComment(), "A wah");
    EXPECT_EQ(view.GetCategory(), 6);
    // The temporary lives until the end of the full expression, so the returned text is still
    // valid while it is compared.
    EXPECT_STREQ(Wah("OV Fenno Wah").GetShortName(), "OV Fenno Wah");

    // EXPECT_STREQ tells a null pointer from "", so these lines also require that a default-built
    // description answers with empty texts instead of null. The short name falls back to the name
    // here too, and that is empty.
    const CFilterProductInfo empty;
    EXPECT_STREQ(empty.GetVendor(), "");
    EXPECT_STREQ(empty.GetVersion(), "");
    EXPECT_STREQ(empty.GetCopyright(), "");
    EXPECT_STREQ(empty.GetShortName(), "");
    EXPECT_EQ(empty.GetCategory(), 0);
}

TEST(FilterProductInfoTest, SettersNotifyOnlyOnAChange) {
    CFilterProductInfo info = Wah();
    CNotificationCounter counter(info.GetInfoChangedEvent());
    info.SetVersion("1.2.0");
    info.SetVendor("Orvalis");
    // The argument is the pointer the object itself handed out, so the setter has to cope with
    // being given its own text.
    info.SetCopyright(info.GetCopyright());
    info.SetCategory(6);
    EXPECT_EQ(counter.count, 0);
    info.SetVersion("1.3.0");
    EXPECT_EQ(counter.count, 1);
    EXPECT_STREQ(info.GetVersion(), "1.3.0");
    info.SetCategory(2);
    info.SetVendor(nullptr);
    // The new category (6 to 2) and the vendor going from "Orvalis" to empty add one each to the 1
    // counted before.
    EXPECT_EQ(counter.count, 3);
    EXPECT_STREQ(info.GetVendor(), "");
    info.SetVendor(""); // an absent text counts as empty
    EXPECT_EQ(counter.count, 3);
}

TEST(FilterProductInfoTest, AssignNotifiesPerChangedFieldAndOnceMore) {
    struct SCase {
        const char* name;
        CFilterProductInfo source;
        // One for each field that differs from Wah() plus one for the assignment as a whole: 0 + 1
        // for the identical source, 2 + 1 for the other two.
        int notifications;
    };
    const SCase cases[] = {
        {"identical", Wah(), 1},
        {"vendor and version",
         CFilterProductInfo("Other", "Fenno Wah", "2.0", "(c) Orvalis", "A wah", 6), 3},
        {"short name and category",
         CFilterProductInfo("Orvalis", "Fenno Wah", "1.2.0", "(c) Orvalis", "A wah", 1, "FW"), 3},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFilterProductInfo target = Wah();
        CNotificationCounter counter(target.GetInfoChangedEvent());
        target.Assign(c.source);
        EXPECT_EQ(counter.count, c.notifications);
        EXPECT_STREQ(target.GetVendor(), c.source.GetVendor());
        EXPECT_STREQ(target.GetVersion(), c.source.GetVersion());
        EXPECT_STREQ(target.GetShortName(), c.source.GetShortName());
        EXPECT_EQ(target.GetCategory(), c.source.GetCategory());
    }
}

TEST(FilterProductInfoTest, CopiesTakeEveryField) {
    CFilterProductInfo source = Wah("OV");
    source.SetComment("comment");
    const CFilterProductInfo copy(source);
    CFilterProductInfo assigned;
    assigned = source;
    // The cast gives both list elements the same pointer type; without it the element type could
    // not be deduced, as assigned is not const.
    for (const CFilterProductInfo* info :
         {&copy, static_cast<const CFilterProductInfo*>(&assigned)}) {
        EXPECT_STREQ(info->GetName(), "Fenno Wah");
        EXPECT_STREQ(info->GetComment(), "comment");
        EXPECT_STREQ(info->GetShortName(), "OV");
        EXPECT_STREQ(info->GetVendor(), "Orvalis");
        EXPECT_STREQ(info->GetVersion(), "1.2.0");
        EXPECT_STREQ(info->GetCopyright(), "(c) Orvalis");
        EXPECT_EQ(info->GetCategory(), 6);
    }
    // A copy of a description without short name keeps answering the product name.
    const CFilterProductInfo original = Wah();
    // The copy must take over the absence of a short name, not the text the getter falls back to.
    // Had it stored "Fenno Wah", that would still be the answer after the rename.
    CFilterProductInfo follower(original);
    follower.SetName("Renamed");
    EXPECT_STREQ(follower.GetShortName(), "Renamed");
}

} // namespace
