/*
 * Checks the text that EncodeXmlText makes for use inside an XML attribute value. One table
 * compares inputs with their exact output, another test pins down the null results, and the last
 * puts encoded text into a small document, parses it with tinyxml2 and compares what comes back.
 * The two table tests call the encoder through EncodeText, which owns the returned array and turns
 * a null result into a string that can be compared.
 */
#include "serialization/xml/EncodeXmlText.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>
#include <utf8.h>

#include <memory>
#include <string>

using Tovik::Serialization::EncodeXmlText;

namespace {

// The encoder hands over a new[] array, so unique_ptr<char[]> frees it. The marker holds a raw
// '<', which no expected text contains, so a null cannot pass for a result.
std::string EncodeText(const std::string& text) {
    const std::unique_ptr<char[]> encoded(EncodeXmlText(text.c_str()));
    return encoded ? std::string(encoded.get()) : std::string("<null>");
}

} // namespace

// A complete hexadecimal reference is kept: in "&#x41;<" only the '<' changes, giving
// "&#x41;&lt;". A decimal one is treated as text, so "&#65;" becomes "&amp;#65;".
TEST(EncodeXmlText, EscapesEachByteAsAnAttributeValueNeeds) {
    struct {
        const char* text;
        const char* encoded;
    } const cases[] = {
        {"plain text", "plain text"},
        {"\"q\" 'a' <t> & x", "&quot;q&quot; &apos;a&apos; &lt;t&gt; &amp; x"},
        {"a\tb\nc\rd", "a&#x09;b&#x0A;c&#x0D;d"},
        {"&#x41;<", "&#x41;&lt;"},
        {"&#x1F3B8; &#x0000e9;", "&#x1F3B8; &#x0000e9;"},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB8 \x7F",
         "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB8 \x7F"},
        // An incomplete or malformed reference is text: its ampersand is escaped, and what
        // follows is escaped as usual.
        {"&#x<b>", "&amp;#x&lt;b&gt;"},
        {"&#x41 <b>", "&amp;#x41 &lt;b&gt;"},
        {"&#x;", "&amp;#x;"},
        {"&#xZZ;", "&amp;#xZZ;"},
        {"&#X41;", "&amp;#X41;"},
        {"&#65;", "&amp;#65;"},
        {"tail &#x", "tail &amp;#x"},
        {"tail &#x4", "tail &amp;#x4"},
        // References to characters XML forbids are no references either.
        {"&#x1;&#x0;&#xD800;&#xFFFE;&#x110000;&#x100000000000041;",
         "&amp;#x1;&amp;#x0;&amp;#xD800;&amp;#xFFFE;&amp;#x110000;&amp;#x100000000000041;"},
        // Control characters XML cannot hold, and bytes that are no UTF-8, become U+FFFD.
        {"a\x01"
         "b\x1F"
         "c\x0B",
         "a&#xFFFD;b&#xFFFD;c&#xFFFD;"},
        {"\xFF x \xC3", "&#xFFFD; x &#xFFFD;"},
        {"\xE2\x82 \xED\xA0\x80 \xC0\xAF", "&#xFFFD; &#xFFFD; &#xFFFD;"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", "&#xFFFD;&#xFFFD;\xEF\xBF\xBD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeText(c.text), c.encoded) << c.text;
}

TEST(EncodeXmlText, NullOrEmptyGivesNull) {
    EXPECT_EQ(EncodeXmlText(nullptr), nullptr);
    EXPECT_EQ(EncodeXmlText(""), nullptr);
}

TEST(EncodeXmlText, EveryResultIsAWellFormedAttributeValue) {
    std::string everyByte;
    // Starts at 1 because the text is passed as a C string, which a zero byte would end.
    for (int c = 1; c < 256; ++c)
        everyByte += static_cast<char>(c);
    // The text and what a parser reads back from the attribute value (null: not checked, as
    // characters were replaced).
    const struct {
        std::string text;
        const char* decoded;
    } cases[] = {
        {everyByte, nullptr},
        {"&#x&#x41;&#x;&&#x9;&#xD;&#xA;&#x20", "&#xA&#x;&\t\r\n&#x20"},
        {"\"'<>&;#x \t\r\n", "\"'<>&;#x \t\r\n"},
        {"\xF4\x90\x80\x80 \xF8\x88\x80\x80\x80 \x80\x80 \xC1\xBF", nullptr},
        {"end &", "end &"},
        {"end &#", "end &#"},
        {"\xE2\x82\xAC &#x20AC;", "\xE2\x82\xAC \xE2\x82\xAC"},
    };
    for (const auto& c : cases) {
        const std::string encoded = EncodeText(c.text);
        EXPECT_TRUE(utf8::is_valid(encoded.begin(), encoded.end())) << encoded;
        // XML parsers may turn a raw tab or line break in an attribute into a space, so these must
        // be written as references.
        for (char byte : encoded)
            EXPECT_GE(static_cast<unsigned char>(byte), 0x20) << encoded;

        // Using both kinds of quotes proves that the encoder escapes both.
        const std::string document = "<a v=\"" + encoded + "\" w='" + encoded + "'/>";
        tinyxml2::XMLDocument parsed;
        ASSERT_EQ(parsed.Parse(document.c_str()), tinyxml2::XML_SUCCESS) << document;
        const char* value = parsed.RootElement()->Attribute("v");
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(parsed.RootElement()->Attribute("w"), value);
        // In the second row "&#x" stays text and "&#x41;" is read as A, so the value starts with
        // "&#xA".
        if (c.decoded) {
            EXPECT_EQ(std::string(value), c.decoded);
        }
    }
}
