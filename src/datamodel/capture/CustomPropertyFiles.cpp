/*
 * Moves custom property values between files, streams and the capture object. Loading picks a
 * handler by file extension, lets it build a value, has the optional initialiser prepare it, sets
 * it on the property and then binds the delay-load handler to what the property holds. Saving
 * takes the same route to a saver and passes it the current value.
 */
#include "datamodel/capture/CustomPropertyFiles.h"

#include "core/CharString.h"
#include "core/files/Path.h"
#include "core/runtime/DynamicPropertyValueLoader.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "datamodel/capture/CaptureCustomProperty.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "math/functions/DynamicPropertyValue.h"

#include <memory>

using Tovik::DataModel::ICaptureCustomProperty;
using Tovik::DataModel::IConstCaptureCustomProperty;
using Tovik::DataModel::Objects::IConstCustomPropertyInfo;
using Tovik::DataModel::Objects::ICustomPropertyInit;
using Tovik::DataModel::Objects::IDynamicPropertyValue;
using Tovik::DataModel::Objects::IDynamicPropertyValueLoader;
using Tovik::DataModel::Objects::IDynamicPropertyValueSaver;

using Tovik::DataModel::TCustomPropertyFileHandler;

// Cuts the path down to its file name first, so "loops.v2/take" gives "" and not ".v2/take".
Tovik::Core::CCharString Tovik::DataModel::CustomPropertyFileExtension(const char* path) {
    Core::CCharString name;
    name.Attach(System::CPath(path).GetFileName());
    Core::CCharString extension;
    extension.Attach(System::CPath(name).GetExtension());
    return extension;
}

CCustomPropertyDeSerializer::CCustomPropertyDeSerializer(ICaptureCustomProperty* object,
                                                         ICustomPropertyInit* init,
                                                         Tovik::System::IThreadInvoker* invoker)
    : ModelTypedValueDeSerializer(object, init, init)
    , m_handler(object, invoker) {}

// Rebinds the handler after each read, so that a value still loading is replaced by its finished
// form later.
void CCustomPropertyDeSerializer::OnValueRead(const Value& kept) {
    m_handler.SetValue(&kept);
}

CCustomPropertyFileLoader::CCustomPropertyFileLoader(ICaptureCustomProperty* object,
                                                     ICustomPropertyInit* init,
                                                     Tovik::System::IThreadInvoker* invoker)
    : m_object(object)
    , m_init(init)
    , m_handler(object, invoker) {}

CCustomPropertyFileLoader::~CCustomPropertyFileLoader() {
    delete m_init;
}

bool CCustomPropertyFileLoader::LoadFile(const char* path) {
    const IConstCustomPropertyInfo& info = m_object->GetInfo();
    TCustomPropertyFileHandler<IDynamicPropertyValueLoader> loader(info, path, "_file_loader");
    if (!loader)
        return false;
    // Declared after the loader, so the value is destroyed before the loader goes back to its
    // factory.
    std::unique_ptr<IDynamicPropertyValue> value(loader->Load(path));
    if (!value) {
        m_handler.SetValue(nullptr);
        return false;
    }
    // Runs before the value reaches the property, so the property is never set to an unprepared
    // one; the initialiser is connected to the description first.
    if (m_init) {
        m_init->Connect(&info);
        m_init->Execute(value.get());
    }
    m_object->SetValue(*value);
    // The handler follows the value the property keeps, never the loaded one that goes now.
    m_handler.SetValue(&m_object->GetValue());
    return true;
}

bool CCustomPropertyFileSaver::SaveFile(const char* path) {
    TCustomPropertyFileHandler<IDynamicPropertyValueSaver> saver(m_object->GetInfo(), path,
                                                                 "_file_saver");
    // The test comes first because the arrow operator returns null when no saver was found.
    return saver && saver->Save(m_object->GetValue(), path);
}
