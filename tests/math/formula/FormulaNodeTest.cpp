/*
 * Pins the token codes to their printed names and fixes what a node handle answers when nothing is
 * behind it. The parser tests print trees through the same lookup and walk, so they rest on both.
 */
#include "math/formula/FormulaNode.h"
#include "math/formula/FormulaParse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Tovik::Math::CFormulaNode;
using Tovik::Math::CFormulaParse;
using Tovik::Math::GetFormulaTokenName;

TEST(FormulaNodeTest, TokenNameTableListsEveryCodeInOrder) {
    const std::vector<std::string> expected = {
        "<invalid>",     "<EOR>",    "<DOWN>",    "<UP>",
        "PARAM",         "NEGATE",   "STRING",    "OR",
        "AND",           "EQUALS",   "NOTEQUALS", "LTH",
        "LTEQ",          "GT",       "GTEQ",      "PLUS",
        "MINUS",         "MULT",     "DIV",       "MOD",
        "POW",           "NOT",      "INTEGER",   "FLOAT",
        "DATETIME",      "BOOLEAN",  "IDENT",     "EscapeSequence",
        "UnicodeEscape", "HexDigit", "WS",        "'('",
        "')'",           "','"};
    // The index is the code, so a name added or dropped midway fails from there on. Null is ruled
    // out first, as comparing it with a std::string is undefined.
    for (int code = 0; code < static_cast<int>(expected.size()); ++code) {
        const char* name = GetFormulaTokenName(code);
        ASSERT_NE(name, nullptr) << code;
        EXPECT_EQ(name, expected[code]) << code;
    }
    EXPECT_EQ(GetFormulaTokenName(-1), nullptr);
    // The names cover codes 0 to 33, making 34 the first one past the end.
    EXPECT_EQ(GetFormulaTokenName(34), nullptr);
}

TEST(FormulaNodeTest, NullNodeIsEmptyAndOutOfRangeChildrenAreNull) {
    const CFormulaNode null;
    EXPECT_TRUE(null.IsNull());
    EXPECT_EQ(null.GetType(), 0);
    EXPECT_STREQ(null.GetText(), "");
    EXPECT_EQ(null.GetChildCount(), 0);
    EXPECT_TRUE(null.GetChild(0).IsNull());

    CFormulaParse parse;
    ASSERT_TRUE(parse.Parse("1 + 2"));
    const CFormulaNode root = parse.GetRoot();
    ASSERT_EQ(root.GetChildCount(), 2);
    EXPECT_FALSE(root.GetChild(1).IsNull());
    EXPECT_TRUE(root.GetChild(2).IsNull());
    EXPECT_TRUE(root.GetChild(-1).IsNull());
}
