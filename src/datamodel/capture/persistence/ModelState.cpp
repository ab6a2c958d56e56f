/*
 * Manages the stored side of a model state: its lists, their order, the property inits and the
 * document form. Serialize writes the version and then each list under its own key; DeSerialize
 * takes the context and the incremental flag from the stream, reads the lists its version allows
 * and sorts them by name. While a list is read, small commands prepare the new entries: property
 * entries get an init from the factory, nested states get the factory itself. The same lists,
 * flags and context are what a restore works from, so reading must set them together.
 */
#include "datamodel/capture/persistence/ModelState.h"

#include "datamodel/capture/CaptureCustomProperty.h"
#include "math/functions/EmptyDynamicPropertyValue.h"
#include "serialization/ContainerSerializer.h"

#include <cstring>

namespace Tovik::AppEngine {

using DataModel::Objects::ICustomPropertyInit;
using DataModel::Objects::ICustomPropertyInitFactory;
using DataModel::Objects::IDynamicPropertyValue;

// Run on every properties entry that a read creates, before its value is created: the entry's
// post-create command becomes a fresh init, which then prepares the value the read creates.
class CModelState::CPropNameValueInit : public Core::TIArgCommand<PropertyEntry&> {
public:
    explicit CPropNameValueInit(const CModelState& state)
        : m_state(state) {}
    void Execute(PropertyEntry& entry) override {
        // Without a factory the entry keeps whatever command it already has.
        if (!m_state.m_factory)
            return;
        entry.SetCreatedCommand(m_state.CreateInit(entry.GetValue()));
    }

private:
    // Held by reference, so the command must not outlive the state; DeSerialize keeps it on the
    // stack for one list read.
    const CModelState& m_state;
};

// Run on every nested state that a read creates: it gets the parent's factory.
class CModelState::CModelStateNameValueInit : public Core::TIArgCommand<StateEntry&> {
public:
    explicit CModelStateNameValueInit(ICustomPropertyInitFactory* factory)
        : m_factory(factory) {}
    void Execute(StateEntry& entry) override {
        if (m_factory)
            entry.GetValue().SetPropertyCreatedCommand(m_factory);
    }

private:
    ICustomPropertyInitFactory* m_factory;
};

namespace {

// Each step from 2 to 5 added a list that DeSerialize gates on, so a new list needs a higher
// number here and a matching check there.
constexpr int DocumentVersion = 5;

// Reads one list through the container reader and tells whether the stream held its entry.
template <class T>
class TListReader : public virtual Serialization::IDeSerialize {
public:
    TListReader(std::list<T>& list, const char* itemName, Core::TIArgCommand<T&>* init = nullptr)
        : m_reader(list, itemName, init) {}
    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        // Set before the items are read, so a list that is present but fails to read still counts
        // as held by the stream and its failure is reported.
        m_entered = true;
        return m_reader.DeSerialize(stream);
    }
    bool WasEntered() const { return m_entered; }

private:
    Serialization::TStdContainerDeSerializer<T, std::list<T>> m_reader;
    bool m_entered = false;
};

template <class T>
bool WriteList(Serialization::IWriteDataStream& stream, const char* key, const char* itemName,
               const std::list<T>& list) {
    // An empty list leaves no key in the document; a complete read turns the missing key back into
    // an empty list.
    if (list.empty())
        return true;
    return stream.WriteObject(key,
                              Serialization::TStdContainerSerializer<std::list<T>>(list, itemName));
}

// A list the stream does not hold is emptied by a complete stream and kept by an incremental one.
template <class T>
bool ReadList(const Serialization::IReadDataStream& stream, const char* key, const char* itemName,
              std::list<T>& list, Core::TIArgCommand<T&>* init = nullptr) {
    TListReader<T> reader(list, itemName, init);
    const bool read = stream.ReadObject(key, reader);
    // The result of ReadObject counts only if the reader was entered; otherwise the list is
    // absent, which is not an error.
    if (reader.WasEntered())
        return read;
    if (!stream.IsIncremental())
        list.clear();
    return true;
}

template <class T>
void SortList(std::list<T>& list) {
    // strcmp compares as unsigned bytes, the order of framework strings; list::sort is stable.
    list.sort([](const T& a, const T& b) { return std::strcmp(a.GetName(), b.GetName()) < 0; });
}

} // namespace

CModelState::CModelState(ICustomPropertyInitFactory* factory)
    : m_factory(factory) {}

CModelState::CModelState(const CModelState& other)
    : ISerialize()
    , IDeSerialize()
    , ISerializable()
    , m_params(other.m_params)
    , m_curves(other.m_curves)
    , m_surfaces(other.m_surfaces)
    , m_strings(other.m_strings)
    , m_properties(other.m_properties)
    , m_collectionCounts(other.m_collectionCounts)
    , m_groups(other.m_groups)
    , m_meta(other.m_meta)
    , m_factory(other.m_factory)
    , m_propertiesInitialized(other.m_propertiesInitialized)
    , m_context(other.m_context)
    , m_incremental(other.m_incremental) {}

CModelState::~CModelState() {
    Clear();
}

void CModelState::Clear() {
    m_params.clear();
    m_curves.clear();
    m_surfaces.clear();
    m_strings.clear();
    m_properties.clear();
    m_collectionCounts.clear();
    m_groups.clear();
    m_meta.clear();
    m_context.Clear();
    m_propertiesInitialized = false;
    m_incremental = false;
}

// Sorts this level only; nested states sort their own lists when they are captured or read.
void CModelState::SortByName() {
    SortList(m_params);
    SortList(m_curves);
    SortList(m_surfaces);
    SortList(m_strings);
    SortList(m_properties);
    SortList(m_collectionCounts);
    SortList(m_groups);
    SortList(m_meta);
}

ICustomPropertyInit* CModelState::CreateInit(const IDynamicPropertyValue* value) const {
    if (!m_factory)
        return nullptr;
    // The factory chooses its init by the value; an entry whose value is still to be read
    // is asked about as the empty value.
    static const DataModel::Objects::CEmptyDynamicPropertyValue empty;
    return m_factory->CreateCustomPropertyInit(value ? *value : empty);
}

void CModelState::RenewEntryInits() {
    for (PropertyEntry& entry : m_properties)
        entry.SetCreatedCommand(CreateInit(entry.GetValue()));
}

ICustomPropertyInitFactory*
CModelState::SetPropertyCreatedCommand(ICustomPropertyInitFactory* factory) {
    ICustomPropertyInitFactory* previous = m_factory;
    // Returning here keeps the existing inits, here and in the nested states.
    if (factory == previous)
        return previous;
    m_factory = factory;
    RenewEntryInits();
    for (StateEntry& entry : m_groups)
        entry.GetValue().SetPropertyCreatedCommand(factory);
    for (StateEntry& entry : m_meta)
        entry.GetValue().SetPropertyCreatedCommand(factory);
    return previous;
}

void CModelState::RenewPropertyInits() {
    RenewEntryInits();
    for (StateEntry& entry : m_groups)
        entry.GetValue().RenewPropertyInits();
    for (StateEntry& entry : m_meta)
        entry.GetValue().RenewPropertyInits();
    // With the flag cleared, the next restore creates an init for each property it sets, connects
    // it to the live property and runs it on the stored value; with the flag set it skips that
    // step.
    m_propertiesInitialized = false;
}

bool CModelState::Serialize(Serialization::IWriteDataStream& stream) const {
    bool ok = stream.WriteInt("version", DocumentVersion);
    // The call stands left of the && so that it runs even after an earlier failure; the other way
    // round, one failed list would drop all later ones.
    ok = WriteList(stream, "params", "p", m_params) && ok;
    ok = WriteList(stream, "curves", "c", m_curves) && ok;
    ok = WriteList(stream, "surfaces", "s", m_surfaces) && ok;
    ok = WriteList(stream, "strings", "s", m_strings) && ok;
    ok = WriteList(stream, "collectionCounts", "c", m_collectionCounts) && ok;
    ok = WriteList(stream, "properties", "p", m_properties) && ok;
    ok = WriteList(stream, "groups", "g", m_groups) && ok;
    ok = WriteList(stream, "meta", "m", m_meta) && ok;
    return ok;
}

bool CModelState::DeSerialize(const Serialization::IReadDataStream& stream) {
    // Cleared first, so that a stream without metadata leaves an empty context and not the one
    // from an earlier capture or read.
    m_context.Clear();
    if (const Containers::IConstNamedAttributes* metadata = stream.GetMetadata())
        m_context.CopyAttributes(*metadata);
    m_incremental = stream.IsIncremental();

    // Starts at 0, so a complete stream that supplies no version has only the first four lists
    // read.
    int version = 0;
    stream.ReadInt("version", version);
    const bool incremental = m_incremental;

    bool ok = ReadList(stream, "params", "p", m_params);
    ok = ReadList(stream, "curves", "c", m_curves) && ok;
    ok = ReadList(stream, "surfaces", "s", m_surfaces) && ok;
    ok = ReadList(stream, "strings", "s", m_strings) && ok;
    // A complete version 3 document, for example, reads the counts and properties but leaves
    // groups and meta untouched. An incremental stream tries every list whatever its version,
    // since a missing one is simply kept.
    if (version >= 2 || incremental)
        ok = ReadList(stream, "collectionCounts", "c", m_collectionCounts) && ok;
    if (version >= 3 || incremental) {
        CPropNameValueInit init(*this);
        ok = ReadList<PropertyEntry>(stream, "properties", "p", m_properties, &init) && ok;
    }
    CModelStateNameValueInit nestedInit(m_factory);
    if (version >= 4 || incremental)
        ok = ReadList<StateEntry>(stream, "groups", "g", m_groups, &nestedInit) && ok;
    if (version >= 5 || incremental)
        ok = ReadList<StateEntry>(stream, "meta", "m", m_meta, &nestedInit) && ok;

    // Runs even when a list failed, so the order by name holds for whatever was read.
    SortByName();
    return ok || incremental;
}

} // namespace Tovik::AppEngine
