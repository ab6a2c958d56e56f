/*
 * Saves an attribute set as a name-sorted list of text pairs and rebuilds the set from such a
 * list. Both directions work on a temporary list rather than on the set itself. Reading finishes
 * with the stream before it clears and refills the set.
 */
#include "serialization/NamedAttributesSerializer.h"

#include "core/text/NamedAttributes.h"
#include "serialization/ContainerSerializer.h"
#include "serialization/NamedValue.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>

namespace Tovik::Serialization {

namespace {

using CNamedText = TSerializableNamedValue<char*>;
using CNamedTexts = std::list<CNamedText>;

constexpr char kEntryName[] = "namedValues";
constexpr char kItemName[] = "item";

// The set's pairs, sorted by name in ascending byte order.
CNamedTexts CollectSorted(const Containers::IConstNamedAttributes& attributes) {
    CNamedTexts pairs;
    // Pairing relies on both iterators visiting the attributes in the same order.
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        attributes.CreateNamesIterator());
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> values(
        attributes.CreateValuesIterator());
    if (!names || !values)
        return pairs;
    for (names->First(), values->First(); !names->IsEnd() && !values->IsEnd();
         names->Next(), values->Next())
        pairs.emplace_back(names->GetValue(), values->GetValue());
    // Items are stored by position, so a set that iterates as "b", "a" is written with item0 =
    // "a".
    pairs.sort([](const CNamedText& a, const CNamedText& b) {
        return std::strcmp(a.GetName(), b.GetName()) < 0;
    });
    return pairs;
}

} // namespace

CNamedAttributesSerializer::CNamedAttributesSerializer(
    const Containers::IConstNamedAttributes& attributes)
    : m_attributes(attributes) {}

bool CNamedAttributesSerializer::Serialize(IWriteDataStream& stream) const {
    const CNamedTexts pairs = CollectSorted(m_attributes);
    return stream.WriteObject(kEntryName, TStdContainerSerializer<CNamedTexts>(pairs, kItemName));
}

CNamedAttributesDeSerializer::CNamedAttributesDeSerializer(Containers::INamedAttributes& attributes)
    : m_attributes(attributes) {}

bool CNamedAttributesDeSerializer::DeSerialize(const IReadDataStream& stream) {
    const bool incremental = stream.IsIncremental();
    CNamedTexts pairs;
    // Starts from the same sorted order as writing, so a stored item1 updates the second name in
    // that order.
    if (incremental)
        pairs = CollectSorted(m_attributes);
    TStdContainerDeSerializer<CNamedText, CNamedTexts> reader(pairs, kItemName);
    const bool read = stream.ReadObject(kEntryName, reader);
    // The list holds its own copies, so clearing the set does not affect pairs collected from it.
    m_attributes.Clear();
    if (read || incremental)
        for (const CNamedText& pair : pairs)
            m_attributes.SetAttribute(pair.GetName(), pair.GetValue());
    return read || incremental;
}

} // namespace Tovik::Serialization
