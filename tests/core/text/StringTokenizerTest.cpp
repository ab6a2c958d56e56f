/*
 * Walks a CStringTokenizer over short texts and compares the fields it yields with expected lists.
 * A walk starts with First or Last, moves with Next or Previous and reads GetToken until IsEnd;
 * the two helpers wrap this loop, one for each direction. The later tests turn around in mid-walk,
 * run off either side and restart, since the position must stay exact even where fields are empty.
 */
#include "core/text/StringTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Tovik::Core::CCharString;
using Tovik::Core::CStringTokenizer;

namespace {

std::vector<std::string> Forwards(const char* text, char separator) {
    // The text lives in a local declared first, so it outlives the tokenizer built on it.
    const CCharString source(text);
    CStringTokenizer tokenizer(source, separator);
    std::vector<std::string> tokens;
    for (tokenizer.First(); !tokenizer.IsEnd(); tokenizer.Next())
        tokens.emplace_back(tokenizer.GetToken());
    return tokens;
}

std::vector<std::string> Backwards(const char* text, char separator) {
    const CCharString source(text);
    CStringTokenizer tokenizer(source, separator);
    std::vector<std::string> tokens;
    for (tokenizer.Last(); !tokenizer.IsEnd(); tokenizer.Previous())
        tokens.emplace_back(tokenizer.GetToken());
    return tokens;
}

using Tokens = std::vector<std::string>;

} // namespace

TEST(StringTokenizer, WalksFieldsIncludingEmptyOnesInBothDirections) {
    struct Case {
        const char* text;
        Tokens forwards;
    };
    // A text with n separators has n + 1 fields: "a,,b" has two commas and three fields, and ","
    // alone gives two empty ones. The empty text is the exception, with no field at all.
    const Case cases[] = {
        {"a,,b", {"a", "", "b"}}, {"abc", {"abc"}}, {"a,", {"a", ""}},
        {",a", {"", "a"}},        {",", {"", ""}},  {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Forwards(c.text, ','), c.forwards) << "'" << c.text << "'";
        // Walking backwards must give the same fields in opposite order, so the expected list is
        // derived instead of written twice.
        const Tokens reversed(c.forwards.rbegin(), c.forwards.rend());
        EXPECT_EQ(Backwards(c.text, ','), reversed) << "'" << c.text << "'";
    }
}

TEST(StringTokenizer, ChangingDirectionYieldsTheNeighbouringField) {
    const CCharString source("a;b;c");
    CStringTokenizer tokenizer(source, ';');

    tokenizer.First();
    tokenizer.Next();
    EXPECT_EQ(tokenizer.GetToken(), "b");
    tokenizer.Previous();
    EXPECT_EQ(tokenizer.GetToken(), "a");
    tokenizer.Previous();
    EXPECT_TRUE(tokenizer.IsEnd());

    tokenizer.Last();
    tokenizer.Previous();
    EXPECT_EQ(tokenizer.GetToken(), "b");
    tokenizer.Next();
    EXPECT_EQ(tokenizer.GetToken(), "c");
    EXPECT_FALSE(tokenizer.IsEnd());
}

TEST(StringTokenizer, StaysAtTheEndUntilRestarted) {
    const CCharString source("a;b");
    CStringTokenizer tokenizer(source, ';');
    tokenizer.First();
    tokenizer.Next();
    tokenizer.Next();
    ASSERT_TRUE(tokenizer.IsEnd());
    EXPECT_EQ(tokenizer.GetToken(), "");
    // Neither step leaves the end: Previous does not go back to "b".
    tokenizer.Next();
    tokenizer.Previous();
    EXPECT_TRUE(tokenizer.IsEnd());

    tokenizer.First();
    EXPECT_FALSE(tokenizer.IsEnd());
    EXPECT_EQ(tokenizer.GetToken(), "a");

    tokenizer.SetEnd();
    EXPECT_TRUE(tokenizer.IsEnd());
    tokenizer.Last();
    EXPECT_EQ(tokenizer.GetToken(), "b");
}

TEST(StringTokenizer, TurningAroundAmongEmptyFieldsStepsToTheNeighbour) {
    // F First, L Last, N Next, P Previous; "#" marks the end.
    struct Case {
        const char* text;
        const char* walk;
        Tokens expected;
    };
    // The "LPNN" walk over "a,": Last reads the empty field after the comma, P reads "a", N the
    // empty field again, and the second N reaches the end.
    const Case cases[] = {
        {"a,,b", "FNNPP", {"a", "", "b", "", "a"}},
        {"a,,b", "LPPNN", {"b", "", "a", "", "b"}},
        {",a", "FNP", {"", "a", ""}},
        {",a", "LPNP", {"a", "", "a", ""}},
        {"a,", "FNP", {"a", "", "a"}},
        {"a,", "LPNN", {"", "a", "", "#"}},
        {",", "FNPP", {"", "", "", "#"}},
        {"a,b,c", "LN", {"c", "#"}},
        {"a,b,c", "FNNPNP", {"a", "b", "c", "b", "c", "b"}},
    };
    for (const Case& c : cases) {
        const CCharString source(c.text);
        CStringTokenizer tokenizer(source, ',');
        Tokens tokens;
        for (const char* step = c.walk; *step; ++step) {
            switch (*step) {
            case 'F':
                tokenizer.First();
                break;
            case 'L':
                tokenizer.Last();
                break;
            case 'N':
                tokenizer.Next();
                break;
            default:
                tokenizer.Previous();
                break;
            }
            // GetToken gives "" at the end as well, so the "#" is what tells the end from an empty
            // field in the list.
            tokens.emplace_back(tokenizer.IsEnd() ? "#"
                                                  : static_cast<const char*>(tokenizer.GetToken()));
        }
        EXPECT_EQ(tokens, c.expected) << "'" << c.text << "' walked " << c.walk;
    }
}
