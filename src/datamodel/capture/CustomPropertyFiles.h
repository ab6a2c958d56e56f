#pragma once

#include "datamodel/capture/CustomPropertyDelayLoadHandler.h"
#include "datamodel/capture/FileLoader.h"
#include "datamodel/capture/ModelTypedValueSerializer.h"

namespace Tovik::DataModel::Objects {
class ICustomPropertyInit;
} // namespace Tovik::DataModel::Objects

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
