#pragma once

#include "core/CharString.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "datamodel/capture/CustomPropertyDelayLoadHandler.h"
#include "datamodel/capture/FileLoader.h"
#include "datamodel/capture/ModelTypedValueSerializer.h"
#include "datamodel/info/CustomPropertyInfo.h"

namespace Tovik::DataModel::Objects {
class ICustomPropertyInit;
} // namespace Tovik::DataModel::Objects

namespace Tovik::DataModel {

// The extension of the path's file name, dot included; "" when the name has none.
Core::CCharString CustomPropertyFileExtension(const char* path);

// The file handler (loader or saver, as interface I) that a custom property's metadata makes for
// the path's extension, and the factory that made it, which takes it back. Nothing when there is
// no metadata, no extension beyond its dot, or no handler under the extension's name or the
// fallback name.
template <class I>
class TCustomPropertyFileHandler {
public:
    TCustomPropertyFileHandler(const Objects::IConstCustomPropertyInfo& info, const char* path,
                               const char* suffix) {
        const Core::CCharString extension = CustomPropertyFileExtension(path);
        if (!info.GetObjectsFactory() || extension.GetLength() < 2)
            return;
        // Making a handler leaves the metadata set itself unchanged.
        m_factory = const_cast<Runtime::IClonableNamedObjectsFactory*>(info.GetObjectsFactory());
        Core::CCharString name;
        extension.SubString(1, -1, name);
        name.Append(suffix);
        name.ToLower();
        m_handler = Create(name);
        if (!m_handler) {
            Core::CCharString fallback("ANY");
            fallback.Append(suffix);
            m_handler = Create(fallback);
        }
    }
    ~TCustomPropertyFileHandler() {
        if (m_handler && !m_factory->DestroyObject(m_handler, I::InterfaceGUID))
            delete m_handler;
    }
    TCustomPropertyFileHandler(const TCustomPropertyFileHandler&) = delete;
    TCustomPropertyFileHandler& operator=(const TCustomPropertyFileHandler&) = delete;

    I* operator->() const { return m_handler; }
    I* Get() const { return m_handler; }
    explicit operator bool() const { return m_handler != nullptr; }

private:
    I* Create(const char* name) {
        return static_cast<I*>(m_factory->CreateObject(name, I::InterfaceGUID));
    }

    Runtime::INamedObjectsFactory* m_factory = nullptr;
    I* m_handler = nullptr;
};

} // namespace Tovik::DataModel

// Reading, loading and saving the values of custom properties. A file goes through a loader or
// saver that the property's metadata (its description's objects factory) names after the file's
// extension in lower case, "wav_file_loader" or "wav_file_saver" for "take.WAV", with
// "ANY_file_loader" and "ANY_file_saver" as the fallbacks; the extension is that of the file
// name, never a dot in a folder name. A value that finishes loading later is applied when it is
// done through a CCustomPropertyDelayLoadHandler.
//
// The capture objects and invokers are borrowed and outlive these objects; initialisers are
// owned. The model's thread; not for the audio thread.

// The value deserializer of writable custom properties: the typed deserializer, whose hooks are
// the two sides of one initialiser, plus a handler that follows every value it reads.
class CCustomPropertyDeSerializer
    : public ModelTypedValueDeSerializer<Tovik::DataModel::ICaptureCustomProperty> {
public:
    // The initialiser (may be null) is owned.
    CCustomPropertyDeSerializer(Tovik::DataModel::ICaptureCustomProperty* object,
                                Tovik::DataModel::Objects::ICustomPropertyInit* init,
                                Tovik::System::IThreadInvoker* invoker);

    Tovik::DataModel::Objects::CCustomPropertyDelayLoadHandler& GetHandler() { return m_handler; }

protected:
    void OnValueRead(const Value& kept) override;

private:
    Tovik::DataModel::Objects::CCustomPropertyDelayLoadHandler m_handler;
};

// Loads a custom property's value from a file through the loader its metadata names.
class CCustomPropertyFileLoader : public virtual Tovik::DataModel::IFileLoader {
public:
    // The initialiser (may be null) is owned; it prepares each loaded value.
    CCustomPropertyFileLoader(Tovik::DataModel::ICaptureCustomProperty* object,
                              Tovik::DataModel::Objects::ICustomPropertyInit* init,
                              Tovik::System::IThreadInvoker* invoker);
    ~CCustomPropertyFileLoader() override;

    CCustomPropertyFileLoader(const CCustomPropertyFileLoader&) = delete;
    CCustomPropertyFileLoader& operator=(const CCustomPropertyFileLoader&) = delete;

    // False, changing nothing, without metadata, without an extension of at least one character
    // after its dot, or without a loader under either name; false, keeping the value, when the
    // loader reads nothing.
    bool LoadFile(const char* path) override;

    Tovik::DataModel::Objects::CCustomPropertyDelayLoadHandler& GetHandler() { return m_handler; }

private:
    Tovik::DataModel::ICaptureCustomProperty* m_object;
    Tovik::DataModel::Objects::ICustomPropertyInit* m_init;
    Tovik::DataModel::Objects::CCustomPropertyDelayLoadHandler m_handler;
};

// Saves a custom property's value into a file through the saver its metadata names.
class CCustomPropertyFileSaver : public virtual Tovik::DataModel::IFileSaver {
public:
    explicit CCustomPropertyFileSaver(const Tovik::DataModel::IConstCaptureCustomProperty* object)
        : m_object(object) {}

    // False without metadata, extension or saver (as for loading); otherwise the saver's answer.
    bool SaveFile(const char* path) override;

private:
    const Tovik::DataModel::IConstCaptureCustomProperty* m_object;
};
