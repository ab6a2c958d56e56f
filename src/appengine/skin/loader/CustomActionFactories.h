#pragma once

#include "core/CharString.h"
#include "core/Ownership.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Tovik::Core {
class IMessageLog;
} // namespace Tovik::Core

namespace Tovik::Containers {
class IConstNamedAttributes;
} // namespace Tovik::Containers

namespace Tovik::AppEngine {

class CSkinModelFactory;
class ICustomAction;

// Makes the actions of one ACTION type from the element's attributes. A factory logs why it
// could not make an action to the log it was given (none at first). Owned by the table it was
// added to when added as owned; the loading thread only.
class ICustomActionFactory {
public:
    // A new factory of the same class, without message log.
    virtual ICustomActionFactory* Clone() const = 0;
    // Returns the previous log; the log is borrowed.
    virtual Core::IMessageLog* SetMessageLog(Core::IMessageLog* log) = 0;
    // A new action (the caller owns it), or null.
    virtual ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) = 0;
    virtual ~ICustomActionFactory() = default;
};

// What an application offers the model loader it hands a skin to: its own action types and
// variables for the skin's documents. Implemented by the model loader (CSkinModelFactory).
class ICustomAppModel {
public:
    // False, and an owned factory deleted, for an empty or taken name.
    virtual bool AddCustomActionFactory(const char* name, ICustomActionFactory* factory,
                                        bool owned) = 0;
    // Adds or replaces a variable of the documents read from now on.
    virtual void SetVariable(const char* name, const char* value) = 0;
    virtual ~ICustomAppModel() = default;
};

// Action factories by type name (compared exactly). Each entry holds the factory, owned or
// borrowed, and the model loader that added it, its application model (null for copies, which
// create no actions). Entries keep their
// address until removed. The loading thread only; no lock.
class CCustomActionFactoriesMap {
public:
    class CFactoryEntry {
    public:
        CFactoryEntry(const char* name, ICustomActionFactory* factory, bool owned,
                      CSkinModelFactory* appModel)
            : m_name(name)
            , m_factory(factory, owned)
            , m_appModel(appModel) {}

        const char* GetName() const { return m_name; }
        ICustomActionFactory* GetFactory() const { return m_factory.Get(); }
        CSkinModelFactory* GetAppModel() const { return m_appModel; }

        // The pre-parse pass of an ACTION element of this type: a throw-away action, linked
        // without log to a connection that requires every identifier it asks for. False without
        // application model or action.
        bool PreProcessAction(const Containers::IConstNamedAttributes& attributes) const;
        // The build pass: the action, wrapped in its model action, is published under "id" and
        // linked at the link step. False without application model or action, and for an empty
        // "id" (reported); true, with nothing published or queued, for an id nobody requires.
        bool AddAction(const Containers::IConstNamedAttributes& attributes) const;

    private:
        Core::CCharString m_name;
        Core::TOwnership<ICustomActionFactory> m_factory;
        CSkinModelFactory* m_appModel;
    };

    CCustomActionFactoriesMap();
    // A map of clones of the source's factories, owned, without application model.
    CCustomActionFactoriesMap(const CCustomActionFactoriesMap& source);
    CCustomActionFactoriesMap& operator=(const CCustomActionFactoriesMap&) = delete;
    ~CCustomActionFactoriesMap();

    // False for a null or empty name or one already present: the refused factory is deleted
    // at once when owned.
    bool Add(const char* name, ICustomActionFactory* factory, bool owned,
             CSkinModelFactory* appModel);
    // Deletes an owned factory; false when the name is absent.
    bool Remove(const char* name);
    const CFactoryEntry* Find(const char* name) const;
    std::size_t GetCount() const { return m_entries.size(); }
    void Clear();

    // Adds an owned clone of every factory of the source whose name is free here.
    void AddClones(const CCustomActionFactoriesMap& source);
    // Registers every factory with the target, not owned (the target must not outlive this map).
    void RegisterInto(ICustomAppModel& target) const;

private:
    // FNV-1a over the bytes of the name.
    struct CHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept;
    };

    std::unordered_map<std::string, CFactoryEntry, CHash, std::equal_to<>> m_entries;
};

} // namespace Tovik::AppEngine
