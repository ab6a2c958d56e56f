#pragma once

namespace AngelScript {
class asIScriptEngine;
}

namespace Tovik::Runtime {
class IDynamicObject;
}

namespace Tovik::AppEngineAngelScript {

// The kinds of model objects that scripts see, in the order in which a model object's kind is
// found: the first interface it answers, writable before read-only.
enum EASObjectKind {
    kASObject = 0,
    kASParam = 1,
    kASConstParam = 2,
    kASString = 3,
    kASConstString = 4,
    kASCurve = 5,
    kASConstCurve = 6,
    kASSurface = 7,
    kASConstSurface = 8,
    kASProperty = 9,
    kASConstProperty = 10,
    kASGroup = 11,
    kASConstGroup = 12,
    kASAction = 13,
    kASCollection = 14,
    kASEvent = 15,
};

// The kind of a model object (0 for null or one that answers none of the kinds' interfaces).
int GetASObjectKind(Runtime::IDynamicObject* object);
// The script type name of a kind; "Object" for 0 and unknown numbers.
const char* GetASObjectTypeName(int kind);
// The size of the kind's proxy: the byte offset of the first member slot of its script object.
int GetASProxySize(int kind);
// The interface that the object answers for the kind (the one its proxy is built over); null for
// kind 0, an unknown kind or an object without it.
void* GetASObjectInterface(Runtime::IDynamicObject* object, int kind);

// Registration of the script types of namespace Tv (typeName null) and of the script classes
// derived from them (typeName given, which also gets the kind's implicit cast). Each registers
// its parent type's declarations first, in nameSpace, and restores the engine's default
// namespace. False only for a null engine; single registrations are not checked.
//
// libraryOptions: the script library's option text that decides the calling convention (the
// generic one for a library without native calls); null asks the library (asGetLibraryOptions).
bool RegisterASObjectType(AngelScript::asIScriptEngine* engine, const char* typeName,
                          const char* nameSpace, const char* libraryOptions = nullptr);
bool RegisterASConstParamType(AngelScript::asIScriptEngine* engine, const char* typeName,
                              const char* nameSpace, const char* libraryOptions = nullptr);
bool RegisterASParamType(AngelScript::asIScriptEngine* engine, const char* typeName,
                         const char* nameSpace, const char* libraryOptions = nullptr);
bool RegisterASConstStringType(AngelScript::asIScriptEngine* engine, const char* typeName,
                               const char* nameSpace, const char* libraryOptions = nullptr);
bool RegisterASStringType(AngelScript::asIScriptEngine* engine, const char* typeName,
                          const char* nameSpace, const char* libraryOptions = nullptr);
bool RegisterASConstCurveType(AngelScript::asIScriptEngine* engine, const char* typeName,
                              const char* nameSpace, const char* libraryOptions = nullptr);
bool RegisterASCurveType(AngelScript::asIScriptEngine* engine, const char* typeName,
                         const char* nameSpace, const char* libraryOptions = nullptr);
bool RegisterASConstSurfaceType(AngelScript::asIScriptEngine* engine, const char* typeName,
                                const char* nameSpace, const char* libraryOptions = nullptr);
bool RegisterASSurfaceType(AngelScript::asIScriptEngine* engine, const char* typeName,
                           const char* nameSpace, const char* libraryOptions = nullptr);
bool RegisterASConstPropertyType(AngelScript::asIScriptEngine* engine, const char* typeName,
                                 const char* nameSpace, const char* libraryOptions = nullptr);
bool RegisterASPropertyType(AngelScript::asIScriptEngine* engine, const char* typeName,
                            const char* nameSpace, const char* libraryOptions = nullptr);
// The types of groups, actions, events and collections: their Object chain and cast here; the
// groups', collections', events' and actions' own operations come with their proxies.
bool RegisterASConstGroupType(AngelScript::asIScriptEngine* engine, const char* typeName,
                              const char* nameSpace, const char* libraryOptions = nullptr);
bool RegisterASGroupType(AngelScript::asIScriptEngine* engine, const char* typeName,
                         const char* nameSpace, const char* libraryOptions = nullptr);
bool RegisterASActionType(AngelScript::asIScriptEngine* engine, const char* typeName,
                          const char* nameSpace, const char* libraryOptions = nullptr);
bool RegisterASEventType(AngelScript::asIScriptEngine* engine, const char* typeName,
                         const char* nameSpace, const char* libraryOptions = nullptr);
bool RegisterASCollectionType(AngelScript::asIScriptEngine* engine, const char* typeName,
                              const char* elementDecl, const char* nameSpace,
                              const char* libraryOptions = nullptr);

} // namespace Tovik::AppEngineAngelScript
