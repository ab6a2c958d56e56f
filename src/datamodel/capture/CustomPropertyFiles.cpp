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

namespace {

// The extension of the path's file name, dot included; "" when the name has none.
Tovik::Core::CCharString FileExtension(const char* path) {
    Tovik::Core::CCharString name;
    name.Attach(Tovik::System::CPath(path).GetFileName());
    Tovik::Core::CCharString extension;
    extension.Attach(Tovik::System::CPath(name).GetExtension());
    return extension;
}

// The file handler (loader or saver, as interface I) that the property's metadata makes for the
// path's extension, and the factory that made it. Nothing when there is no metadata, no
// extension beyond its dot, or no handler under the extension's name or the fallback name.
template <class I>
class CFileHandler {
public:
    CFileHandler(const IConstCustomPropertyInfo& info, const char* path, const char* suffix) {
        const Tovik::Core::CCharString extension = FileExtension(path);
        if (!info.GetObjectsFactory() || extension.GetLength() < 2)
            return;
        // Making a handler leaves the metadata set itself unchanged.
        m_factory =
            const_cast<Tovik::Runtime::IClonableNamedObjectsFactory*>(info.GetObjectsFactory());
        Tovik::Core::CCharString name;
        extension.SubString(1, -1, name);
        name.Append(suffix);
        name.ToLower();
        m_handler = Create(name);
        if (!m_handler) {
            Tovik::Core::CCharString fallback("ANY");
            fallback.Append(suffix);
            m_handler = Create(fallback);
        }
    }
    ~CFileHandler() {
        if (m_handler && !m_factory->DestroyObject(m_handler, I::InterfaceGUID))
            delete m_handler;
    }
    CFileHandler(const CFileHandler&) = delete;
    CFileHandler& operator=(const CFileHandler&) = delete;

    I* operator->() const { return m_handler; }
    explicit operator bool() const { return m_handler != nullptr; }

private:
    I* Create(const char* name) {
        return static_cast<I*>(m_factory->CreateObject(name, I::InterfaceGUID));
    }

    Tovik::Runtime::INamedObjectsFactory* m_factory = nullptr;
    I* m_handler = nullptr;
};

} // namespace

CCustomPropertyDeSerializer::CCustomPropertyDeSerializer(ICaptureCustomProperty* object,
                                                         ICustomPropertyInit* init,
                                                         Tovik::System::IThreadInvoker* invoker)
    : ModelTypedValueDeSerializer(object, init, init)
    , m_handler(object, invoker) {}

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
    CFileHandler<IDynamicPropertyValueLoader> loader(info, path, "_file_loader");
    if (!loader)
        return false;
    std::unique_ptr<IDynamicPropertyValue> value(loader->Load(path));
    if (!value) {
        m_handler.SetValue(nullptr);
        return false;
    }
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
    CFileHandler<IDynamicPropertyValueSaver> saver(m_object->GetInfo(), path, "_file_saver");
    return saver && saver->Save(m_object->GetValue(), path);
}
