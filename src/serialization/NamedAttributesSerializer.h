#pragma once

#include "serialization/Serialize.h"

namespace Tovik::Serialization {

// A set of named attributes is stored as one object entry "namedValues": a container with the
// item name "item" of named values with text values ("itemCount", "item0" = {"name", "value"},
// ...), sorted by name in ascending byte order. A null value is stored as an empty text.
//
// Both classes borrow their attribute set for their own lifetime. One thread at a time.

class CNamedAttributesSerializer : public virtual ISerialize {
public:
    explicit CNamedAttributesSerializer(const Containers::IConstNamedAttributes& attributes);

    bool Serialize(IWriteDataStream& stream) const override;

private:
    const Containers::IConstNamedAttributes& m_attributes;
};

// Replaces the set's pairs with the stored ones. On an incremental stream the stored items
// update the current pairs position by position (in name order) and missing entries keep them.
// A failed read from a complete stream leaves the set empty.
class CNamedAttributesDeSerializer : public virtual IDeSerialize {
public:
    explicit CNamedAttributesDeSerializer(Containers::INamedAttributes& attributes);

    bool DeSerialize(const IReadDataStream& stream) override;

private:
    Containers::INamedAttributes& m_attributes;
};

} // namespace Tovik::Serialization
