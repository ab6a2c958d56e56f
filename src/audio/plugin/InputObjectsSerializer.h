#pragma once

#include "audio/plugin/GUIConnections.h"
#include "core/Command.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/DataModelPersistencyPolicy.h"
#include "datamodel/capture/MetadataItems.h"
#include "datamodel/capture/persistence/ValueMetadata.h"
#include "serialization/DataStream.h"
#include "serialization/TypeSerializer.h"

#include <memory>
#include <string>
#include <type_traits>

// The collection entries of the plug-in state document: "inputStrings", "inputCurves",
// "inputSurfaces", "inputCustomProperties" ("count", then one entry per element under a prefix
// followed by its index, each after its ".meta" record) and "outputParams" (".meta" records
// only). Items are matched by index only. Include only in source files: it brings in the typed
// pointer records.
namespace Tovik::Audio::Plugin {

namespace StateDocument {

inline std::string ItemKey(const char* prefix, int index) {
    return prefix + std::to_string(index);
}

inline const DataModel::IDataModelPersistencyPolicy* Policy() {
    return DataModel::CDataModelPersistencyPolicy::GetDefault();
}

} // namespace StateDocument

// Prepares a value object that a read created (a custom-property value gets the model and the
// audio settings) before the element takes it; told first which element's description it is for.
template <class TValue, class TInfo>
class TInputObjectPreparer : public virtual Core::TIArgCommand<TValue*> {
public:
    virtual void Connect(const TInfo& info) = 0;
    // The value read for item index, just before its element takes it.
    virtual void AttachToLoadHandler(int /*index*/, TValue* /*value*/) {}
    // Whether reads leave the element of that description as it is, whatever the stream holds.
    virtual bool KeepsValue(const TInfo& /*info*/) const { return false; }
};

// Writes and reads one collection of the instance's input strings, curves, surfaces or custom
// properties (TFactories: the instance's element collection, whose elements take values with
// AttachValue). Strings are stored as text under "s" + index, the other kinds as typed pointer
// records under "obj" + index. Reading hands every value to its element without another copy; an
// entry that is missing or does not read gives the description's default on a complete stream and
// leaves the value on an incremental one. The result is whether "count" was there, or true on an
// incremental stream. Borrows the collection and the preparer; one thread at a time (the
// state document's), never the audio thread.
template <class TFactories>
class TInputObjectsSerializer : public virtual Serialization::ISerializable {
public:
    using Element = typename TFactories::Element;
    using Kind = typename Element::Kind;
    using Owned = typename Kind::Owned;
    using Value = std::remove_pointer_t<Owned>;
    using Info = std::remove_cvref_t<decltype(std::declval<Element&>().GetInfo())>;
    using Preparer = TInputObjectPreparer<Value, Info>;
    static constexpr bool kIsText = std::is_same_v<Owned, char*>;

    explicit TInputObjectsSerializer(TFactories& factories, Preparer* preparer = nullptr)
        : m_factories(factories)
        , m_preparer(preparer) {}

    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        const int count = m_factories.GetCount();
        if (count < 1)
            return true;
        bool ok = stream.WriteInt("count", count);
        for (int index = 0; index < count; ++index) {
            Element& element = m_factories.GetElement(index);
            const std::string key = StateDocument::ItemKey(Prefix(), index);
            if (!Serialization::WriteMetadata(stream, key.c_str(), &element.GetInfo(),
                                              StateDocument::Policy()))
                continue;
            const std::unique_ptr<Value, Disposer> value(element.GetValue());
            if constexpr (kIsText)
                ok = stream.WriteString(key.c_str(), value.get()) && ok;
            else
                ok = stream.WriteObject(key.c_str(), Serialization::CTypeSerializer(value.get())) &&
                     ok;
        }
        return ok;
    }

    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        const int count = m_factories.GetCount();
        if (count < 1)
            return true;
        const bool incremental = stream.IsIncremental();
        int storedCount = 0;
        const bool hasCount = stream.ReadInt("count", storedCount);
        for (int index = 0; index < count; ++index) {
            Element& element = m_factories.GetElement(index);
            const std::string key = StateDocument::ItemKey(Prefix(), index);
            if (!Serialization::ReadMetadata(stream, key.c_str(), &element.GetInfo(),
                                             StateDocument::Policy()))
                continue;
            if (m_preparer && m_preparer->KeepsValue(element.GetInfo()))
                continue;
            if constexpr (kIsText)
                ReadText(stream, key.c_str(), element, incremental);
            else
                ReadObject(stream, key.c_str(), index, element, incremental);
        }
        return hasCount || incremental;
    }

    // The description's default, as a missing entry of a complete stream gives it.
    static void ResetToDefault(Element& element, Preparer* preparer) {
        if constexpr (kIsText) {
            element.SetValue(element.GetInfo().GetDefault());
        } else {
            Value* value = element.GetInfo().GetDefault().Clone();
            if (preparer) {
                preparer->Connect(element.GetInfo());
                preparer->Execute(value);
            }
            element.AttachValue(value);
        }
    }

private:
    struct Disposer {
        void operator()(Owned value) const { Kind::Dispose(value); }
    };

    static const char* Prefix() { return kIsText ? "s" : "obj"; }

    void ReadText(const Serialization::IReadDataStream& stream, const char* key, Element& element,
                  bool incremental) {
        char* text = nullptr;
        if (stream.ReadString(key, text))
            element.AttachValue(text);
        else if (!incremental)
            element.SetValue(element.GetInfo().GetDefault());
    }

    void ReadObject(const Serialization::IReadDataStream& stream, const char* key, int index,
                    Element& element, bool incremental) {
        // An incremental record without a class updates (a copy of) the current value, and so
        // does every read of a value that is a reference to something elsewhere.
        Serialization::CTypeDeSerializerTester probe;
        stream.ReadObject(key, probe);
        Value* candidate = nullptr;
        if ((probe.WasCalled() && probe.IsIncremental() && !probe.HasType()) ||
            Serialization::MetadataIsReference(element.GetInfo()))
            candidate = element.GetValue();
        if (m_preparer)
            m_preparer->Connect(element.GetInfo());

        Value* result = candidate;
        Serialization::TRuntimeDeSerializer<Value> reader(&result, m_preparer);
        if (!stream.ReadObject(key, reader)) {
            if (result != candidate)
                delete result;
            if (!incremental) {
                delete candidate;
                ResetToDefault(element, m_preparer);
                return;
            }
            result = candidate;
        }
        if (result != candidate)
            delete candidate;
        if (!result)
            return;
        if (m_preparer)
            m_preparer->AttachToLoadHandler(index, result);
        element.AttachValue(result);
    }

    TFactories& m_factories;
    Preparer* m_preparer;
};

// The ".meta" records of the output parameters ("p" + index); nothing else. Always succeeds.
class COutputParamsMetadataSerializer : public virtual Serialization::ISerializable {
public:
    explicit COutputParamsMetadataSerializer(ICaptureParams* params)
        : m_params(params) {}

    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        for (int index = 0; m_params && index < m_params->GetCount(); ++index)
            Serialization::WriteMetadata(stream, StateDocument::ItemKey("p", index).c_str(),
                                         &m_params->GetItem(index)->GetInfo(),
                                         StateDocument::Policy());
        return true;
    }

    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        for (int index = 0; m_params && index < m_params->GetCount(); ++index)
            Serialization::ReadMetadata(stream, StateDocument::ItemKey("p", index).c_str(),
                                        &m_params->GetItem(index)->GetInfo(),
                                        StateDocument::Policy());
        return true;
    }

private:
    ICaptureParams* m_params;
};

} // namespace Tovik::Audio::Plugin
