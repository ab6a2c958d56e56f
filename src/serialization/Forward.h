/*
 * Names the serialization classes and two attribute interfaces without defining them, which is
 * enough for pointers and references such as the parameters in DataStream.h. Calling a method on
 * one or deriving from it needs its full definition. Each name must stay in its real namespace, or
 * it declares an unrelated class.
 */
#pragma once

// Declarations of the serialization subsystem for headers that only pass its types around.

namespace Tovik::Containers {
class IConstNamedAttributes;
class INamedAttributes;
} // namespace Tovik::Containers

namespace Tovik::Serialization {

class ISerialize;
class IDeSerialize;
class ISerializable;
class ITypeSerializable;
class IReadDataStream;
class IWriteDataStream;
class IReadWriteDataStream;
class IReadDataHolder;
class IWriteDataHolder;
class IReadWriteDataHolder;
class IValueSerialize;
class IValueDeSerialize;
class IValueSerializable;

class CDataBuffer;
class CMemDataObject;
class CMemDataObjectWriter;
class CIncrementalDataBuffer;
class CIncrementalMemDataObject;
class CTypeSerializer;
class CTypeDeSerializerTester;
class CNamedAttributesSerializer;
class CNamedAttributesDeSerializer;
class CReadDataStreamAttribute;
class CWriteDataStreamAttribute;
class CEmptyDataObject;
class IHistoryManager;
class CIncrementalHistoryManager;

} // namespace Tovik::Serialization
