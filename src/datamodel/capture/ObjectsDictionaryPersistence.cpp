/*
 * Keeps two process-wide function pointers and forwards dictionary writes and reads to them.
 */
#include "datamodel/capture/ObjectsDictionaryPersistence.h"

namespace Tovik::DataModel {

namespace {

// Null is a constant initialiser, in place before any dynamic initialisation, so a pair installed
// by another unit's static constructor is not overwritten.
ObjectsDictionaryWriter g_writer = nullptr;
ObjectsDictionaryReader g_reader = nullptr;

} // namespace

// Replaces both pointers; a null in either place makes just that direction answer false.
void SetObjectsDictionaryPersistence(ObjectsDictionaryWriter writer,
                                     ObjectsDictionaryReader reader) {
    g_writer = writer;
    g_reader = reader;
}

bool WriteObjectsDictionary(Serialization::IWriteDataStream& stream,
                            const Runtime::IConstDynamicObjectsDictionary& objects,
                            const IDataModelPersistencyPolicy* policy) {
    return g_writer && g_writer(stream, objects, policy);
}

bool ReadObjectsDictionary(const Serialization::IReadDataStream& stream,
                           Runtime::IConstDynamicObjectsDictionary& objects,
                           const IDataModelPersistencyPolicy* policy) {
    return g_reader && g_reader(stream, objects, policy);
}

} // namespace Tovik::DataModel
