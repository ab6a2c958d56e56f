#pragma once

#include "appengine/skin/model/SkinModelInterface.h"
#include "datamodel/capture/persistence/ModelState.h"
#include "math/functions/DynamicPropertyValue.h"

#include <memory>
#include <string>

namespace Tovik::AppEngine {

// The stored state of an embedded skin: which document it shows (a file path or the document
// text itself) and the saved state of its own model. Stored as "srcType" ("file" or "string"),
// "src" and "state". Reading accepts an unknown "srcType" (the kind stays) and a missing one;
// a stream without "src" or "state" reads as a failure unless it is incremental.
//
// Every assignment counts as a change (IsEqual is always false): the embedded skin's model may
// have changed behind an unchanged source.
//
// Ownership: owns its source and state. Threads: one at a time (the owning property's). Not for
// the audio thread (it allocates).
class CSubSkinPersistentData : public virtual DataModel::Objects::IDynamicPropertyValue {
public:
    static constexpr const char* ClassGUID = "{C01F507E-1AD7-494C-819F-CD269B04257B}";
    static constexpr int kSourceFile = 0;
    static constexpr int kSourceText = 1;

    CSubSkinPersistentData();
    CSubSkinPersistentData(const CSubSkinPersistentData& other);
    CSubSkinPersistentData& operator=(const CSubSkinPersistentData&) = delete;
    ~CSubSkinPersistentData() override;

    // The value itself for exactly its class GUID; null for anything else, null included.
    const void* GetConstInterface(const char* interfaceGUID) const override;
    void* GetInterface(const char* interfaceGUID) override;
    const char* GetClassGUID() const override { return ClassGUID; }

    IDynamicPropertyValue* Clone() const override;
    bool IsEqual(const IDynamicPropertyValue&) const override { return false; }

    // False when one entry was not written (a kind outside 0..1 writes no "srcType").
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    int GetSourceKind() const { return m_sourceKind; }
    const std::string& GetSource() const { return m_source; }
    void SetSource(const char* source, int kind);
    CModelState& GetState() { return *m_state; }
    const CModelState& GetState() const { return *m_state; }
    // Replaces the state by a copy of the given one (the factory stays the value's own).
    void SetState(const CModelState& state);
    void ClearState() { m_state->Clear(); }
    void SetPropertyCreatedCommand(ISkinModel::PropertyCreatedCommand* command);

private:
    int m_sourceKind = kSourceFile;
    std::string m_source;
    std::unique_ptr<CModelState> m_state;
};

} // namespace Tovik::AppEngine
