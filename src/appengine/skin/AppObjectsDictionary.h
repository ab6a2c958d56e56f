#pragma once

#include "appengine/skin/Forward.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "datamodel/capture/Forward.h"

#include <type_traits>

namespace Tovik::AppEngine {

// The word that names what a typed lookup of the application objects dictionary wanted, in its
// wrong-type message ("<id>: Unknown <word> identifier (wrong object type)."). Each interface
// that the application dictionary is asked for specialises it.
template <class T>
struct TAppObjectKind;

// The objects dictionary of an application (a loaded skin's model objects), which carries the
// message log its lookups report to. Implemented by the skin model loader's dictionary; same
// threading rules as any objects dictionary (the owner's thread).
class IConstAppObjectsDictionary : public virtual Runtime::IConstDynamicObjectsDictionary {
public:
    // Sets the log that lookups report to (null for none) and returns the previous one. The
    // dictionary does not own the log.
    virtual Core::IMessageLog* SetMessageLog(Core::IMessageLog* log) = 0;
    virtual Core::IMessageLog* GetMessageLog() const = 0;

    // The object stored under the identifier, seen as interface T; null when there is none or it
    // lacks T. With report set and a log attached, each failure writes the error of the plain
    // typed lookup, with T's kind word. Asking for the dynamic object itself returns the entry
    // without asking it for any interface, so it never fails on the type.
    template <class T>
    T* GetTypedObject(const char* identifier, bool report) const {
        Core::IMessageLog* log = report ? GetMessageLog() : nullptr;
        Runtime::IDynamicObject* object = LookUpObject(*this, identifier, log);
        if constexpr (std::is_same_v<T, Runtime::IDynamicObject>) {
            return object;
        } else {
            if (!object)
                return nullptr;
            return static_cast<T*>(LookUpInterface(*object, identifier,
                                                   Runtime::TTypeInfo<T>::GetInstance().GetGUID(),
                                                   log, TAppObjectKind<T>::Word));
        }
    }
};

// The writable application objects dictionary.
class IAppObjectsDictionary : public virtual IConstAppObjectsDictionary,
                              public virtual Runtime::IDynamicObjectsDictionary {};

// The objects dictionary of a skin model: the plain objects dictionary plus the message log, so
// that an identifier used twice is reported to the skin's author. Every operation forwards to
// the embedded dictionary (same ownership and listener rules); the log is borrowed. The owner's
// thread only.
class CAppObjectsDictionary : public virtual IAppObjectsDictionary {
public:
    explicit CAppObjectsDictionary(Core::IMessageLog* log = nullptr)
        : m_log(log) {}

    Core::IMessageLog* SetMessageLog(Core::IMessageLog* log) override;
    Core::IMessageLog* GetMessageLog() const override { return m_log; }

    Runtime::IDynamicObject* GetObject(const char* name) const override;
    Containers::IIterator<Runtime::IDynamicObject>* CreateIterator() override;
    Containers::IConstIterator<Runtime::IDynamicObject>* CreateConstIterator() const override;
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override;
    Core::TIArgEventProvider<Entry&>& GetObjectAddedEvent() override;
    Core::TIArgEventProvider<Entry&>& GetObjectRemovedEvent() override;
    void Clear() override;
    // A taken identifier is refused as the plain dictionary refuses it and, with a log, reported
    // once: "'<id>' : this object identifier already exists, use another identifier." (error).
    bool AddObject(const char* name, Runtime::IDynamicObject* object, bool owned) override;
    void RemoveObject(const char* name) override;
    // Takes the entry out without deleting its object (see the plain dictionary).
    Runtime::IDynamicObject* DetachObject(const char* name, bool& owned);

private:
    Runtime::CDynamicObjectsDictionary m_dictionary;
    Core::IMessageLog* m_log;
};

#define TOVIK_APP_OBJECT_KIND(Interface, KindWord)                                                 \
    template <>                                                                                    \
    struct TAppObjectKind<Interface> {                                                             \
        static constexpr const char* Word = KindWord;                                              \
    };

TOVIK_APP_OBJECT_KIND(DataModel::ICaptureSurface, "surface")
TOVIK_APP_OBJECT_KIND(DataModel::ICaptureCustomProperty, "custom property")
TOVIK_APP_OBJECT_KIND(DataModel::ICaptureCurve, "curve")
TOVIK_APP_OBJECT_KIND(DataModel::ICaptureParam, "parameter")
TOVIK_APP_OBJECT_KIND(DataModel::ICaptureString, "string")
TOVIK_APP_OBJECT_KIND(DataModel::IConstCaptureSurface, "read only surface")
TOVIK_APP_OBJECT_KIND(DataModel::IConstCaptureCustomProperty, "read only custom property")
TOVIK_APP_OBJECT_KIND(DataModel::IConstCaptureCurve, "read only curve")
TOVIK_APP_OBJECT_KIND(DataModel::IConstCaptureParam, "read only parameter")
TOVIK_APP_OBJECT_KIND(DataModel::IConstCaptureString, "read only string")
TOVIK_APP_OBJECT_KIND(DataModel::Objects::IConstAction, "action")
TOVIK_APP_OBJECT_KIND(DataModel::Objects::IConstParamInfo, "parameter info")
TOVIK_APP_OBJECT_KIND(DataModel::IConstCollection, "read only collection")
TOVIK_APP_OBJECT_KIND(DataModel::ICollection, "collection")
TOVIK_APP_OBJECT_KIND(Runtime::IDynamicObject, "object")
TOVIK_APP_OBJECT_KIND(Core::IEventProvider, "event")
TOVIK_APP_OBJECT_KIND(ISkinModel, "model")

#undef TOVIK_APP_OBJECT_KIND

} // namespace Tovik::AppEngine
