/*
 * Checks what an attribute set holds after values are overwritten, removed, cleared and expanded,
 * with names and values given in both UTF-8 and UTF-16. Most checks print the whole set as one
 * start-element event, so a leftover or lost attribute shows up in a single string.
 */
#include "appengine/skin/reader/XMLNamedAttributes.h"
#include "RecordingHandler.h"

#include <gtest/gtest.h>

namespace Tovik::AppEngine::Testing {
namespace {

std::string Describe(const Containers::IConstNamedAttributes& attributes) {
    CRecordingHandler trace;
    trace.StartElement("E", attributes);
    return trace.events.at(0);
}

TEST(XMLNamedAttributes, ReusedSetHoldsExactlyTheLastElementsAttributes) {
    CXMLNamedAttributes attributes;
    attributes.SetAttribute(u"a", u"1");
    // U+00E9 must come back as its two UTF-8 bytes, C3 A9.
    attributes.SetAttribute(u"b", u"\u00e9");
    attributes.SetAttribute(u"a", u"2");
    EXPECT_EQ(Describe(attributes), "<E a=2 b=\xc3\xa9>");
    attributes.RemoveAttribute("a");
    // Removing a name that is not there leaves the rest alone.
    attributes.RemoveAttribute("missing");
    EXPECT_EQ(attributes.GetAttribute("a"), nullptr);
    EXPECT_EQ(Describe(attributes), "<E b=\xc3\xa9>");

    attributes.Clear();
    // A null value and an empty name together leave a count of one, and "c" reads as null.
    attributes.SetAttribute("c", nullptr);
    attributes.SetAttribute("", "x");
    EXPECT_EQ(attributes.GetCount(), 1);
    EXPECT_EQ(attributes.GetAttribute("c"), nullptr);
    EXPECT_EQ(attributes.GetAttribute("b"), nullptr) << "cleared entries are gone";
    attributes.SetAttribute("b", "long value that needs a buffer of its own");
    EXPECT_STREQ(attributes.GetAttribute("b"), "long value that needs a buffer of its own");
}

// Values given as UTF-16 are converted when first read: a later UTF-8 value must win, and
// substitution must see the converted text.
TEST(XMLNamedAttributes, ValuesReadLateAreTheLastOnesSet) {
    CXMLNamedAttributes attributes;
    attributes.SetAttribute(u"a", u"wide");
    attributes.SetAttribute("a", "narrow");
    EXPECT_STREQ(attributes.GetAttribute("a"), "narrow");
    // $v$ has a variable and becomes 1, while $w$ has none and stays as written.
    attributes.SetAttribute(u"b", u"$v$\u00e9$w$");
    attributes.SetAttribute(u"c", u"plain");
    Containers::CNamedAttributes variables;
    variables.SetAttribute("v", "1");
    EXPECT_TRUE(attributes.ExpandVariablesInValues(variables, '$', 1000));
    EXPECT_EQ(Describe(attributes), "<E a=narrow b=1\xc3\xa9$w$ c=plain>");
    // Only $w$ is left and still has no variable, so the second pass changes nothing and returns
    // false.
    EXPECT_FALSE(attributes.ExpandVariablesInValues(variables, '$', 1000));
}

} // namespace
} // namespace Tovik::AppEngine::Testing
