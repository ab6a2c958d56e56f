/*
 * Checks how CSkinParser turns attribute text into numbers and file paths. The number tests read
 * one text both as a double and as an int, because the two differ in what they accept and in what
 * they leave behind on failure. The path tests set a current directory, ask for a path and take
 * ownership of the returned array through Take. CListedFilesParser answers the existence check
 * from a list, so the search order can be tested without files on disk.
 */
#include "SkinParserTestSupport.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Tovik::AppEngine::Testing {
namespace {

using Events = std::vector<std::string>;

TEST(SkinParserAttributes, NumbersMayBeConstantFormulas) {
    struct Case {
        const char* text; // null: the attribute is missing
        // Only the malformed "2*" fails as a double and keeps the 99. A result that is not a
        // number, as from 0/0, still counts as read.
        bool doubleRead;
        double doubleValue;
        // False as well when the formula is valid but its result does not fit an int, as with
        // 1e300, 0/0 or 100000*100000.
        bool intRead;
        // Fractions are cut towards zero: 7/2 gives 3 and -7/2 gives -3. A failed reading does not
        // keep the 99 but stores the integer the text begins with: 2 for "2*", 1 for "1e300", and
        // 2147483647 for "99999999999", which is held at the largest int. Empty or missing text
        // succeeds with 0, whereas the double keeps its 99.
        int intValue;
    };
    // Both readings start from 99; a failed reading reports the text.
    const Case cases[] = {
        {"12", true, 12, true, 12},
        {" -7", true, -7, true, -7},
        {"2*3", true, 6, true, 6},
        {"2*", false, 99, false, 2},
        {"7/2", true, 3.5, true, 3},
        {"-7/2", true, -3.5, true, -3},
        {"0/0", true, std::nan(""), false, 0},
        {"1e300", true, 1e300, false, 1},
        {"100000*100000", true, 1e10, false, 100000},
        {"-100000*100000", true, -1e10, false, -100000},
        {"99999999999", true, 99999999999.0, false, 2147483647},
        {"", true, 99, true, 0},
        {nullptr, true, 99, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(missing)");
        CTextLog log;
        CSkinParser parser(&log, nullptr);
        Containers::CNamedAttributes attributes;
        if (c.text)
            attributes.SetAttribute("n", c.text);
        double number = 99;
        EXPECT_EQ(parser.GetDoubleAttributeOrFormula(attributes, "n", number), c.doubleRead);
        // NaN is unequal to itself, so it needs a check of its own.
        if (std::isnan(c.doubleValue))
            EXPECT_TRUE(std::isnan(number)) << number;
        else
            EXPECT_EQ(number, c.doubleValue);
        int integer = 99;
        EXPECT_EQ(parser.GetIntAttributeOrFormula(attributes, "n", integer), c.intRead);
        EXPECT_EQ(integer, c.intValue);
        const std::string error =
            std::string("0:Line 0:'") + (c.text ? c.text : "") + "' is an invalid formula.";
        // Each failed reading logs the error once: "2*" gives two messages, "1e300" one and "12"
        // none.
        const auto errors = static_cast<bool>(!c.doubleRead) + static_cast<bool>(!c.intRead);
        EXPECT_EQ(log.messages, Events(errors, error));
    }
}

TEST(SkinParserAttributes, NumbersIgnoreTheThreadLocale) {
    ::Tovik::Testing::CCommaLocale comma;
    // Without a locale that really reads a comma as the decimal sign the test would pass without
    // proving a thing, so it is skipped.
    if (!comma.Available() || !::Tovik::Testing::CCommaLocale::ReadsComma())
        GTEST_SKIP() << "no comma-decimal locale";
    CTextLog log;
    CSkinParser parser(&log, nullptr);
    // A locale-dependent reading would stop at the dot and make 1 of "1.5". The second value sends
    // the same kind of number through the formula reader.
    const Containers::CNamedAttributes attributes = MakeAttributes({{"a", "1.5"}, {"b", "0.5*3"}});
    double a = 0, b = 0;
    EXPECT_TRUE(parser.GetDoubleAttributeOrFormula(attributes, "a", a));
    EXPECT_TRUE(parser.GetDoubleAttributeOrFormula(attributes, "b", b));
    EXPECT_EQ(a, 1.5);
    EXPECT_EQ(b, 1.5);
}

// Answers existence from a list, so that the search order shows in which paths it asks for.
class CListedFilesParser : public CSkinParser {
public:
    using CSkinParser::CSkinParser;
    // Paths must be spelled exactly as the parser builds them, with the current directory in
    // front, since they are compared as plain text.
    std::vector<std::string> existing;

protected:
    bool IsExistingFile(const char* path) const override {
        return std::find(existing.begin(), existing.end(), path) != existing.end();
    }
};

// The size is set first because the parts are then assigned by index. A null part is passed on as
// it is.
CSkinParser::NameParts MakeParts(std::initializer_list<const char*> parts) {
    CSkinParser::NameParts made;
    made.SetSize(static_cast<int>(parts.size()), false);
    int i = 0;
    for (const char* part : parts)
        made[i++] = part;
    return made;
}

// Takes over the array and frees it with delete[] once its text has been copied into the result. A
// null path becomes "(null)", which a table can hold as an expected value.
std::string Take(char* path) {
    const std::unique_ptr<char[]> owned(path);
    return owned ? owned.get() : "(null)";
}

// The search goes from the most specific name to the least: image_hover_mask as given, then the
// image_hover file with _mask, then k_hover_mask.png, then the plain mask. For that last step an
// image_mask attribute wins over the derived k_mask.png. In the last row only k.png exists, and
// since it is no mask the result is null.
TEST(SkinParserAttributes, PathVariantsAreSearchedInOrder) {
    struct Case {
        Attributes attributes;
        std::vector<std::string> existing;
        std::string found;
    };
    const Case cases[] = {
        // Written as such: no existence check.
        {{{"image", "k.png"}, {"image_hover_mask", "m.png"}}, {}, "/s/m.png"},
        {{{"image", "k.png"}, {"image_hover", "h.png"}},
         {"/s/h_mask.png", "/s/k_hover_mask.png", "/s/k_mask.png"},
         "/s/h_mask.png"},
        {{{"image", "k.png"}}, {"/s/k_hover_mask.png", "/s/k_mask.png"}, "/s/k_hover_mask.png"},
        {{{"image", "k.png"}}, {"/s/k_mask.png"}, "/s/k_mask.png"},
        {{{"image", "k.png"}, {"image_mask", "own.png"}},
         {"/s/own.png", "/s/k_mask.png"},
         "/s/own.png"},
        {{{"image", "k.png"}}, {"/s/k.png"}, "(null)"},
    };
    for (const Case& c : cases) {
        CTextLog log;
        CListedFilesParser parser(&log, nullptr);
        parser.existing = c.existing;
        parser.SetCurrentDirectory("/s");
        const auto attributes = MakeAttributes(c.attributes);
        EXPECT_EQ(Take(parser.FindPathAttribute(attributes, MakeParts({"image", "_hover"}),
                                                MakeParts({"_mask"}))),
                  c.found)
            << c.found;
    }
}

// The suffix goes before the extension, and only a dot in the file name starts one. "img.d/knob"
// has its dot in the folder, so it stays without the suffix. Backslashes come out as slashes.
TEST(SkinParserAttributes, PathWithSuffixInsertsInTheFileNameOnly) {
    CTextLog log;
    CSkinParser parser(&log, nullptr);
    parser.SetCurrentDirectory("/skin.d");
    const auto attributes = MakeAttributes({{"a", "img\\knob.png"}, {"b", "img.d/knob"}});
    EXPECT_EQ(Take(parser.GetPathAttributeWithSuffix(attributes, "a", "_hover", "_hover")),
              "/skin.d/img/knob_hover.png");
    EXPECT_EQ(Take(parser.GetPathAttributeWithSuffix(attributes, "b", "_hover", "_hover")),
              "/skin.d/img.d/knob");
    EXPECT_EQ(Take(parser.GetPathAttributeWithSuffix(attributes, "a", nullptr, nullptr)),
              "/skin.d/img/knob.png");
    // There is no attribute a_x, and no file suffix is given to derive a name from a, so nothing
    // is found.
    EXPECT_EQ(Take(parser.GetPathAttributeWithSuffix(attributes, "a", "_x", nullptr)), "(null)");
    // Empty and null parts add nothing to the attribute name, which leaves plain "a".
    EXPECT_EQ(Take(parser.GetPathAttributeFromParts(attributes, MakeParts({"", nullptr, "a"}))),
              "/skin.d/img/knob.png");
}

} // namespace
} // namespace Tovik::AppEngine::Testing
