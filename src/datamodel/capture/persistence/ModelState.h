#pragma once

#include "core/Command.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/capture/Forward.h"
#include "serialization/NamedValue.h"

#include <list>

namespace Tovik::Runtime {
class IConstDynamicObjectsDictionary;
} // namespace Tovik::Runtime

namespace Tovik::DataModel::Objects {
class ICustomPropertyInit;
class ICustomPropertyInitFactory;
} // namespace Tovik::DataModel::Objects

namespace Tovik::AppEngine {

// A detached snapshot of the values of an object model: the parameters, curves, surfaces,
// strings and custom properties of an objects dictionary, the element counts of its
// collections, one nested snapshot per group and one per object that carries metadata. Skins
// and editors keep their state this way: Capture fills it from live objects under the
// persistency policy, Serialize / DeSerialize store it as a model-state document ("version" 5,
// then the non-empty lists "params", "curves", "surfaces", "strings", "collectionCounts",
// "properties", "groups" and "meta"), and Restore applies it back.
//
// After every Capture and every read, each list is sorted by entry name (byte order, stable).
// Reading follows the document's version: a list that an older version cannot hold is neither
// read nor changed; a missing list empties its list on a complete stream and keeps it on an
// incremental one.
//
// The property-init factory prepares every custom-property value the state creates or restores
// (a hosted plug-in's state needs its host); it is borrowed and must outlive the state.
// Ownership: the state owns its entries, their values and the nested states; copies share the
// stored functions and property values (they are never changed in place). Threads: one thread at
// a time; the live objects' own synchronisation covers Capture and Restore. Not for the audio
// thread.
class CModelState : public virtual Serialization::ISerializable {
public:
    using ParamEntry = Serialization::TSerializableNamedValue<double>;
    using CurveEntry = Serialization::TSerializableNamedTypedPointer<Math::IFunction>;
    using SurfaceEntry = Serialization::TSerializableNamedTypedPointer<Math::IBinaryFunction>;
    using StringEntry = Serialization::TSerializableNamedValue<char*>;
    using PropertyEntry =
        Serialization::TSerializableNamedTypedPointer<DataModel::Objects::IDynamicPropertyValue>;
    using CountEntry = Serialization::TSerializableNamedValue<int>;
    using StateEntry = Serialization::TSerializableNamedValue<CModelState>;

    explicit CModelState(DataModel::Objects::ICustomPropertyInitFactory* factory = nullptr);
    // Copies every entry (nested states deeply), both flags, the context and the factory.
    CModelState(const CModelState& other);
    CModelState& operator=(const CModelState&) = delete;
    ~CModelState() override;

    // Empties the lists and the context and clears both flags; the factory stays.
    void Clear();
    void SortByName();

    // Fills the state from the dictionary's objects that the persistency policy lets persist in
    // the context (null: none), as a partial state when incremental is set. A group that several
    // groups hold (or that holds itself) is captured once, where the walk first meets it; its
    // other places get no entry. So is a custom property: at the outermost level that holds it,
    // the dictionary's own before any group's. Groups nest at most DataModel::kMaxGroupNesting
    // deep in the state: one met deeper gets no entry there.
    void Capture(const Runtime::IConstDynamicObjectsDictionary& objects,
                 const Containers::IConstNamedAttributes* context, bool incremental);
    // Sets the dictionary's objects from the state: collection counts first, then metadata,
    // groups and values; a complete state also resets every restorable object it does not
    // mention to its default. The state's context is the policy's context. Each group is
    // restored once, from the first entry that holds it (older states hold it at every place),
    // each custom property once, from the outermost level storing it, and an object that any
    // place of the state sets is never reset.
    void Restore(Runtime::IConstDynamicObjectsDictionary& objects);
    // Gives every stored property value a fresh init (here and in the nested states), so that
    // the next Restore prepares the stored values again (into newly loaded objects, say).
    void RenewPropertyInits();
    // Installs a new factory (here and in the nested states) and gives every stored property a
    // fresh init from it; returns the previous factory. The same factory again changes nothing.
    DataModel::Objects::ICustomPropertyInitFactory*
    SetPropertyCreatedCommand(DataModel::Objects::ICustomPropertyInitFactory* factory);

    // The document; a failed write or read of one list does not stop the others.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // True when every list read, or whenever the stream is incremental.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    const std::list<ParamEntry>& GetParams() const { return m_params; }
    const std::list<CurveEntry>& GetCurves() const { return m_curves; }
    const std::list<SurfaceEntry>& GetSurfaces() const { return m_surfaces; }
    const std::list<StringEntry>& GetStrings() const { return m_strings; }
    const std::list<PropertyEntry>& GetProperties() const { return m_properties; }
    const std::list<CountEntry>& GetCollectionCounts() const { return m_collectionCounts; }
    const std::list<StateEntry>& GetGroups() const { return m_groups; }
    const std::list<StateEntry>& GetMeta() const { return m_meta; }
    const Containers::IConstNamedAttributes& GetContext() const { return m_context; }
    bool IsIncremental() const { return m_incremental; }
    bool ArePropertiesInitialized() const { return m_propertiesInitialized; }
    DataModel::Objects::ICustomPropertyInitFactory* GetFactory() const { return m_factory; }

private:
    class CPropNameValueInit;
    class CModelStateNameValueInit;
    class CCapture;
    class CRestore;
    struct SGroupWalk;

    void CaptureObjects(const Runtime::IConstDynamicObjectsDictionary& objects,
                        const Containers::IConstNamedAttributes* context, bool incremental,
                        SGroupWalk& walk);
    void RestoreObjects(Runtime::IConstDynamicObjectsDictionary& objects, SGroupWalk& walk);
    void CollectMentioned(const Runtime::IConstDynamicObjectsDictionary& objects,
                          SGroupWalk& walk) const;

    // The fresh init that the factory (may be null) makes for a stored value (may be null).
    DataModel::Objects::ICustomPropertyInit*
    CreateInit(const DataModel::Objects::IDynamicPropertyValue* value) const;
    // Every property entry gets a fresh init from the current factory.
    void RenewEntryInits();

    std::list<ParamEntry> m_params;
    std::list<CurveEntry> m_curves;
    std::list<SurfaceEntry> m_surfaces;
    std::list<StringEntry> m_strings;
    std::list<PropertyEntry> m_properties;
    std::list<CountEntry> m_collectionCounts;
    std::list<StateEntry> m_groups;
    std::list<StateEntry> m_meta;
    DataModel::Objects::ICustomPropertyInitFactory* m_factory;
    bool m_propertiesInitialized = false;
    Containers::CNamedAttributes m_context;
    bool m_incremental = false;
};

} // namespace Tovik::AppEngine
