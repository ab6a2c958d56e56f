/*
 * Checks how an object description stores its name, comment and objects factory, who owns that
 * factory, and when the change event fires. Counted factories show through their live count
 * whether one was cloned, borrowed or deleted, and their tag shows which one a clone came from. A
 * notification counter attached to the event records how often a call notifies. It is declared
 * after the description it watches, so it detaches while the event still exists.
 */
#include "datamodel/info/ObjectInfo.h"

#include "datamodel/info/InfoTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Tovik::DataModel::CObjectInfo;
using Tovik::DataModel::IConstObjectInfo;
using Tovik::Testing::CCountedFactory;
using Tovik::Testing::CNotificationCounter;
using Tovik::Testing::FactoryTag;

// A read-only description that reports an absent name as null, as a foreign implementation may.
class CNullNameInfo : public IConstObjectInfo {
public:
    const char* GetName() const override { return nullptr; }
    const char* GetComment() const override { return "c"; }
    const Tovik::Runtime::IClonableNamedObjectsFactory* GetObjectsFactory() const override {
        return nullptr;
    }
    Tovik::Core::IEventProvider& GetInfoChangedEvent() const override { return m_event; }

private:
    // Mutable because the getter is const but hands out a non-const event.
    mutable Tovik::Core::CEventProvider m_event;
};

class ObjectInfoTest : public ::testing::Test {
protected:
    // Runs after the locals of the test body are gone, so factories on the stack no longer count
    // and anything left is a leak. The counter is static, so a leak would also upset the tests
    // that follow.
    void TearDown() override { EXPECT_EQ(CCountedFactory::s_live, 0); }
};

TEST_F(ObjectInfoTest, KeepsPrivateCopiesOfTextsAndFactory) {
    std::string name = "Gain";
    CCountedFactory factory(7);
    {
        CObjectInfo info(name.c_str(), "comment", &factory);
        // Changes the caller's buffer; the stored name may not follow it.
        name[0] = 'X';
        EXPECT_STREQ(info.GetName(), "Gain");
        EXPECT_STREQ(info.GetComment(), "comment");
        EXPECT_NE(info.GetObjectsFactory(), &factory);
        EXPECT_EQ(FactoryTag(info.GetObjectsFactory()), 7);
        // The local factory and the clone held by the description. Once the description is gone,
        // one is left.
        EXPECT_EQ(CCountedFactory::s_live, 2);
    }
    EXPECT_EQ(CCountedFactory::s_live, 1);
}

TEST_F(ObjectInfoTest, AbsentTextsReadAsEmpty) {
    CObjectInfo info;
    EXPECT_STREQ(info.GetName(), "");
    EXPECT_STREQ(info.GetComment(), "");
    EXPECT_EQ(info.GetObjectsFactory(), nullptr);
    info.SetName("a");
    info.SetName(nullptr);
    EXPECT_STREQ(info.GetName(), "");
}

TEST_F(ObjectInfoTest, SettersNotifyEveryTimeAfterStoring) {
    CObjectInfo info("a", "b");
    CNotificationCounter counter(info.GetInfoChangedEvent());
    info.SetName("a"); // equal text still notifies
    EXPECT_EQ(counter.count, 1);
    // The argument points into the very text being replaced, so a setter that freed the old text
    // before copying would read released memory.
    info.SetName(info.GetName()); // the stored buffer itself
    EXPECT_STREQ(info.GetName(), "a");
    EXPECT_EQ(counter.count, 2);
    info.SetComment("c");
    EXPECT_STREQ(info.GetComment(), "c");
    EXPECT_EQ(counter.count, 3);
}

TEST_F(ObjectInfoTest, ListenerSeesTheNewState) {
    CObjectInfo info("old");
    std::string seen;
    // Reads the name at the moment of the notification. It sees "new" only if the text is stored
    // before the event fires.
    struct CReader : Tovik::Core::ICommand {
        CObjectInfo* info;
        std::string* seen;
        void Execute() override { *seen = info->GetName(); }
    } reader;
    reader.info = &info;
    reader.seen = &seen;
    info.GetInfoChangedEvent().AddListener(&reader);
    info.SetName("new");
    // The reader is declared after the description and so is destroyed first; it has to be
    // detached before that, or the event would keep a dangling pointer.
    info.GetInfoChangedEvent().RemoveListener(&reader);
    EXPECT_EQ(seen, "new");
}

TEST_F(ObjectInfoTest, SetObjectsFactoryClonesAndNullRemovesTheOwnedOne) {
    CObjectInfo info;
    CNotificationCounter counter(info.GetInfoChangedEvent());
    {
        CCountedFactory factory(1);
        info.SetObjectsFactory(&factory);
    }
    // The local factory has already been destroyed, so the one still alive is the clone.
    EXPECT_EQ(CCountedFactory::s_live, 1);
    EXPECT_EQ(FactoryTag(info.GetObjectsFactory()), 1);
    info.SetObjectsFactory(nullptr);
    EXPECT_EQ(info.GetObjectsFactory(), nullptr);
    EXPECT_EQ(CCountedFactory::s_live, 0);
    // One notification for setting the factory and one for removing it.
    EXPECT_EQ(counter.count, 2);
}

TEST_F(ObjectInfoTest, SetCopiesEverythingAndNotifiesOnce) {
    CCountedFactory factory(3);
    CObjectInfo source("s", "sc", &factory);
    CObjectInfo target("t", "tc", &factory);
    CObjectInfo bare("b", "bc");
    CNotificationCounter counter(target.GetInfoChangedEvent());

    target.Set(source);
    EXPECT_STREQ(target.GetName(), "s");
    EXPECT_STREQ(target.GetComment(), "sc");
    EXPECT_NE(target.GetObjectsFactory(), source.GetObjectsFactory());
    // Name, comment and factory all changed, yet listeners hear of it once.
    EXPECT_EQ(counter.count, 1);

    target.Set(bare); // a source without factory removes ours
    EXPECT_EQ(target.GetObjectsFactory(), nullptr);
    // There were three factories: the local one and a clone each in source and target. Taking on
    // the missing factory of the bare description deletes the target's clone and leaves two.
    EXPECT_EQ(CCountedFactory::s_live, 2);
    EXPECT_EQ(counter.count, 2);
}

TEST_F(ObjectInfoTest, CopyNameAndCommentKeepsTheFactory) {
    CCountedFactory factory(4);
    CObjectInfo target("t", "tc", &factory);
    CObjectInfo source("s", "sc");
    CNotificationCounter counter(target.GetInfoChangedEvent());
    // The source has no factory. Set would remove the target's one here, while this call leaves it
    // alone.
    target.CopyNameAndComment(source);
    EXPECT_STREQ(target.GetName(), "s");
    EXPECT_STREQ(target.GetComment(), "sc");
    EXPECT_EQ(FactoryTag(target.GetObjectsFactory()), 4);
    EXPECT_EQ(counter.count, 1);
}

// Copying from itself must not release a text or the factory before it has been read. Each of the
// three calls still notifies once, although nothing changes.
TEST_F(ObjectInfoTest, CopyingFromItselfKeepsEverything) {
    CCountedFactory factory(5);
    CObjectInfo info("n", "c", &factory);
    CNotificationCounter counter(info.GetInfoChangedEvent());
    info.Set(info);
    info.CopyNameAndComment(info);
    const auto& itself = info;
    info = itself;
    EXPECT_STREQ(info.GetName(), "n");
    EXPECT_STREQ(info.GetComment(), "c");
    EXPECT_EQ(FactoryTag(info.GetObjectsFactory()), 5);
    EXPECT_EQ(counter.count, 3);
}

TEST_F(ObjectInfoTest, CopiesKeepAbsentTextsOrReadThemThroughTheInterface) {
    CCountedFactory factory(6);
    CObjectInfo source(nullptr, "c", &factory);
    CObjectInfo copy(source);
    EXPECT_STREQ(copy.GetName(), "");
    EXPECT_EQ(FactoryTag(copy.GetObjectsFactory()), 6);
    EXPECT_NE(copy.GetObjectsFactory(), source.GetObjectsFactory());

    CNullNameInfo foreign;
    // The foreign object is not a CObjectInfo, so its texts can only come through the virtual
    // getters, and the null name has to be turned into an empty one.
    CObjectInfo fromInterface(static_cast<const IConstObjectInfo&>(foreign));
    EXPECT_STREQ(fromInterface.GetName(), "");
    // The comparison must also take the foreign null name as equal to the stored empty one.
    EXPECT_TRUE(fromInterface.IsEqual(foreign));
}

TEST_F(ObjectInfoTest, EqualityComparesNameAndCommentOnly) {
    CCountedFactory a(1);
    CCountedFactory b(2);
    CObjectInfo first("n", "c", &a);
    CObjectInfo second("n", "c", &b);
    CObjectInfo absent;
    CObjectInfo empty("", "");
    EXPECT_TRUE(first.IsEqual(second));
    // An absent text equals an empty one; both directions are tried because either side may hold
    // the null.
    EXPECT_TRUE(absent.IsEqual(empty));
    EXPECT_TRUE(empty.IsEqual(absent));
    EXPECT_FALSE(first.IsEqual(CObjectInfo("n", "d")));
    EXPECT_FALSE(first.IsEqual(CObjectInfo("m", "c")));
}

TEST_F(ObjectInfoTest, AttachedFactoryIsOwnedOnlyWhenAskedTo) {
    CCountedFactory borrowed(8);
    {
        CObjectInfo info;
        CNotificationCounter counter(info.GetInfoChangedEvent());
        info.AttachObjectsFactory(&borrowed, false);
        // Attaching stores the pointer itself, whereas SetObjectsFactory stores a clone.
        EXPECT_EQ(info.GetObjectsFactory(), &borrowed);
        EXPECT_EQ(counter.count, 1);
    }
    // The description is gone and the borrowed factory is still alive. It lives on the stack, so
    // deleting it would be an error.
    EXPECT_EQ(CCountedFactory::s_live, 1);
    EXPECT_EQ(borrowed.GetTag(), 8);
    {
        CObjectInfo info;
        info.AttachObjectsFactory(new CCountedFactory(9), true);
        info.AttachObjectsFactory(&borrowed, false); // the owned one goes
        // Only the borrowed factory remains; the attached factory with tag 9 was owned and was
        // deleted when it was replaced.
        EXPECT_EQ(CCountedFactory::s_live, 1);
    }
    EXPECT_EQ(CCountedFactory::s_live, 1);
}

TEST_F(ObjectInfoTest, AssignCopiesThroughSet) {
    CCountedFactory factory(2);
    CObjectInfo source("s", "c", &factory);
    CObjectInfo target;
    CNotificationCounter counter(target.GetInfoChangedEvent());
    target = source;
    EXPECT_TRUE(target.IsEqual(source));
    EXPECT_EQ(FactoryTag(target.GetObjectsFactory()), 2);
    // Assignment notifies once for the whole copy, just as Set does.
    EXPECT_EQ(counter.count, 1);
}

} // namespace
