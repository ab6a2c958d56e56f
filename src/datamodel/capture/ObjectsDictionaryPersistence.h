#pragma once

#include "serialization/Forward.h"

namespace Tovik::Runtime {
class IConstDynamicObjectsDictionary;
} // namespace Tovik::Runtime

namespace Tovik::DataModel {

class IDataModelPersistencyPolicy;

// Writing and reading every object of a dictionary together with its metadata, entry by entry,
// as documents store a model: the document layer's writer and reader. Groups save their members
// through these. The document layer installs its pair when the library loads; until then
// nothing can be written or read and both calls answer false.
//
// The installed functions are called on the caller's thread; installing is meant for load time
// (it is not synchronised with calls).
using ObjectsDictionaryWriter = bool (*)(Serialization::IWriteDataStream& stream,
                                         const Runtime::IConstDynamicObjectsDictionary& objects,
                                         const IDataModelPersistencyPolicy* policy);
using ObjectsDictionaryReader = bool (*)(const Serialization::IReadDataStream& stream,
                                         Runtime::IConstDynamicObjectsDictionary& objects,
                                         const IDataModelPersistencyPolicy* policy);

void SetObjectsDictionaryPersistence(ObjectsDictionaryWriter writer,
                                     ObjectsDictionaryReader reader);

// The installed writer's (reader's) answer; false when none is installed. A null policy lets
// everything through.
bool WriteObjectsDictionary(Serialization::IWriteDataStream& stream,
                            const Runtime::IConstDynamicObjectsDictionary& objects,
                            const IDataModelPersistencyPolicy* policy);
bool ReadObjectsDictionary(const Serialization::IReadDataStream& stream,
                           Runtime::IConstDynamicObjectsDictionary& objects,
                           const IDataModelPersistencyPolicy* policy);

} // namespace Tovik::DataModel
