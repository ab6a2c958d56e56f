/*
 * Forwards both directions to temporary attribute set serializers, and fails without touching the
 * stream when there is no set.
 */
#include "serialization/SerializableNamedAttributes.h"

#include "core/text/NamedAttributes.h"
#include "serialization/NamedAttributesSerializer.h"

namespace Tovik::Serialization {

CSerializableNamedAttributes::CSerializableNamedAttributes(Containers::INamedAttributes* attributes)
    : m_attributes(attributes) {}

bool CSerializableNamedAttributes::Serialize(IWriteDataStream& stream) const {
    // The null test comes first because the serializer takes a reference; && skips the
    // dereference.
    return m_attributes && CNamedAttributesSerializer(*m_attributes).Serialize(stream);
}

bool CSerializableNamedAttributes::DeSerialize(const IReadDataStream& stream) {
    if (!m_attributes)
        return false;
    CNamedAttributesDeSerializer reader(*m_attributes);
    return reader.DeSerialize(stream);
}

} // namespace Tovik::Serialization
