/*
 * Checks the description of a text parameter, which adds a default text to the name, comment and
 * objects factory. The default is a private copy that is never null, and setting it notifies
 * whether or not it changed. Set, assignment and copy construction each take over the whole
 * description with a clone of the factory.
 */
#include "datamodel/info/StringInfo.h"

#include "InfoTestSupport.h"

#include <gtest/gtest.h>

using Tovik::DataModel::Objects::CStringInfo;
using Tovik::DataModel::Objects::IConstStringInfo;
using Tovik::DataModel::Objects::IStringInfo;
using Tovik::Testing::CCountedFactory;
using Tovik::Testing::CNotificationCounter;
using Tovik::Testing::FactoryTag;

TEST(StringInfo, DefaultIsAPrivateCopyAndEverySetNotifies) {
    char text[] = "No Name";
    CStringInfo info("Preset Name", nullptr, text);
    text[0] = 'X';
    EXPECT_STREQ(info.GetDefault(), "No Name");
    EXPECT_STREQ(info.GetName(), "Preset Name");

    CNotificationCounter changes(info.GetInfoChangedEvent());
    info.SetDefault("No Name");         // unchanged text: notifies all the same
    info.SetDefault(info.GetDefault()); // the very buffer held is kept
    EXPECT_STREQ(info.GetDefault(), "No Name");
    // Null is stored as an empty text, the same state a default-constructed description has.
    info.SetDefault(nullptr);
    EXPECT_STREQ(info.GetDefault(), "");
    EXPECT_EQ(changes.count, 3);
    EXPECT_STREQ(CStringInfo().GetDefault(), "");
}

TEST(StringInfo, SetCopiesTheWholeDescriptionAndNotifiesOnce) {
    CCountedFactory factory(7);
    const CStringInfo source("path", "where", "/tmp", &factory);
    CStringInfo info("old", "old comment", "old default", nullptr);
    CNotificationCounter changes(info.GetInfoChangedEvent());

    // The casts send the call through the interfaces, so the target is reached as a caller without
    // the concrete class would reach it.
    static_cast<IStringInfo&>(info).Set(static_cast<const IConstStringInfo&>(source));
    EXPECT_STREQ(info.GetName(), "path");
    EXPECT_STREQ(info.GetComment(), "where");
    EXPECT_STREQ(info.GetDefault(), "/tmp");
    EXPECT_EQ(FactoryTag(info.GetObjectsFactory()), 7);
    // Equal tags with different pointers mean the factory was cloned, not shared.
    EXPECT_NE(info.GetObjectsFactory(), source.GetObjectsFactory());
    // Name, comment, default and factory all changed, yet listeners hear of it once.
    EXPECT_EQ(changes.count, 1);

    info.Set(static_cast<const IConstStringInfo&>(info)); // from itself: unchanged, notifies
    EXPECT_STREQ(info.GetDefault(), "/tmp");
    EXPECT_STREQ(info.GetName(), "path");
    EXPECT_EQ(changes.count, 2);

    CStringInfo assigned;
    assigned = source;
    CStringInfo copy(source);
    for (const CStringInfo* other : {&assigned, &copy}) {
        EXPECT_STREQ(other->GetDefault(), "/tmp");
        EXPECT_EQ(FactoryTag(other->GetObjectsFactory()), 7);
    }
}
