/*
 * Holds a sub-skin's source, the kind of that source and a model state as one cloneable property
 * value, and writes them to and reads them from a data stream. The stream carries three entries,
 * "srcType", "src" and "state", which reading and writing must name alike. The state is owned
 * through a pointer that both constructors fill, because the other methods dereference it
 * unchecked.
 */
#include "appengine/skinui/subskin/SubSkinPersistentData.h"

#include "core/runtime/ObjectsFactory.h"
#include "core/text/StringUtils.h"
#include "serialization/DataStream.h"

namespace Tovik::AppEngine {

namespace {

// These words are the stored form of the kind: if one changes, data saved earlier no longer
// matches and reading leaves the kind as it was.
constexpr const char* kFileType = "file";
constexpr const char* kStringType = "string";

} // namespace

CSubSkinPersistentData::CSubSkinPersistentData()
    : m_state(std::make_unique<CModelState>()) {}

CSubSkinPersistentData::CSubSkinPersistentData(const CSubSkinPersistentData& other)
    : m_sourceKind(other.m_sourceKind)
    , m_source(other.m_source)
    , m_state(std::make_unique<CModelState>(*other.m_state)) {}

CSubSkinPersistentData::~CSubSkinPersistentData() = default;

const void* CSubSkinPersistentData::GetConstInterface(const char* interfaceGUID) const {
    if (interfaceGUID && Core::StringUtils::AreEqual(interfaceGUID, ClassGUID))
        return this;
    return nullptr;
}

void* CSubSkinPersistentData::GetInterface(const char* interfaceGUID) {
    if (interfaceGUID && Core::StringUtils::AreEqual(interfaceGUID, ClassGUID))
        return this;
    return nullptr;
}

DataModel::Objects::IDynamicPropertyValue* CSubSkinPersistentData::Clone() const {
    return new CSubSkinPersistentData(*this);
}

void CSubSkinPersistentData::SetSource(const char* source, int kind) {
    m_source = source ? source : "";
    m_sourceKind = kind;
}

void CSubSkinPersistentData::SetState(const CModelState& state) {
    // Fetched before the old state is destroyed by the assignment below, so that the new copy
    // keeps the factory set here rather than depending on the one in the argument.
    DataModel::Objects::ICustomPropertyInitFactory* factory = m_state->GetFactory();
    m_state = std::make_unique<CModelState>(state);
    m_state->SetPropertyCreatedCommand(factory);
}

void CSubSkinPersistentData::SetPropertyCreatedCommand(
    ISkinModel::PropertyCreatedCommand* command) {
    m_state->SetPropertyCreatedCommand(command);
}

// Each write stands left of the &&, so a failure does not stop later entries. With a kind that is
// neither file nor text, "src" and "state" are still written but the result is false.
bool CSubSkinPersistentData::Serialize(Serialization::IWriteDataStream& stream) const {
    bool written = false;
    if (m_sourceKind == kSourceFile || m_sourceKind == kSourceText)
        written =
            stream.WriteString("srcType", m_sourceKind == kSourceFile ? kFileType : kStringType);
    written = stream.WriteString("src", m_source.c_str()) && written;
    written = stream.WriteObject("state", *m_state) && written;
    return written;
}

bool CSubSkinPersistentData::DeSerialize(const Serialization::IReadDataStream& stream) {
    char* text = nullptr;
    if (stream.ReadString("srcType", text) && text) {
        if (Core::StringUtils::AreEqual(text, kFileType))
            m_sourceKind = kSourceFile;
        else if (Core::StringUtils::AreEqual(text, kStringType))
            m_sourceKind = kSourceText;
    }
    // ReadString hands over an array that the caller frees; the reset keeps the second delete[]
    // from freeing it again.
    delete[] text;
    text = nullptr;
    const bool sourceRead = stream.ReadString("src", text);
    if (sourceRead)
        m_source = text ? text : "";
    delete[] text;
    // A state that does not read is this sub-skin's loss alone: it starts from its defaults,
    // and the state around it (its parent's, its siblings') keeps what it read.
    if (!stream.ReadObject("state", *m_state) && !stream.IsIncremental())
        m_state->Clear();
    // Only a missing "src" in a full read fails; an incremental read keeps the old source and
    // succeeds.
    return sourceRead || stream.IsIncremental();
}

} // namespace Tovik::AppEngine

template class Tovik::Runtime::TStaticFactory<Tovik::AppEngine::CSubSkinPersistentData,
                                              Tovik::DataModel::Objects::IDynamicPropertyValue>;
