#include "datamodel/capture/MetadataItems.h"

#include "core/runtime/NamedObjectsFactory.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/ObjectInfo.h"

namespace Tovik::DataModel {

namespace {

// Creates the item as interface I, lets read see it, and gives it back to the factory.
template <class I, class Read>
bool ReadItem(const Runtime::INamedObjectsFactory* metadata, const char* name, Read read) {
    if (!metadata || !name)
        return false;
    // Descriptions hand out their factory as const; creating an item makes a new proxy and
    // leaves the set itself unchanged.
    auto* factory = const_cast<Runtime::INamedObjectsFactory*>(metadata);
    const char* guid = Runtime::TTypeInfoTraits<I>::GUID;
    auto* item = static_cast<I*>(factory->CreateObject(name, guid));
    if (!item)
        return false;
    read(*item);
    if (!factory->DestroyObject(item, guid))
        delete item; // a factory that does not take its items back leaves them to the caller
    return true;
}

} // namespace

bool ReadMetadataNumber(const Runtime::INamedObjectsFactory* metadata, const char* name,
                        double& value) {
    return ReadItem<IConstCaptureParam>(metadata, name,
                                        [&](IConstCaptureParam& item) { value = item.GetValue(); });
}

bool ReadMetadataText(const Runtime::INamedObjectsFactory* metadata, const char* name,
                      Core::CCharString& text) {
    return ReadItem<IConstCaptureString>(metadata, name, [&](IConstCaptureString& item) {
        const char* value = item.GetValue();
        text = value ? value : "";
    });
}

} // namespace Tovik::DataModel

namespace Tovik::Serialization {

bool MetadataIsReference(const DataModel::IConstObjectInfo& info) {
    double value = 0.0;
    return DataModel::ReadMetadataNumber(info.GetObjectsFactory(), "is_reference", value) &&
           value > 0.0;
}

} // namespace Tovik::Serialization
