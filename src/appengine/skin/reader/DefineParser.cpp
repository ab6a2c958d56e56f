/*
 * Keeps element definitions by tag and answers which tag a defined element stands for, filling in
 * default attributes on the way. DoDefine, CopyDefinitions and DeSerialize each put a candidate
 * through CheckDefinition before storing it, which is what lets every walk along base types end.
 * ResolveDefinedElement follows one link per call, so a caller repeats it until it returns null. A
 * caller that may change definitions between two links must copy the returned tag first, because
 * it points into the stored definition.
 */
#include "appengine/skin/reader/DefineParser.h"
#include "appengine/skin/reader/ReaderLimits.h"

#include "core/CharString.h"
#include "core/log/MessageLog.h"
#include "core/text/NamedAttributes.h"
#include "serialization/ContainerSerializer.h"
#include "serialization/DataStream.h"
#include "serialization/SerializableNamedAttributes.h"

#include <cstring>
#include <string>

namespace Tovik::AppEngine {

namespace {

constexpr char kBaseType[] = "base_type";
// Serialize writes this entry and DeSerialize requires it, so another spelling makes the records
// already stored unreadable.
constexpr char kCountEntry[] = "itemsCount";
constexpr char kCycleError[] =
    ": base_type leads back to the defined element name through other definitions.";

constexpr char kChainError[] =
    ": base_type leads through more than 256 definitions (the limit of a chain).";
static_assert(ReaderLimits::kMaxDefinedChain == 256, "the message names the limit");

using CNamedAttributesPointer =
    Serialization::TSerializableNamedPointer<Serialization::CSerializableNamedAttributes>;

} // namespace

CDefineParser::CDefineParser(Core::IMessageLog* log)
    : m_log(log) {}

CDefineParser::~CDefineParser() {
    Clear();
}

// Without a log the message is dropped and the definition is still refused or replaced. Type 0
// goes with refusals, type 1 with a replaced definition.
void CDefineParser::Report(int type, const char* tag, const char* text) const {
    if (!m_log)
        return;
    Core::CCharString message(tag);
    message.Append(text);
    m_log->LogMessage(type, message, 0);
}

// A definition's attributes, with the list that resolving an element walks: read once here, as
// the attributes never change once stored.
struct CDefineParser::CDefinition {
    explicit CDefinition(std::unique_ptr<Containers::CNamedAttributes> stored)
        : attributes(std::move(stored))
        , baseType(attributes->GetAttribute(kBaseType)) {
        const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
            attributes->CreateNamesIterator());
        const std::unique_ptr<Containers::IConstValueIterator<const char*>> values(
            attributes->CreateValuesIterator());
        for (names->First(), values->First(); !names->IsEnd() && !values->IsEnd();
             names->Next(), values->Next())
            defaults.push_back({names->GetValue(), values->GetValue()});
    }

    // Sets on target every attribute whose name target has no value for.
    void FillMissing(Containers::INamedAttributes& target) const {
        // The list holds base_type too, and the nearest definition wins. Take A (base_type B,
        // color red) and B (base_type C, color blue, width 5): a bare A element gets base_type B
        // and color red from A, then only width 5 from B.
        for (const auto& [name, value] : defaults)
            if (!target.GetAttribute(name))
                target.SetAttribute(name, value);
    }

    // Must stay declared before baseType, whose initialiser reads through it: members are
    // initialised in declaration order.
    const std::unique_ptr<Containers::CNamedAttributes> attributes;
    const char* baseType; // in attributes
    // Names and values (null or not) point into attributes, in its order.
    std::vector<std::pair<const char*, const char*>> defaults;
};

// Walks from the proposed base type along the stored definitions, looking for tag. With B as C and
// C as D stored, defining D as B visits B, then C, whose base type is D again: kCycle.
CDefineParser::Check CDefineParser::CheckDefinition(const char* tag, const char* baseType) const {
    if (!baseType)
        return Check::kNoBaseType;
    if (!*baseType)
        return Check::kEmptyBaseType;
    if (std::strcmp(baseType, tag) == 0)
        return Check::kSelf;
    // The stored definitions never form a cycle, so this walk ends; the chain's bound keeps it
    // short, so that defining a long chain link by link stays linear.
    const char* next = baseType;
    // Counts the new definition too: A as B with B undefined is one link, 256 links pass and the
    // 257th is refused. Only links below the new tag are seen; a chain that grows at its far end
    // is counted when CSkinParser resolves it.
    int links = 1;
    for (auto found = m_definitions.find(std::string_view(next)); found != m_definitions.end();
         found = m_definitions.find(std::string_view(next))) {
        // Needs no null test: only definitions that passed this check are stored, and they have a
        // non-empty base type.
        next = found->second->baseType;
        if (std::strcmp(next, tag) == 0)
            return Check::kCycle;
        if (++links > ReaderLimits::kMaxDefinedChain)
            return Check::kTooLong;
    }
    return Check::kValid;
}

void CDefineParser::Define(const char* tag, const Containers::IConstNamedAttributes& attributes) {
    if (!tag)
        return;
    // The old definition goes before the new one is checked. tag is read again afterwards, so it
    // must not point into the definition being replaced.
    if (!m_definitions.erase(tag)) {
        DoDefine(tag, attributes);
        return;
    }
    DoDefine(tag, attributes);
    Report(1, tag,
           ": this element has already been defined. The new definition overrides the previous "
           "one.");
}

void CDefineParser::DoDefine(const char* tag, const Containers::IConstNamedAttributes& attributes) {
    if (!tag)
        return;
    switch (CheckDefinition(tag, attributes.GetAttribute(kBaseType))) {
    case Check::kNoBaseType:
        Report(0, tag, ": invalid definition, the mandatory 'base_type' attribute is not defined");
        return;
    case Check::kSelf:
        Report(0, tag, ": base_type cannot be the same as the defined element name.");
        return;
    case Check::kCycle:
        Report(0, tag, kCycleError);
        return;
    case Check::kTooLong:
        Report(0, tag, kChainError);
        return;
    // Nothing is stored and, unlike the other refusals, nothing is logged.
    case Check::kEmptyBaseType:
        return;
    case Check::kValid:
        // The attributes are copied because those of an element are valid only during its call.
        m_definitions[tag] = std::make_unique<CDefinition>(
            std::make_unique<Containers::CNamedAttributes>(attributes));
        return;
    }
}

bool CDefineParser::Undefine(const char* tag) {
    return tag && m_definitions.erase(tag) > 0;
}

void CDefineParser::Clear() {
    m_definitions.clear();
}

const char* CDefineParser::GetBaseType(const char* tag) const {
    if (!tag)
        return nullptr;
    const auto found = m_definitions.find(std::string_view(tag));
    return found == m_definitions.end() ? nullptr : found->second->baseType;
}

const char*
CDefineParser::ResolveDefinedElement(const char* tag,
                                     Containers::INamedAttributes& elementAttributes) const {
    if (!tag)
        return nullptr;
    const auto found = m_definitions.find(std::string_view(tag));
    if (found == m_definitions.end())
        return nullptr;
    found->second->FillMissing(elementAttributes);
    return found->second->baseType;
}

void CDefineParser::CopyDefinitions(const CDefineParser& source) {
    if (&source == this)
        return;
    for (const auto& [tag, attributes] : source.m_definitions) {
        if (m_definitions.count(tag))
            continue;
        // Definitions that agree with the source's might still close a cycle with ours.
        if (const Check check = CheckDefinition(tag.c_str(), attributes->baseType);
            check != Check::kValid) {
            // Only these two results can occur, as the source has already refused the other kinds.
            // Example: with A as B here, the source's B as A is refused. When several source
            // definitions close a cycle together, the map's unspecified order decides which one is
            // left out.
            Report(0, tag.c_str(), check == Check::kTooLong ? kChainError : kCycleError);
            continue;
        }
        m_definitions[tag] = std::make_unique<CDefinition>(
            std::make_unique<Containers::CNamedAttributes>(*attributes->attributes));
    }
}

bool CDefineParser::Serialize(Serialization::IWriteDataStream& stream) const {
    // A count that cannot be written does not stop the items; it only makes the final result
    // false. A failed item ends the writing at once.
    const bool countWritten = stream.WriteInt(kCountEntry, static_cast<int>(m_definitions.size()));
    int index = 0;
    for (const auto& [tag, attributes] : m_definitions) {
        Serialization::CSerializableNamedAttributes value(attributes->attributes.get());
        const CNamedAttributesPointer item(tag.c_str(), &value);
        if (!stream.WriteObject(Serialization::Detail::MakeItemName("item", index++).c_str(), item))
            return false;
    }
    return countWritten;
}

bool CDefineParser::DeSerialize(const Serialization::IReadDataStream& stream) {
    int count = 0;
    if (!stream.ReadInt(kCountEntry, count) || count < 0)
        return false;
    // Each pass needs an item that is present, so an announced count larger than the record
    // ends at the first missing item.
    for (int i = 0; i < count; ++i) {
        // The two wrappers below borrow this set while the stream fills it, so it is moved into
        // the map only after the last read through them.
        auto attributes = std::make_unique<Containers::CNamedAttributes>();
        Serialization::CSerializableNamedAttributes value(attributes.get());
        CNamedAttributesPointer item(nullptr, &value);
        if (!stream.ReadObject(Serialization::Detail::MakeItemName("item", i).c_str(), item))
            return false;
        const char* tag = item.GetName();
        if (!*tag)
            return false;
        // Comes before the validity check, so an item for a tag already present cannot fail the
        // read. Within one record the first item of a tag wins.
        if (m_definitions.count(tag))
            continue;
        // Checking item by item works in whatever order the record was written: part of a set
        // without cycles has none either.
        if (CheckDefinition(tag, attributes->GetAttribute(kBaseType)) != Check::kValid)
            return false;
        m_definitions[tag] = std::make_unique<CDefinition>(std::move(attributes));
    }
    return true;
}

} // namespace Tovik::AppEngine
