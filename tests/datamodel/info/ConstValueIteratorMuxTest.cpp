/*
 * Checks two iterators that chain others into one sequence, one taking a growing list of members
 * and one taking exactly two. Each case builds a mux over name lists, collects its values with
 * Walk and compares them with the members' names joined in order. The muxes take ownership of the
 * members, so the tests create these with new and count deletions through a pointer handed to the
 * list.
 */
#include "datamodel/info/ConstValueIteratorMux.h"

#include "NameList.h"

#include <gtest/gtest.h>

using Tovik::Containers::TConstValueIteratorMux;
using Tovik::Containers::TConstValueIteratorStdMux;
using Tovik::DataModel::Testing::CNameList;
using Tovik::DataModel::Testing::Walk;
using Names = std::vector<std::string>;

namespace {

// One name list per member iterator, and the names a full walk must give.
struct MuxCase {
    std::vector<Names> members;
    Names expected;
};

// Empty members stand at the front, in the middle, at the end and side by side, since the walk has
// to step over them both on starting and on leaving a member.
std::vector<MuxCase> ListCases() {
    return {
        {{}, {}},
        {{{}, {}}, {}},
        {{{}, {"b1", "b2"}}, {"b1", "b2"}},
        {{{"a1"}, {}, {"c1", "c2"}}, {"a1", "c1", "c2"}},
        {{{"a1", "a2"}, {"b1"}, {}}, {"a1", "a2", "b1"}},
        {{{}, {}, {"c1"}, {}}, {"c1"}},
    };
}

} // namespace

TEST(ConstValueIteratorStdMux, WalksTheMembersInOrderPassingOverEmptyOnes) {
    for (const MuxCase& c : ListCases()) {
        TConstValueIteratorStdMux<const char*> mux;
        for (const Names& member : c.members)
            mux.AddIterator(new CNameList(member));
        EXPECT_EQ(Walk(mux), c.expected) << c.members.size() << " members";
        // A second walk gives the same names: First restarts every member it enters.
        EXPECT_EQ(Walk(mux), c.expected);
    }
}

TEST(ConstValueIteratorStdMux, StandsAtTheEndUntilFirstAndAfterGoToEnd) {
    TConstValueIteratorStdMux<const char*> mux;
    mux.AddIterator(new CNameList({"a1"}));
    // A member with names is not enough: the walk starts only with First.
    EXPECT_TRUE(mux.IsEnd());
    mux.First();
    ASSERT_FALSE(mux.IsEnd());
    EXPECT_STREQ(mux.GetValue(), "a1");

    // Adding a member ends the walk in progress.
    mux.AddIterator(new CNameList({"b1"}));
    // A null member is accepted and adds nothing, as the walk below gives just the two names.
    mux.AddIterator(nullptr);
    EXPECT_TRUE(mux.IsEnd());
    EXPECT_EQ(Walk(mux), (Names{"a1", "b1"}));

    mux.First();
    mux.GoToEnd();
    EXPECT_TRUE(mux.IsEnd());
    // At the end there is no current member to ask, and the value is null.
    EXPECT_EQ(mux.GetValue(), nullptr);
    mux.Next(); // nothing to move past the end
    EXPECT_TRUE(mux.IsEnd());
}

TEST(ConstValueIteratorStdMux, DeletesItsMembers) {
    int deleted = 0;
    {
        TConstValueIteratorStdMux<const char*> mux;
        mux.AddIterator(new CNameList({"a"}, &deleted));
        // An empty member gives no names but is owned and deleted like the other.
        mux.AddIterator(new CNameList({}, &deleted));
    }
    // Read after the block, once the mux is destroyed.
    EXPECT_EQ(deleted, 2);
}

TEST(ConstValueIteratorMux, GivesTheFirstMembersNamesThenTheSeconds) {
    const std::vector<MuxCase> cases = {
        {{{}, {}}, {}},
        {{{}, {"b1", "b2"}}, {"b1", "b2"}},
        {{{"a1", "a2"}, {}}, {"a1", "a2"}},
        {{{"a1"}, {"b1", "b2"}}, {"a1", "b1", "b2"}},
    };
    // Each case must list two members, because both are read by index.
    for (const MuxCase& c : cases) {
        TConstValueIteratorMux<const char*> mux(new CNameList(c.members[0]),
                                                new CNameList(c.members[1]));
        EXPECT_EQ(Walk(mux), c.expected);
        EXPECT_EQ(Walk(mux), c.expected);
    }
}

TEST(ConstValueIteratorMux, FirstLandsOnTheSecondMemberWhenTheFirstIsEmptyAndGoToEndEnds) {
    int deleted = 0;
    {
        TConstValueIteratorMux<const char*> mux(new CNameList({}, &deleted),
                                                new CNameList({"b1"}, &deleted));
        // First has to move on at once: with an empty first member, stopping there would look like
        // the end.
        mux.First();
        ASSERT_FALSE(mux.IsEnd());
        EXPECT_STREQ(mux.GetValue(), "b1");
        mux.GoToEnd();
        EXPECT_TRUE(mux.IsEnd());
    }
    EXPECT_EQ(deleted, 2);
}
