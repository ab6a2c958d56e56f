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
TOVIK_APP_OBJECT_KIND(DataModel::IConstCollection, "read only collection")
TOVIK_APP_OBJECT_KIND(Runtime::IDynamicObject, "object")
TOVIK_APP_OBJECT_KIND(Core::IEventProvider, "event")
TOVIK_APP_OBJECT_KIND(ISkinModel, "model")

#undef TOVIK_APP_OBJECT_KIND

} // namespace Tovik::AppEngine
