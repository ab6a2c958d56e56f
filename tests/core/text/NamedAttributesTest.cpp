/*
 * Checks the attribute bag, which maps names to text values that may also be null, together with
 * the helpers built on it: typed readers, copying, extraction by prefix and variable expansion.
 * Most tests fill a bag through With, run one operation and compare the whole content through
 * Pairs. A second implementation of the interface shows that the helpers need only its virtual
 * operations. Two rules run through the tests: a null value is kept as an entry but read as
 * absent, and arguments may point into the bag itself.
 */
#include "core/text/NamedAttributes.h"

#include "core/CharString.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

using Tovik::Containers::CNamedAttributes;
using Tovik::Containers::IConstValueIterator;
using Tovik::Containers::INamedAttributes;
using Tovik::Core::CCharString;
using Tovik::Core::CColor;

namespace {

// The bag's pairs, read through its two iterators walked in step; "(null)" stands for a null
// value.
std::map<std::string, std::string> Pairs(const CNamedAttributes& attributes) {
    // Sorting into a map makes comparisons independent of the order in which the bag delivers its
    // entries. The iterators are allocated by the bag and owned by the caller, hence the
    // unique_ptr.
    std::map<std::string, std::string> pairs;
    std::unique_ptr<IConstValueIterator<const char*>> names(attributes.CreateNamesIterator());
    std::unique_ptr<IConstValueIterator<const char*>> values(attributes.CreateValuesIterator());
    // Both iterators have to be placed with First before use. The names decide when the loop ends;
    // the checks inside and after it make sure that there are exactly as many values.
    for (names->First(), values->First(); !names->IsEnd(); names->Next(), values->Next()) {
        EXPECT_FALSE(values->IsEnd());
        const char* value = values->GetValue();
        pairs[names->GetValue()] = value ? value : "(null)";
    }
    EXPECT_TRUE(values->IsEnd());
    return pairs;
}

// Entries go in one by one through SetAttribute, so its rules apply: a repeated name keeps the
// last value, and a null value creates an entry.
CNamedAttributes With(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    CNamedAttributes attributes;
    for (const auto& [name, value] : pairs)
        attributes.SetAttribute(name, value);
    return attributes;
}

// Another implementation of the interfaces (insertion order kept in a std::map), to show that the
// helpers and the copying work through the virtual operations alone.
class CMapAttributes : public INamedAttributes {
public:
    // Null is returned for a null name, an unknown name and a stored null value alike. The name is
    // tested first because the map lookup builds a std::string from it. The returned pointer
    // refers to the stored text and ends with that entry or its next change.
    const char* GetAttribute(const char* name) const override {
        const auto found = name ? m_map.find(name) : m_map.end();
        return found != m_map.end() && found->second ? found->second->c_str() : nullptr;
    }
    IConstValueIterator<const char*>* CreateNamesIterator() const override {
        return new CIterator(m_map, true);
    }
    IConstValueIterator<const char*>* CreateValuesIterator() const override {
        return new CIterator(m_map, false);
    }
    // Null and empty names are ignored. A null value is stored as an empty optional, so the entry
    // still exists and is iterated. The new text is built before the old one is replaced, so value
    // may point to the entry's own text.
    void SetAttribute(const char* name, const char* value) override {
        if (name && *name)
            m_map[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    void RemoveAttribute(const char* name) override {
        if (name)
            m_map.erase(name);
    }
    void Clear() override { m_map.clear(); }

private:
    using Map = std::map<std::string, std::optional<std::string>>;
    // Walks the map in name order and yields either names or values, so two iterators moved in
    // step give matching pairs. It keeps a reference to the map and must not outlive it. It starts
    // at the end, so First comes before reading, and Next and GetValue need IsEnd to be false.
    class CIterator : public IConstValueIterator<const char*> {
    public:
        CIterator(const Map& map, bool names)
            : m_map(map)
            , m_names(names)
            , m_current(map.end()) {}
        bool IsEnd() const override { return m_current == m_map.end(); }
        void GoToEnd() override { m_current = m_map.end(); }
        void First() override { m_current = m_map.begin(); }
        void Next() override { ++m_current; }
        const char* GetValue() const override {
            if (m_names)
                return m_current->first.c_str();
            return m_current->second ? m_current->second->c_str() : nullptr;
        }

    private:
        const Map& m_map;
        bool m_names;
        Map::const_iterator m_current;
    };
    Map m_map;
};

} // namespace

TEST(NamedAttributes, SetGetRemoveAndNullValues) {
    CNamedAttributes attributes;
    attributes.SetAttribute("a", "x");
    EXPECT_STREQ(attributes.GetAttribute("a"), "x");
    // Setting null does not remove the entry: the count stays 1, although GetAttribute now answers
    // as for a missing name.
    attributes.SetAttribute("a", nullptr);
    EXPECT_EQ(attributes.GetAttribute("a"), nullptr);
    EXPECT_EQ(attributes.GetCount(), 1);
    EXPECT_TRUE(attributes.HasAttributeValue("a", nullptr));
    // A missing attribute matches an expected null but not an expected empty text.
    EXPECT_TRUE(attributes.HasAttributeValue("missing", nullptr));
    EXPECT_FALSE(attributes.HasAttributeValue("missing", ""));

    attributes.SetAttribute(nullptr, "x");
    attributes.SetAttribute("", "x");
    attributes.RemoveAttribute(nullptr);
    attributes.RemoveAttribute("absent");
    EXPECT_EQ(attributes.GetCount(), 1);
    EXPECT_EQ(attributes.GetAttribute(nullptr), nullptr);
    EXPECT_EQ(attributes.GetAttribute(""), nullptr);

    attributes.SetAttribute("b", "y");
    // The argument points into the bag's own storage, so the bag has to copy it before it gives up
    // the old value.
    attributes.SetAttribute("b", attributes.GetAttribute("b")); // its own value
    EXPECT_STREQ(attributes.GetAttribute("b"), "y");

    std::unique_ptr<IConstValueIterator<const char*>> names(attributes.CreateNamesIterator());
    names->First();
    const char* storedName = names->GetValue();
    // The name passed in belongs to the entry being removed and must not be read after that entry
    // is gone. Which of "a" and "b" comes first is left open; only the count, from 2 to 1, is
    // checked.
    attributes.RemoveAttribute(storedName); // the bag's own copy of the name
    EXPECT_EQ(attributes.GetCount(), 1);

    attributes.Clear();
    EXPECT_EQ(attributes.GetCount(), 0);
    // A fresh iterator is needed, as the earlier one stood on an entry that has since been
    // removed.
    names.reset(attributes.CreateNamesIterator());
    names->First();
    EXPECT_TRUE(names->IsEnd());
}

TEST(NamedAttributes, CopiesAreIndependent) {
    CNamedAttributes source = With({{"a", "1"}, {"b", "2"}, {"c", nullptr}});
    CNamedAttributes copy(source);
    EXPECT_EQ(Pairs(copy), Pairs(source));
    // One change and one removal in the copy; the source has to keep "1" and "2", which fails if
    // the two share storage.
    copy.SetAttribute("a", "changed");
    copy.RemoveAttribute("b");
    EXPECT_STREQ(source.GetAttribute("a"), "1");
    EXPECT_STREQ(source.GetAttribute("b"), "2");

    CNamedAttributes assigned = With({{"old", "x"}});
    // Assignment replaces the content instead of merging: "old" must be gone for the pairs to be
    // equal. CopyAttributes is the merging counterpart.
    assigned = source;
    EXPECT_EQ(Pairs(assigned), Pairs(source));
    const Tovik::Containers::IConstNamedAttributes& self = assigned;
    // If the target were emptied before the source is read, nothing would be left to copy here.
    assigned = self; // self-assignment keeps everything
    EXPECT_EQ(Pairs(assigned), Pairs(source));
}

TEST(NamedAttributes, IteratorsPairNamesWithValuesAcrossRehashing) {
    CNamedAttributes attributes;
    std::map<std::string, std::string> expected;
    // A hundred entries make the storage grow repeatedly while it is filled; names and values must
    // still pair up afterwards.
    for (int i = 0; i < 100; ++i) {
        const std::string name = "name" + std::to_string(i);
        const std::string value = "value" + std::to_string(i);
        attributes.SetAttribute(name.c_str(), value.c_str());
        expected[name] = value;
    }
    EXPECT_EQ(attributes.GetCount(), 100);
    EXPECT_EQ(Pairs(attributes), expected);

    std::unique_ptr<IConstValueIterator<const char*>> names(attributes.CreateNamesIterator());
    names->First();
    names->GoToEnd();
    EXPECT_TRUE(names->IsEnd());
    // At the end the bag's iterator answers null instead of reading past its last entry.
    EXPECT_EQ(names->GetValue(), nullptr);
}

TEST(NamedAttributes, TypedReaders) {
    const CNamedAttributes a = With({{"seven", "7"},
                                     {"true", "true"},
                                     {"false", "false"},
                                     {"one", "1"},
                                     {"word", "abc"},
                                     {"mixed", "12abc"},
                                     {"empty", ""},
                                     {"TRUE", "TRUE"},
                                     {"yes", "yes"},
                                     {"half", "1.5"},
                                     {"big", "99999999999"}});
    // The plain readers take a leading number and use the default only when there is none: "12abc"
    // gives 12, "abc" gives the default 3. The strict ones need the whole text to be a number, so
    // "12abc" gives the default. Both read the words "true" and "false" as 1 and 0, and a too
    // large integer is clamped to 2147483647.
    EXPECT_EQ(a.GetIntAttribute("seven", 3), 7);
    EXPECT_EQ(a.GetIntAttribute("true", 3), 1);
    EXPECT_EQ(a.GetIntAttribute("false", 3), 0);
    EXPECT_EQ(a.GetIntAttribute("word", 3), 3);
    EXPECT_EQ(a.GetIntAttribute("mixed", 3), 12);
    EXPECT_EQ(a.GetIntAttribute("missing", 3), 3);
    EXPECT_EQ(a.GetIntAttribute("big", 3), 2147483647);
    EXPECT_EQ(a.GetStrictIntAttribute("mixed", 3), 3);
    EXPECT_EQ(a.GetStrictIntAttribute("seven", 3), 7);
    EXPECT_EQ(a.GetStrictIntAttribute("empty", 4), 4);
    EXPECT_EQ(a.GetStrictIntAttribute("true", 4), 1);

    EXPECT_EQ(a.GetDoubleAttribute("half", 2.5), 1.5);
    EXPECT_EQ(a.GetDoubleAttribute("empty", 2.5), 2.5);
    EXPECT_EQ(a.GetDoubleAttribute("false", 2.5), 0.0);
    EXPECT_EQ(a.GetFloatAttribute("half", 0.f), 1.5f);
    EXPECT_EQ(a.GetStrictDoubleAttribute("mixed", 2.5), 2.5);
    EXPECT_EQ(a.GetStrictDoubleAttribute("empty", 2.5), 0.0);
    EXPECT_EQ(a.GetStrictDoubleAttribute("missing", 2.5), 2.5);

    // Only the exact texts count, so "TRUE" and "yes" are not true. A missing attribute is neither
    // true nor false, so one test is not the negation of the other.
    EXPECT_TRUE(a.IsAttributeTrue("true"));
    EXPECT_TRUE(a.IsAttributeTrue("one"));
    EXPECT_FALSE(a.IsAttributeTrue("TRUE"));
    EXPECT_FALSE(a.IsAttributeTrue("yes"));
    EXPECT_TRUE(a.IsAttributeFalse("false"));
    EXPECT_FALSE(a.IsAttributeFalse("missing"));
}

TEST(NamedAttributes, NumbersReadWithTheDotUnderACommaLocale) {
    Tovik::Testing::CCommaLocale comma;
    TOVIK_REQUIRE_COMMA_LOCALE(comma);
    ASSERT_TRUE(comma.ReadsComma());
    const CNamedAttributes a = With({{"v", "1.5"}, {"comma", "1,5"}});
    // A parser following the locale would stop at the dot and return 1 here.
    EXPECT_EQ(a.GetDoubleAttribute("v", 0), 1.5);
    EXPECT_EQ(a.GetStrictDoubleAttribute("v", 0), 1.5);
    // The comma ends the number after "1", and the strict reader rejects the rest, which leaves
    // the default 9.
    EXPECT_EQ(a.GetStrictDoubleAttribute("comma", 9), 9.0);
}

TEST(NamedAttributes, ColourNeedsAHash) {
    // Differs from each parsed colour below, so a fallback cannot be mistaken for a result.
    const CColor fallback(1, 2, 3);
    const CNamedAttributes a =
        With({{"orange", "#FF8000"}, {"plain", "FF8000"}, {"short", "#8g"}, {"bad", "#xyz"}});
    // Two hex digits per component: FF, 80 and 00 give 255, 128 and 0.
    EXPECT_EQ(a.GetColorAttribute("orange", fallback), CColor(255, 128, 0));
    EXPECT_EQ(a.GetColorAttribute("plain", fallback), fallback);
    // Once the hash is there, digits are read up to the first that is not hexadecimal and the
    // fallback is no longer used. "#8g" yields the number 8, which lands in the lowest component,
    // blue; "#xyz" has no digit at all and yields black.
    EXPECT_EQ(a.GetColorAttribute("short", fallback), CColor(0, 0, 8));
    EXPECT_EQ(a.GetColorAttribute("bad", fallback), CColor(0, 0, 0));
    EXPECT_EQ(a.GetColorAttribute("missing", fallback), fallback);
}

TEST(NamedAttributes, ExtractPrefixedAttributes) {
    const CNamedAttributes source =
        With({{"knob.size", "3"}, {"size", "4"}, {"knob.", "5"}, {"knob.none", nullptr}});
    CNamedAttributes target;
    // The prefix is cut off, so "knob.size" arrives as "size" with "3". The plain "size" lacks the
    // prefix and is passed over, "knob." would leave an empty name and is dropped, and the null
    // value of "knob.none" is carried along.
    source.ExtractPrefixedAttributes(target, "knob.");
    EXPECT_EQ(Pairs(target),
              (std::map<std::string, std::string>{{"size", "3"}, {"none", "(null)"}}));

    CNamedAttributes all;
    // A null prefix selects everything and leaves the names as they are.
    source.ExtractPrefixedAttributes(all, nullptr);
    EXPECT_EQ(Pairs(all), Pairs(source));

    CNamedAttributes self = source; // the target may be the bag itself
    // The extracted "size" overwrites the bag's own "size", which held "4", so the bag is changed
    // while it is also the source being read.
    self.ExtractPrefixedAttributes(self, "knob.");
    EXPECT_STREQ(self.GetAttribute("size"), "3");
}

TEST(NamedAttributes, ExpandVariables) {
    const CNamedAttributes variables = With({{"A", "x"}, {"B", "y"}});
    struct Case {
        const char* text;
        const char* expected;
        bool replaced;
    };
    // One mark can serve two names: in "$A$B$" the middle '$' closes A and opens B, so both are
    // replaced and the result is "xy". A name without a closing mark, as in "$A", stays as it is.
    const Case cases[] = {
        {"a$A$b$B$c", "axbyc", true}, {"$A$B$", "xy", true},
        {"$C$", "$C$", false},        {"$A", "$A", false},
        {"$C$A$", "$Cx", true}, // the closing '$' of C opens A
        {"$$", "$$", false},          {"no variables", "no variables", false},
    };
    for (const Case& c : cases) {
        CCharString text(c.text);
        // The return value tells whether anything was replaced; where it is false the text must
        // come back unchanged.
        EXPECT_EQ(variables.ExpandVariables(text, '$'), c.replaced) << c.text;
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

TEST(NamedAttributes, ExpandVariablesInAttributes) {
    const CNamedAttributes variables = With({{"W", "120"}});
    CNamedAttributes element = With({{"width", "$W$"}, {"id", "knob"}, {"none", nullptr}});
    // The bag called holds the variables, the argument is the one rewritten. Only values are
    // expanded, and a null value is passed over and stays null.
    EXPECT_TRUE(variables.ExpandVariablesInAttributes(element, '$'));
    EXPECT_EQ(Pairs(element), (std::map<std::string, std::string>{
                                  {"width", "120"}, {"id", "knob"}, {"none", "(null)"}}));
    // After the first pass "width" is "120" and no marks are left, so a second pass reports no
    // change.
    EXPECT_FALSE(variables.ExpandVariablesInAttributes(element, '$'));
}

TEST(NamedAttributes, NullValueCountsAsAbsentForEveryReader) {
    const CColor fallback(1, 2, 3);
    const CNamedAttributes a = With({{"v", nullptr}, {"t", "true"}, {"f", "false"}});
    // Each reader must return its default, as for a missing name, without trying to parse the null
    // pointer.
    EXPECT_EQ(a.GetIntAttribute("v", 3), 3);
    EXPECT_EQ(a.GetStrictIntAttribute("v", 3), 3);
    EXPECT_EQ(a.GetDoubleAttribute("v", 2.5), 2.5);
    EXPECT_EQ(a.GetStrictDoubleAttribute("v", 2.5), 2.5);
    EXPECT_EQ(a.GetColorAttribute("v", fallback), fallback);
    EXPECT_FALSE(a.IsAttributeTrue("v"));
    EXPECT_FALSE(a.IsAttributeFalse("v"));
    EXPECT_FALSE(a.HasAttributeValue("v", ""));

    // The words stand for numbers in the strict readers too.
    EXPECT_EQ(a.GetStrictDoubleAttribute("t", 2.5), 1.0);
    EXPECT_EQ(a.GetStrictDoubleAttribute("f", 2.5), 0.0);
    EXPECT_EQ(a.GetStrictIntAttribute("f", 4), 0);
    EXPECT_EQ(a.GetFloatAttribute("t", 0.f), 1.f);
}

TEST(NamedAttributes, ExpandVariablesDistinguishesEmptyFromNullValues) {
    const CNamedAttributes variables = With({{"E", ""}, {"N", nullptr}, {"A", "x"}});
    struct Case {
        const char* text;
        const char* expected;
        bool replaced;
    };
    // A name whose value is null is treated like an unknown one: in "$N$A$" the text "$N" stays
    // and its closing mark opens A, giving "$Nx".
    const Case cases[] = {
        {"a$E$b", "ab", true},     // an empty value still replaces
        {"a$N$b", "a$N$b", false}, // a null value is no variable
        {"$N$A$", "$Nx", true},
        {"$A$$A$", "xx", true}, // an empty name between two candidates is skipped
    };
    for (const Case& c : cases) {
        CCharString text(c.text);
        EXPECT_EQ(variables.ExpandVariables(text, '$'), c.replaced) << c.text;
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

TEST(NamedAttributes, CopyAttributesMergesAndOverwrites) {
    CNamedAttributes target = With({{"keep", "1"}, {"both", "old"}});
    // Names present on both sides take the incoming value, others stay, and a null value is added
    // as an entry too.
    target.CopyAttributes(With({{"both", "new"}, {"added", nullptr}}));
    EXPECT_EQ(Pairs(target), (std::map<std::string, std::string>{
                                 {"keep", "1"}, {"both", "new"}, {"added", "(null)"}}));
}

TEST(NamedAttributes, HelpersAndCopiesWorkOnAnyImplementation) {
    CMapAttributes other;
    other.SetAttribute("knob.size", "3");
    other.SetAttribute("w", "$W$");
    other.SetAttribute("none", nullptr);

    // The source is not a CNamedAttributes, so its content can be reached only through the
    // interface. The entry with the null value has to survive the copy.
    const CNamedAttributes copy(other);
    EXPECT_EQ(Pairs(copy), (std::map<std::string, std::string>{
                               {"knob.size", "3"}, {"w", "$W$"}, {"none", "(null)"}}));

    CMapAttributes extracted;
    // Here the other implementation is the target and receives the entries through its own
    // SetAttribute; "w" lacks the prefix and is left out.
    copy.ExtractPrefixedAttributes(extracted, "knob.");
    EXPECT_STREQ(extracted.GetAttribute("size"), "3");
    EXPECT_EQ(extracted.GetAttribute("w"), nullptr);

    // The values are rewritten in the foreign implementation itself, so the helper both reads it
    // and writes back to it. The temporary bag of variables lives until the end of this statement.
    EXPECT_TRUE(With({{"W", "120"}}).ExpandVariablesInAttributes(other, '$'));
    EXPECT_STREQ(other.GetAttribute("w"), "120");
    // CMapAttributes defines no typed readers: this one is inherited from the interface and gets
    // its text through the overridden GetAttribute.
    EXPECT_EQ(other.GetIntAttribute("w", 0), 120);

    CNamedAttributes assigned = With({{"old", "x"}});
    assigned = other;
    // The three are "knob.size", "w" and "none", whose null value still counts; "old" was replaced
    // by the assignment.
    EXPECT_EQ(assigned.GetCount(), 3);
    EXPECT_EQ(assigned.GetAttribute("old"), nullptr);
}
