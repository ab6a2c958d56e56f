/*
 * Drives the formula parser from text to tree and to warnings. Tests either read codes and texts
 * from the nodes or print the whole tree as one line through Describe and compare that; a
 * recording log collects the warnings about dropped characters. Nodes are read while their parser
 * is alive and before it parses again or is cleared, since that replaces or frees the tree. The
 * rest covers reuse of one parser, several parsers on one thread or on many, and the bound on
 * nesting.
 */
#include "math/formula/FormulaParse.h"

#include "core/log/MessageLog.h"
#include "math/formula/FormulaNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

using Tovik::Math::CFormulaNode;
using Tovik::Math::CFormulaParse;
using Tovik::Math::GetFormulaTokenName;

namespace {

// Keeps messages in arrival order, so a test can match the i-th warning with the i-th dropped run.
class CRecordingLog : public Tovik::Core::IMessageLog {
public:
    struct SMessage {
        int type;
        std::string text;
        unsigned level;
    };

    void LogMessage(int type, const char* text, unsigned level) override {
        messages.push_back({type, text != nullptr ? text : "", level});
    }

    std::vector<SMessage> messages;
};

// NAME[text](children...), the text left out where it only repeats the name (PARAM, NEGATE).
std::string Describe(const CFormulaNode& node) {
    const char* name = GetFormulaTokenName(node.GetType());
    std::string out = name != nullptr ? name : "?" + std::to_string(node.GetType());
    // A PLUS node has the text + and prints as PLUS[+], while the text of a PARAM node is PARAM
    // itself and adds nothing.
    if (out != node.GetText()) {
        out += "[" + std::string(node.GetText()) + "]";
    }
    if (node.GetChildCount() > 0) {
        out += "(";
        for (int i = 0; i < node.GetChildCount(); ++i) {
            // Recurses once per tree level, so a deep tree means an equally deep call stack. For 1
            // + 2 the result is PLUS[+](INTEGER[1] INTEGER[2]).
            out += (i > 0 ? " " : "") + Describe(node.GetChild(i));
        }
        out += ")";
    }
    return out;
}

// The tree of a formula that must parse, or a marker that makes the failure visible.
std::string TreeOf(const char* formula) {
    CFormulaParse parse;
    if (!parse.Parse(formula)) {
        return "<fails>";
    }
    // The text is built before parse goes out of scope, so no node handle outlives its parser.
    return Describe(parse.GetRoot());
}

// open repeated depth times, the inner text, then every parenthesis closed.
std::string Nested(int depth, const std::string& open, const std::string& inner) {
    std::string text;
    int closes = 0;
    for (int i = 0; i < depth; ++i) {
        text += open;
        // Counts per repetition because an opener may hold more than one parenthesis: depth 2 with
        // "(f(" and no inner text gives (f((f( followed by four closing ones.
        closes += static_cast<int>(std::count(open.begin(), open.end(), '('));
    }
    return text + inner + std::string(static_cast<std::size_t>(closes), ')');
}

} // namespace

TEST(FormulaParseTest, OperatorSpellingsGiveTheirTypeCodesAndKeepTheirText) {
    struct Case {
        const char* formula;
        int rootType;
        const char* rootText;
    };
    // Codes are written as numbers: they are what the builders switch on.
    const Case cases[] = {
        {"a || b", 7, "||"}, {"a or b", 7, "or"},  {"a && b", 8, "&&"},  {"a and b", 8, "and"},
        {"a == b", 9, "=="}, {"a = b", 9, "="},    {"a != b", 10, "!="}, {"a <> b", 10, "<>"},
        {"a < b", 11, "<"},  {"a <= b", 12, "<="}, {"a > b", 13, ">"},   {"a >= b", 14, ">="},
        {"a + b", 15, "+"},  {"a - b", 16, "-"},   {"a * b", 17, "*"},   {"a / b", 18, "/"},
        {"a % b", 19, "%"},  {"a ^ b", 20, "^"},
    };
    for (const Case& c : cases) {
        CFormulaParse parse;
        ASSERT_TRUE(parse.Parse(c.formula)) << c.formula;
        const CFormulaNode root = parse.GetRoot();
        EXPECT_EQ(root.GetType(), c.rootType) << c.formula;
        EXPECT_STREQ(root.GetText(), c.rootText) << c.formula;
        ASSERT_EQ(root.GetChildCount(), 2) << c.formula;
        for (int i = 0; i < 2; ++i) {
            const CFormulaNode operand = root.GetChild(i);
            EXPECT_EQ(operand.GetType(), 4) << c.formula;
            EXPECT_STREQ(operand.GetText(), "PARAM") << c.formula;
            ASSERT_EQ(operand.GetChildCount(), 1) << c.formula;
            EXPECT_EQ(operand.GetChild(0).GetType(), 26) << c.formula;
            EXPECT_STREQ(operand.GetChild(0).GetText(), i == 0 ? "a" : "b") << c.formula;
        }
    }
}

// A bare name and a call differ in shape: x is a PARAM root with one IDENT child, while f() is an
// IDENT root whose children are its arguments, here none. Quotes and hash marks stay part of a
// literal's text.
TEST(FormulaParseTest, LeavesAndUnaryNodesHaveTheirTypeCodes) {
    struct Case {
        const char* formula;
        int rootType;
        const char* rootText;
        int childCount;
    };
    const Case cases[] = {
        {"'s'", 6, "'s'", 0},    {"!a", 21, "!", 1},        {"not a", 21, "not", 1},
        {"42", 22, "42", 0},     {"1.5", 23, "1.5", 0},     {"#2024-01-01#", 24, "#2024-01-01#", 0},
        {"true", 25, "true", 0}, {"false", 25, "false", 0}, {"f()", 26, "f", 0},
        {"x", 4, "PARAM", 1},    {"-x", 5, "NEGATE", 1},
    };
    for (const Case& c : cases) {
        CFormulaParse parse;
        ASSERT_TRUE(parse.Parse(c.formula)) << c.formula;
        EXPECT_EQ(parse.GetRoot().GetType(), c.rootType) << c.formula;
        EXPECT_STREQ(parse.GetRoot().GetText(), c.rootText) << c.formula;
        EXPECT_EQ(parse.GetRoot().GetChildCount(), c.childCount) << c.formula;
    }
}

TEST(FormulaParseTest, TreeShapes) {
    struct Case {
        const char* formula;
        const char* tree;
    };
    // Backslashes are doubled for C++: 'a\\tb' reaches the parser as a backslash and a letter t,
    // and the expected text holds the same two characters, so escapes are accepted but not decoded
    // in the tree. Dots and bracketed indexes belong to a name, which makes obj.value[2] a single
    // IDENT.
    const Case cases[] = {
        // Names, calls and literals.
        {"f()", "IDENT[f]"},
        {"min(1, 2, 3)", "IDENT[min](INTEGER[1] INTEGER[2] INTEGER[3])"},
        {"f(g(x), -1)", "IDENT[f](IDENT[g](PARAM(IDENT[x])) NEGATE(INTEGER[1]))"},
        {"obj.value[2]", "PARAM(IDENT[obj.value[2]])"},
        {"$v", "PARAM(IDENT[$v])"},
        {"_a1", "PARAM(IDENT[_a1])"},
        {".5", "FLOAT[.5]"},
        {"'a\\tb'", "STRING['a\\tb']"},
        {"'it\\'s \\\\ \\u00e9 \xC3\xA9'", "STRING['it\\'s \\\\ \\u00e9 \xC3\xA9']"},
        {"#1\n2#", "DATETIME[#1\n2#]"},
        {" \t\r\n\f7 \t", "INTEGER[7]"},
        // Keywords only stand alone; other runs are names.
        {"TRUE", "PARAM(IDENT[TRUE])"},
        {"true1", "PARAM(IDENT[true1])"},
        {"trueValue", "PARAM(IDENT[trueValue])"},
        {"false.x", "PARAM(IDENT[false.x])"},
        {"order", "PARAM(IDENT[order])"},
        {"android", "PARAM(IDENT[android])"},
        {"notx", "PARAM(IDENT[notx])"},
        {"nothing", "PARAM(IDENT[nothing])"},
        {"not x", "NOT[not](PARAM(IDENT[x]))"},
        {"!x", "NOT[!](PARAM(IDENT[x]))"},
        {"not(x)", "NOT[not](PARAM(IDENT[x]))"},
        {"true and false", "AND[and](BOOLEAN[true] BOOLEAN[false])"},
        // Equal operators keep their own spelling.
        {"a = b", "EQUALS[=](PARAM(IDENT[a]) PARAM(IDENT[b]))"},
        {"a == b", "EQUALS[==](PARAM(IDENT[a]) PARAM(IDENT[b]))"},
        {"a <> b", "NOTEQUALS[<>](PARAM(IDENT[a]) PARAM(IDENT[b]))"},
        {"a != b", "NOTEQUALS[!=](PARAM(IDENT[a]) PARAM(IDENT[b]))"},
        // Parentheses leave no node.
        {"((1))", "INTEGER[1]"},
        {"(1 + 2) * 3", "MULT[*](PLUS[+](INTEGER[1] INTEGER[2]) INTEGER[3])"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TreeOf(c.formula), c.tree) << c.formula;
    }
}

TEST(FormulaParseTest, PrecedenceAssociativityAndUnaryMinus) {
    struct Case {
        const char* formula;
        const char* tree;
    };
    // Unary minus binds tighter than the power, so for x = 3 the formula -x^2 stands for (-3)^2 =
    // 9, not -9. Equal levels group from the left, the power too: 2^3^2 is (2^3)^2 = 64, not 512,
    // and 8 / 4 % 3 * 2 is ((8 / 4) % 3) * 2 = 4.
    const Case cases[] = {
        {"-x^2", "POW[^](NEGATE(PARAM(IDENT[x])) INTEGER[2])"},
        {"2^-x", "POW[^](INTEGER[2] NEGATE(PARAM(IDENT[x])))"},
        {"2^3^2", "POW[^](POW[^](INTEGER[2] INTEGER[3]) INTEGER[2])"},
        {"a - b - c", "MINUS[-](MINUS[-](PARAM(IDENT[a]) PARAM(IDENT[b])) PARAM(IDENT[c]))"},
        {"8 / 4 % 3 * 2", "MULT[*](MOD[%](DIV[/](INTEGER[8] INTEGER[4]) INTEGER[3]) INTEGER[2])"},
        {"a or b and c", "OR[or](PARAM(IDENT[a]) AND[and](PARAM(IDENT[b]) PARAM(IDENT[c])))"},
        {"a and b or c", "OR[or](AND[and](PARAM(IDENT[a]) PARAM(IDENT[b])) PARAM(IDENT[c]))"},
        {"a < b == c < d",
         "EQUALS[==](LTH[<](PARAM(IDENT[a]) PARAM(IDENT[b])) LTH[<](PARAM(IDENT[c]) "
         "PARAM(IDENT[d])))"},
        {"1 < 2 < 3", "LTH[<](LTH[<](INTEGER[1] INTEGER[2]) INTEGER[3])"},
        {"1 + 2 * 3", "PLUS[+](INTEGER[1] MULT[*](INTEGER[2] INTEGER[3]))"},
        {"-(-x)", "NEGATE(NEGATE(PARAM(IDENT[x])))"},
        {"!(a = b)", "NOT[!](EQUALS[=](PARAM(IDENT[a]) PARAM(IDENT[b])))"},
        // Every level in one formula, loosest first.
        {"a or b and c = d <= e - f * g ^ -h",
         "OR[or](PARAM(IDENT[a]) AND[and](PARAM(IDENT[b]) EQUALS[=](PARAM(IDENT[c]) "
         "LTEQ[<=](PARAM(IDENT[d]) MINUS[-](PARAM(IDENT[e]) MULT[*](PARAM(IDENT[f]) "
         "POW[^](PARAM(IDENT[g]) NEGATE(PARAM(IDENT[h])))))))))"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TreeOf(c.formula), c.tree) << c.formula;
    }
}

TEST(FormulaParseTest, SyntaxErrorsFailWithoutATree) {
    // Unary operators don't stack without parentheses: --x fails, though -(-x) parses. A number
    // needs a digit after its point and takes no exponent, so 1. and 1e3 fail. 'a\tb' holds a real
    // tab here, unlike the escaped form that TreeShapes accepts.
    const char* const formulas[] = {
        "",       "   ",   "1 2",  "x y",     "2x",     "f(1,)",  "1.",    "--x",    "!-x",
        "not -x", "(1",    "1)",   "f(",      "+",      "1 +",    "x 'a'", "1e3",    "a b(1)",
        "()",     "f(,1)", "1 ==", "true(1)", "(1)(2)", "'a\tb'", "'abc",  "a \\ b",
    };
    for (const char* formula : formulas) {
        CFormulaParse parse;
        EXPECT_FALSE(parse.Parse(formula)) << formula;
        EXPECT_TRUE(parse.GetRoot().IsNull()) << formula;
    }
    CFormulaParse parse;
    EXPECT_FALSE(parse.Parse(nullptr));
    EXPECT_TRUE(parse.GetRoot().IsNull());
}

TEST(FormulaParseTest, ParsingAgainReplacesTheTreeAndClearFreesIt) {
    CFormulaParse parse;
    ASSERT_TRUE(parse.Parse("1 + 2"));
    ASSERT_TRUE(parse.Parse("f(3)"));
    EXPECT_EQ(Describe(parse.GetRoot()), "IDENT[f](INTEGER[3])");
    // The missing parenthesis makes this parse fail after a good one; the earlier f(3) tree must
    // be gone too, not left readable.
    EXPECT_FALSE(parse.Parse("f(3"));
    EXPECT_TRUE(parse.GetRoot().IsNull());
    ASSERT_TRUE(parse.Parse("x"));
    parse.Clear();
    EXPECT_TRUE(parse.GetRoot().IsNull());
}

TEST(FormulaParseTest, LiveParsesOnOneThreadKeepTheirOwnTrees) {
    CFormulaParse first;
    ASSERT_TRUE(first.Parse("alpha + -beta"));
    const std::string firstTree = "PLUS[+](PARAM(IDENT[alpha]) NEGATE(PARAM(IDENT[beta])))";
    {
        CFormulaParse second;
        ASSERT_TRUE(second.Parse("gamma * f(2)"));
        EXPECT_EQ(Describe(second.GetRoot()), "MULT[*](PARAM(IDENT[gamma]) IDENT[f](INTEGER[2]))");
        // Read again while second is alive: a tree in storage that both parsers reuse would
        // already be overwritten by the second formula.
        EXPECT_EQ(Describe(first.GetRoot()), firstTree);
    }
    // What the second one let go serves a third while the first still holds its tree.
    CFormulaParse third;
    ASSERT_TRUE(third.Parse("'s' or #d#"));
    EXPECT_EQ(Describe(third.GetRoot()), "OR[or](STRING['s'] DATETIME[#d#])");
    EXPECT_EQ(Describe(first.GetRoot()), firstTree);

    // A formula too big for the recognizers' first pools, then small ones again.
    std::string chain = "v";
    for (int i = 0; i < 3000; ++i) {
        chain += " + -v";
    }
    ASSERT_TRUE(third.Parse(chain.c_str()));
    ASSERT_TRUE(third.Parse("x - 1"));
    EXPECT_EQ(Describe(third.GetRoot()), "MINUS[-](PARAM(IDENT[x]) INTEGER[1])");
    first.Clear();
    ASSERT_TRUE(first.Parse("(y)"));
    EXPECT_EQ(Describe(first.GetRoot()), "PARAM(IDENT[y])");
}

TEST(FormulaParseTest, ThreadsParseAtTheSameTime) {
    const char* const formulas[] = {"1 + 2 * x", "f(a, -b) >= 3", "not (p or q)", "2 ^ 3 ^ 4"};
    std::vector<std::string> expected;
    for (const char* formula : formulas) {
        expected.push_back(TreeOf(formula));
    }
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while threads run. The rest is shared
        // by reference: the formulas and expected trees are only read, and each thread writes its
        // own counter, so no lock is needed.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // The offset t starts the threads on different formulas: at i = 0 thread 1 takes
                // formula 1 and thread 3 takes formula 3, so unlike trees are built side by side.
                const std::size_t k = static_cast<std::size_t>(i + t) % expected.size();
                if (TreeOf(formulas[k]) != expected[k]) {
                    ++mismatches[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST(FormulaParseTest, TreeKeepsNoReferenceToTheCallersText) {
    std::string text = "gain * 2";
    CFormulaParse parse;
    ASSERT_TRUE(parse.Parse(text.c_str()));
    // The same length overwrites the characters in place, so a tree pointing into the buffer would
    // read hash marks; the longer string then moves the variable to other storage.
    text.assign(text.size(), '#');
    text = std::string(1000, '?');
    EXPECT_EQ(Describe(parse.GetRoot()), "MULT[*](PARAM(IDENT[gain]) INTEGER[2])");
}

TEST(FormulaParseTest, UnreadableCharacterIsDroppedWithAWarningNamingFormulaAndCharacter) {
    CRecordingLog log;
    CFormulaParse parse;
    // Positions count from 0, so the @, the fifth character, is at 4. Dropping it leaves 1 + 2,
    // which is valid, so Parse returns true and the warning is the only sign of the loss.
    ASSERT_TRUE(parse.Parse("1 + @2", &log));
    EXPECT_EQ(Describe(parse.GetRoot()), "PLUS[+](INTEGER[1] INTEGER[2])");
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].type, 1);
    EXPECT_EQ(log.messages[0].text,
              "formula \"1 + @2\": ignored unreadable text \"@\" at position 4");

    // Without a log the tolerance is the same.
    ASSERT_TRUE(parse.Parse("1 + @2"));
    EXPECT_EQ(Describe(parse.GetRoot()), "PLUS[+](INTEGER[1] INTEGER[2])");
}

TEST(FormulaParseTest, DroppedTextIsReportedOnlyWhereThatParseSaysWhenTheParserIsReused) {
    CRecordingLog first;
    CRecordingLog second;
    CFormulaParse parse;
    ASSERT_TRUE(parse.Parse("1", &first));
    // The capture covers the three parses that follow: the one without a log must write its
    // warning about @ to standard error, and the last one, which has a log, must not write there.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(parse.Parse("1 + @2"));
    ASSERT_TRUE(parse.Parse("3"));
    ASSERT_TRUE(parse.Parse("4 + ~5", &second));
    const std::string standardError = testing::internal::GetCapturedStderr();
    // first was given to a parse that dropped nothing, so it stays empty only if the parser stops
    // using that log afterwards.
    EXPECT_TRUE(first.messages.empty());
    ASSERT_EQ(second.messages.size(), 1u);
    EXPECT_NE(second.messages[0].text.find("\"~\" at position 4"), std::string::npos);
    EXPECT_NE(standardError.find('@'), std::string::npos) << standardError;
    EXPECT_EQ(standardError.find('~'), std::string::npos) << standardError;
}

TEST(FormulaParseTest, EveryDroppedRunIsReported) {
    struct Case {
        const char* formula;
        bool parses;
        std::vector<std::string> dropped; // the quoted text and position of each warning
    };
    // Neighbouring dropped characters make one run, so @@1 gives one warning, while those in @1 ~+
    // 2; stand apart and give three, at 0, 3 and 7. A two-byte letter is quoted whole. In 1 & 2
    // the run takes the 2 along and leaves just 1, which still parses. With 1. nothing is left, so
    // the parse fails, but the warning is still sent.
    const Case cases[] = {
        {"1 + 2", true, {}},
        {"@1 ~+ 2;", true, {"\"@\" at position 0", "\"~\" at position 3", "\";\" at position 7"}},
        {"@@1", true, {"\"@@\" at position 0"}},
        {"x \xC3\xA9", true, {"\"\xC3\xA9\" at position 2"}},
        // A malformed token goes together with the character the runtime's recovery skips.
        {"1 & 2", true, {"\"& 2\" at position 2"}},
        {"1.", false, {"\"1.\" at position 0"}},
        {"'abc", false, {"\"'abc\" at position 0"}},
        {"'a\tb'", false, {"\"'a\\x09b'\" at position 0"}},
        // The closing quote after a bad escape opens a new string that runs to the end.
        {"'\\q' + 1", false, {"\"'\\q' + 1\" at position 0"}},
    };
    for (const Case& c : cases) {
        CRecordingLog log;
        CFormulaParse parse;
        EXPECT_EQ(parse.Parse(c.formula, &log), c.parses) << c.formula;
        ASSERT_EQ(log.messages.size(), c.dropped.size()) << c.formula;
        for (std::size_t i = 0; i < c.dropped.size(); ++i) {
            EXPECT_EQ(log.messages[i].type, 1) << c.formula;
            EXPECT_NE(log.messages[i].text.find("ignored unreadable text " + c.dropped[i]),
                      std::string::npos)
                << c.formula << ": " << log.messages[i].text;
        }
    }
}

TEST(FormulaParseTest, WarningQuotesLongFormulasShortAndEscapesControlCharacters) {
    // The newline at position 3 counts as one character although the warning prints it as the four
    // characters \x0A, so the @ is at 4.
    const std::string formula = std::string("1 +\n@2") + std::string(200, ' ');
    CRecordingLog log;
    CFormulaParse parse;
    ASSERT_TRUE(parse.Parse(formula.c_str(), &log));
    ASSERT_EQ(log.messages.size(), 1u);
    const std::string expectedStart = "formula \"1 +\\x0A@2";
    EXPECT_EQ(log.messages[0].text.substr(0, expectedStart.size()), expectedStart);
    EXPECT_NE(log.messages[0].text.find(" ...\": ignored unreadable text \"@\" at position 4"),
              std::string::npos)
        << log.messages[0].text;
    // The formula alone has 206 characters, so a message under 200 shows that the quote was cut.
    EXPECT_LT(log.messages[0].text.size(), 200u);
}

TEST(FormulaParseTest, NestingIsBoundedAtTheDocumentedDepth) {
    const int limit = CFormulaParse::kMaxNestingDepth;
    ASSERT_EQ(limit, 256);
    CFormulaParse parse;
    EXPECT_TRUE(parse.Parse(Nested(limit, "(", "1").c_str()));
    EXPECT_EQ(Describe(parse.GetRoot()), "INTEGER[1]");
    EXPECT_FALSE(parse.Parse(Nested(limit + 1, "(", "1").c_str()));
    EXPECT_TRUE(parse.Parse(Nested(limit, "f(", "1").c_str()));
    EXPECT_FALSE(parse.Parse(Nested(limit + 1, "f(", "1").c_str()));
    // Plain parentheses and calls share one count: 256 / 2 + 1 = 129 repetitions open 258 levels,
    // though each kind occurs only 129 times. The innermost f() is a valid empty call, so depth is
    // what makes this fail.
    EXPECT_FALSE(parse.Parse(Nested(limit / 2 + 1, "(f(", "").c_str()));
    // The depth counts open levels, not parentheses met so far.
    std::string siblings = "(((1)))";
    // Adds 256 terms with three opening parentheses each, 771 in total with the first three, but
    // the depth never passes 3 because each term closes its own.
    for (int i = 0; i < limit; ++i) {
        siblings += " + f((1), g(2))";
    }
    EXPECT_TRUE(parse.Parse(siblings.c_str()));
}

TEST(FormulaParseTest, HostileNestingFailsCleanlyAndTheParserStaysUsable) {
    CFormulaParse parse;
    // Each of these would need tens of megabytes of stack without the bound.
    EXPECT_FALSE(parse.Parse(std::string(100000, '(').c_str()));
    EXPECT_FALSE(parse.Parse(Nested(10000, "(", "1").c_str()));
    EXPECT_FALSE(parse.Parse(Nested(10000, "-(", "x").c_str()));
    EXPECT_FALSE(parse.Parse(Nested(10000, "f(1, ", "").c_str()));
    // The same parser is used after the failures, so a depth count left over from them would
    // reject even this shallow formula.
    ASSERT_TRUE(parse.Parse("(1 + 2)"));
    EXPECT_EQ(Describe(parse.GetRoot()), "PLUS[+](INTEGER[1] INTEGER[2])");
}

TEST(FormulaParseTest, LongOperatorChainsParseWithoutRecursion) {
    std::string chain = "1";
    for (int i = 0; i < 20000; ++i) {
        chain += "+1";
    }
    CFormulaParse parse;
    ASSERT_TRUE(parse.Parse(chain.c_str()));
    // Only the root is read: 15 is PLUS, and Describe would recurse through 20000 levels, as the
    // additions nest to the left. The nesting bound doesn't stop this chain because it opens no
    // parentheses.
    EXPECT_EQ(parse.GetRoot().GetType(), 15);
}
