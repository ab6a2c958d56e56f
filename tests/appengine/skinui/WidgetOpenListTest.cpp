#include "appengine/skinui/widget/SkinWidgetOpenList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Tovik::AppEngine::CWidgetOpenList;

// A check that answers what the test sets and counts how often it is asked; it tells the test
// when it is deleted.
class CCheck : public Tovik::Core::TIReturnCommand<bool> {
public:
    CCheck(bool& answer, int& asked, int* deleted = nullptr)
        : m_answer(answer)
        , m_asked(asked)
        , m_deleted(deleted) {}
    ~CCheck() override {
        if (m_deleted)
            ++*m_deleted;
    }
    bool Execute() override {
        ++m_asked;
        return m_answer;
    }

private:
    bool& m_answer;
    int& m_asked;
    int* m_deleted;
};

TEST(WidgetOpenList, EmptyListIsOpenOnlyWhileEnabled) {
    CWidgetOpenList list;
    EXPECT_TRUE(list.IsEnabled());
    EXPECT_TRUE(list.Execute());
    EXPECT_TRUE(list.CheckNext());
    list.SetEnabled(false);
    EXPECT_FALSE(list.Execute());
    EXPECT_FALSE(list.CheckNext());
}

TEST(WidgetOpenList, CheckIsAskedAgainUntilItAnswersTrueThenUntilReset) {
    bool firstAnswer = false;
    bool secondAnswer = true;
    int firstAsked = 0;
    int secondAsked = 0;
    int deleted = 0;
    {
        CWidgetOpenList list;
        list.AddCheck(new CCheck(firstAnswer, firstAsked, &deleted));
        list.AddCheck(new CCheck(secondAnswer, secondAsked, &deleted));

        EXPECT_FALSE(list.Execute());
        EXPECT_EQ(firstAsked, 1);
        EXPECT_EQ(secondAsked, 1);
        EXPECT_FALSE(list.Execute());
        EXPECT_EQ(firstAsked, 2);
        EXPECT_EQ(secondAsked, 1); // open once, not asked again

        firstAnswer = true;
        EXPECT_TRUE(list.Execute());
        EXPECT_TRUE(list.Execute());
        EXPECT_EQ(firstAsked, 3);

        // Reset asks every entry again; while disabled nothing is asked.
        list.Reset();
        list.SetEnabled(false);
        EXPECT_FALSE(list.Execute());
        EXPECT_EQ(firstAsked, 3);
        list.SetEnabled(true);
        EXPECT_TRUE(list.Execute());
        EXPECT_EQ(firstAsked, 4);
        EXPECT_EQ(secondAsked, 2);

        list.Clear();
        EXPECT_EQ(deleted, 2);
        EXPECT_TRUE(list.Execute());
        list.AddCheck(new CCheck(firstAnswer, firstAsked, &deleted));
    }
    EXPECT_EQ(deleted, 3); // the destructor deletes what is left
}

TEST(WidgetOpenList, CheckNextAsksOnlyTheFirstPendingEntry) {
    bool answers[2] = {false, false};
    int asked[2] = {0, 0};
    CWidgetOpenList list;
    list.AddCheck(new CCheck(answers[0], asked[0]));
    list.AddCheck(new CCheck(answers[1], asked[1]));

    EXPECT_FALSE(list.CheckNext());
    EXPECT_EQ(asked[0], 1);
    EXPECT_EQ(asked[1], 0);
    answers[0] = true;
    EXPECT_TRUE(list.CheckNext()); // the first entry's answer
    EXPECT_EQ(asked[1], 0);
    EXPECT_FALSE(list.CheckNext());
    EXPECT_EQ(asked[0], 2);
    EXPECT_EQ(asked[1], 1);
    answers[1] = true;
    EXPECT_TRUE(list.CheckNext());
    EXPECT_TRUE(list.CheckNext()); // nothing pending
    EXPECT_EQ(asked[1], 2);
}

TEST(WidgetOpenList, ChildListIsCheckedAtOnceAndCompletesItsParent) {
    bool childAnswer = false;
    int childAsked = 0;
    CWidgetOpenList parent;
    CWidgetOpenList child;
    child.AddCheck(new CCheck(childAnswer, childAsked));

    parent.AddChildList(&child, &child);
    EXPECT_EQ(childAsked, 1); // checked at once by an enabled parent
    EXPECT_FALSE(parent.Execute());
    EXPECT_EQ(childAsked, 2);

    childAnswer = true;
    EXPECT_TRUE(parent.Execute());
    EXPECT_EQ(childAsked, 3);

    // Enabling and resetting reach the child; a disabled child keeps its parent closed.
    parent.SetEnabled(false);
    EXPECT_FALSE(child.IsEnabled());
    parent.Reset();
    parent.SetEnabled(true);
    EXPECT_TRUE(child.IsEnabled());
    EXPECT_TRUE(parent.Execute());
    EXPECT_EQ(childAsked, 4); // the child's own entry was reset too

    // A disabled parent does not check a child added to it.
    CWidgetOpenList closed;
    closed.SetEnabled(false);
    closed.AddChildList(&child, &child);
    EXPECT_EQ(childAsked, 4);

    parent.RemoveChildList(&child);
    child.SetEnabled(false);
    EXPECT_TRUE(parent.Execute()); // the removed child no longer counts
}

} // namespace
