/*
 * Damages a text one random step at a time and limits how long a loop of such steps runs. A
 * mutation draws a kind first: the structural ones parse the text, change the element tree and
 * print it again, and fall back to a byte-level change when the tree offers nothing to work on.
 * Every draw advances the one generator in the mutator, so a result depends on the calls made
 * before it. The budget is separate state that the caller's loop asks before each case.
 */
#include "support/Mutation.h"

#include <tinyxml2.h>

#include <vector>

namespace Tovik::Testing {

namespace {

// Appends in document order, an element before its descendants; a null start adds nothing.
void CollectElements(tinyxml2::XMLElement* element, std::vector<tinyxml2::XMLElement*>& out) {
    for (; element; element = element->NextSiblingElement()) {
        out.push_back(element);
        CollectElements(element->FirstChildElement(), out);
    }
}

// A node counts as containing itself, which the choice of move targets relies on.
bool Contains(const tinyxml2::XMLNode* ancestor, const tinyxml2::XMLNode* node) {
    for (; node; node = node->Parent())
        if (node == ancestor)
            return true;
    return false;
}

} // namespace

CMutator::CMutator(std::uint32_t seed)
    : m_random(seed) {}

int CMutator::Pick(int count) {
    // Returns without drawing, so the generator's state stays as it was.
    if (count <= 1)
        return 0;
    return std::uniform_int_distribution<int>(0, count - 1)(m_random);
}

std::string CMutator::Mutate(const std::string& text) {
    return Mutate(text, static_cast<Kind>(Pick(kKindCount)));
}

std::string CMutator::MutateRepeatedly(const std::string& text, int count) {
    std::string result = text;
    // Runs 1 to count rounds (count 3 gives 1, 2 or 3); a count of zero or less still gives one.
    for (int i = 0, n = 1 + Pick(count); i < n; ++i)
        result = Mutate(result);
    return result;
}

std::string CMutator::Mutate(const std::string& text, Kind kind) {
    std::string result;
    if (kind >= Kind::kDropElement && MutateXml(text, kind, result))
        return result;
    // Relies on the four byte kinds coming first in Kind, numbered 0 to 3.
    return MutateBytes(text, kind >= Kind::kDropElement ? static_cast<Kind>(Pick(4)) : kind);
}

std::string CMutator::MutateBytes(std::string text, Kind kind) {
    const int size = static_cast<int>(text.size());
    switch (kind) {
    case Kind::kFlipByte:
        if (size > 0)
            text[Pick(size)] ^= static_cast<char>(1 << Pick(8));
        break;
    case Kind::kInsertByte:
        // One position more than there are bytes, so the new byte can also go at the end, or into
        // an empty text.
        text.insert(text.begin() + Pick(size + 1), static_cast<char>(Pick(256)));
        break;
    case Kind::kDeleteBytes:
        // The erase stops at the end of the text: from position 8 of 10, a run of 4 removes 2
        // bytes.
        if (size > 0)
            text.erase(Pick(size), 1 + Pick(4));
        break;
    default:
        // The new length is below the old one, so a text that isn't empty loses at least its last
        // byte.
        text.resize(Pick(size));
        break;
    }
    return text;
}

bool CMutator::MutateXml(const std::string& text, Kind kind, std::string& result) {
    tinyxml2::XMLDocument document;
    if (document.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS ||
        !document.RootElement())
        return false;
    // The root stays: a document needs one. Its descendants are what records are made of.
    std::vector<tinyxml2::XMLElement*> elements;
    CollectElements(document.RootElement()->FirstChildElement(), elements);
    // The root can receive moved elements and take part in entry changes, though it is never
    // dropped, duplicated or moved itself.
    std::vector<tinyxml2::XMLElement*> all{document.RootElement()};
    all.insert(all.end(), elements.begin(), elements.end());
    switch (kind) {
    case Kind::kDropElement:
    case Kind::kDuplicateElement:
    case Kind::kMoveElement: {
        if (elements.empty())
            return false;
        tinyxml2::XMLElement* element = elements[Pick(static_cast<int>(elements.size()))];
        tinyxml2::XMLNode* parent = element->Parent();
        if (kind == Kind::kDropElement) {
            parent->DeleteChild(element);
        } else if (kind == Kind::kDuplicateElement) {
            parent->InsertAfterChild(element, element->DeepClone(&document));
        } else {
            std::vector<tinyxml2::XMLElement*> targets;
            // Moving an element into itself or its own subtree would make a cycle, and its present
            // parent would only reorder it. In <r><a><b/></a></r>, a has no target left.
            for (tinyxml2::XMLElement* candidate : all)
                if (!Contains(element, candidate) && candidate != parent)
                    targets.push_back(candidate);
            if (targets.empty())
                return false;
            targets[Pick(static_cast<int>(targets.size()))]->InsertEndChild(element);
        }
        break;
    }
    default: {
        std::vector<const tinyxml2::XMLAttribute*> entries;
        std::vector<tinyxml2::XMLElement*> owners;
        for (tinyxml2::XMLElement* element : all)
            for (auto* entry = element->FirstAttribute(); entry; entry = entry->Next()) {
                entries.push_back(entry);
                owners.push_back(element);
            }
        if (entries.empty())
            return false;
        const int index = Pick(static_cast<int>(entries.size()));
        // Copied because deleting the attribute frees the strings it points to.
        const std::string name = entries[index]->Name();
        const std::string value = entries[index]->Value();
        tinyxml2::XMLElement* target = all[Pick(static_cast<int>(all.size()))];
        if (kind != Kind::kDuplicateEntry)
            owners[index]->DeleteAttribute(name.c_str());
        // An attribute of the same name on the target is overwritten, since SetAttribute keeps
        // names unique.
        if (kind != Kind::kDropEntry)
            target->SetAttribute(name.c_str(), value.c_str());
        break;
    }
    }
    tinyxml2::XMLPrinter printer(nullptr, true);
    document.Print(&printer);
    result = printer.CStr();
    return true;
}

CFuzzBudget::CFuzzBudget(int maxCases, std::chrono::milliseconds maxTime)
    : m_maxCases(maxCases)
    , m_end(std::chrono::steady_clock::now() + maxTime) {}

bool CFuzzBudget::Next() {
    // Tested before the minimum, so a maxCases below kMinCases still holds.
    if (m_count >= m_maxCases)
        return false;
    // The first few cases run whatever the clock says: a harness that checks what its cases found
    // must have some on a machine slow enough to spend the whole time on one.
    if (m_count >= kMinCases && std::chrono::steady_clock::now() >= m_end)
        return false;
    ++m_count;
    return true;
}

} // namespace Tovik::Testing
