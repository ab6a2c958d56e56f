#pragma once

#include "appengine/skin/collections/SkinCollection.h"
#include "math/functions/DynamicPropertyValue.h"

#include <memory>

namespace Tovik::Math {
class CPrincipalComponents;
class CPointSetMapping;
} // namespace Tovik::Math

namespace Tovik::AppEngine::ModelActions {

// The outcome of a principal-component analysis of preset-like files, as the value of a custom
// property: the samples (one row per file, one column per parameter position), their principal
// components and the plane mapping built on them. Only the samples are stored ("variables_count",
// "values_count" and "binary_data", the doubles column after column); the decomposition and the
// mapping are rebuilt after reading and cloning.
//
// Reading validates what it is given: counts that are negative, too large, or that do not match
// the byte size of "binary_data" leave the value empty and the read fails, and no buffer is sized
// by a stored count before the stored data has shown that it holds that many bytes.
//
// Owns its model and mapping. No lock: one thread at a time (the owning property's). Not for the
// audio thread (it allocates).
class CPCADataPropertyValue : public virtual DataModel::Objects::IDynamicPropertyValue {
public:
    static constexpr const char* ClassGUID = "{8A0BC79F-ADAB-4435-9537-FBEF9CBB138C}";
    // Stored counts above these are refused: the decomposition works on a square matrix of the
    // variables count, so that count stays small; the samples come one per file of a scan, and
    // a scan lists no more files than a collection holds.
    static constexpr long long kMaxVariablesCount = 1024;
    static constexpr long long kMaxValuesCount = CSkinCollectionBase::kMaxItems;

    CPCADataPropertyValue();
    CPCADataPropertyValue(const CPCADataPropertyValue& other);
    CPCADataPropertyValue& operator=(const CPCADataPropertyValue&) = delete;
    ~CPCADataPropertyValue() override;

    // The value itself for exactly its class GUID; null for anything else, null included.
    const void* GetConstInterface(const char* interfaceGUID) const override;
    void* GetInterface(const char* interfaceGUID) override;
    const char* GetClassGUID() const override { return ClassGUID; }

    IDynamicPropertyValue* Clone() const override;
    // True when other is a PCA value with the same samples (the decomposition is not compared).
    bool IsEqual(const IDynamicPropertyValue& other) const override;

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    Math::CPrincipalComponents& GetModel() { return *m_model; }
    const Math::CPrincipalComponents& GetModel() const { return *m_model; }
    const Math::CPointSetMapping& GetMapping() const { return *m_mapping; }
    // Decomposes the model's samples and builds the mapping anew from them.
    void Update();

private:
    std::unique_ptr<Math::CPrincipalComponents> m_model;
    // Borrows *m_model; made anew by Update so that no point of earlier samples survives.
    std::unique_ptr<Math::CPointSetMapping> m_mapping;
};

} // namespace Tovik::AppEngine::ModelActions
