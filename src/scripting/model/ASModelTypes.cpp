/*
 * Registers the script types that stand for model objects and maps each model object to one of
 * fifteen numbered kinds. A kind's table row gives its script name, interface GUID and proxy size,
 * which the lookup functions read. Each Register function for a kind first runs its parent's
 * function on the same target type and then adds its own methods, so a mutable type is built up
 * from Object through its const kind. Method wrappers are generated from the C++ signatures for
 * engines that need the generic calling convention, and otherwise the methods are bound natively.
 * Kinds must be registered after those they cast to, because the cast declarations name them.
 */
#include "scripting/model/ASModelTypes.h"

#include "core/runtime/DynamicObject.h"
#include "core/runtime/TypeInfo.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/info/Forward.h"
#include "scripting/engine/ASEngine.h"
#include "scripting/engine/RaisedReturns.h"
#include "scripting/model/ASModelProxies.h"
#include "scripting/model/ASValueProxies.h"

#include <angelscript.h>
#include <angelscript/scripthandle.h>

#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Tovik::AppEngineAngelScript {

using namespace AngelScript;

namespace {

// Takes the GUID from the interface type itself, so that a table row cannot name one interface and
// carry a GUID typed in for another.
template <class I>
constexpr const char* KindGuid() {
    return Runtime::TTypeInfoTraits<I>::GUID;
}

// A row's place in the table is its kind number less one, so moving a row renumbers kinds. A
// mutable kind must stand before its const one, because the search in GetASObjectKind stops at the
// first interface that answers.
struct SModelKind {
    // The same spelling is repeated as the default name in the matching Register function, and the
    // two have to stay equal for a looked-up name to find the registered type.
    const char* typeName;
    const char* interfaceGuid;
    // Size in bytes of the C++ proxy class of this kind, not of the model object behind it.
    int proxySize;
};

// Kinds 1 to 15.
const SModelKind kModelKinds[] = {
    {"Param", KindGuid<DataModel::ICaptureParam>(), sizeof(CASCaptureParamProxy)},
    {"ConstParam", KindGuid<DataModel::IConstCaptureParam>(), sizeof(CASConstCaptureParamProxy)},
    {"String", KindGuid<DataModel::ICaptureString>(), sizeof(CASCaptureStringProxy)},
    {"ConstString", KindGuid<DataModel::IConstCaptureString>(), sizeof(CASConstCaptureStringProxy)},
    {"Curve", KindGuid<DataModel::ICaptureCurve>(), sizeof(CASCaptureCurveProxy)},
    {"ConstCurve", KindGuid<DataModel::IConstCaptureCurve>(), sizeof(CASConstCaptureCurveProxy)},
    {"Surface", KindGuid<DataModel::ICaptureSurface>(), sizeof(CASCaptureSurfaceProxy)},
    {"ConstSurface", KindGuid<DataModel::IConstCaptureSurface>(),
     sizeof(CASConstCaptureSurfaceProxy)},
    {"Property", KindGuid<DataModel::ICaptureCustomProperty>(),
     sizeof(CASCaptureCustomPropertyProxy)},
    {"ConstProperty", KindGuid<DataModel::IConstCaptureCustomProperty>(),
     sizeof(CASConstCaptureCustomPropertyProxy)},
    {"Group", KindGuid<DataModel::IObjectsGroup>(), sizeof(CASObjectsGroupProxy)},
    {"ConstGroup", KindGuid<DataModel::IConstObjectsGroup>(), sizeof(CASConstObjectsGroupProxy)},
    {"Action", KindGuid<DataModel::Objects::IConstAction>(), sizeof(CASConstActionProxy)},
    {"Collection", KindGuid<DataModel::IConstCollection>(), sizeof(CASCollectionProxy)},
    {"Event", KindGuid<Core::IEventProvider>(), sizeof(CASEventProviderProxy)},
};
// Taken from the table, so a new row widens the range that FindKind and GetASObjectKind accept
// without another edit.
constexpr int kKindCount = static_cast<int>(std::size(kModelKinds));

// Kinds count from 1 and rows from 0: kind 1 gives row 0, kind 15 gives row 14, while 0, 16 and
// negative numbers give null, which the callers turn into their defaults for a plain object.
const SModelKind* FindKind(int kind) {
    return kind >= 1 && kind <= kKindCount ? &kModelKinds[kind - 1] : nullptr;
}

// ---- the generic calling convention: one wrapper per method, made from its signature

template <class M>
struct SMethodTraits;
// The primary template has no body, so a method pointer that fits neither specialisation stops the
// build. A method marked noexcept is one such case, since noexcept is part of its type.
template <class C, class R, class... A>
struct SMethodTraits<R (C::*)(A...)> {
    using Object = C;
    using Result = R;
    using Arguments = std::tuple<A...>;
};
// Object is const here, so a const method is called through a pointer to const. The arguments and
// the result are taken apart exactly as for a non-const method.
template <class C, class R, class... A>
struct SMethodTraits<R (C::*)(A...) const> {
    using Object = const C;
    using Result = R;
    using Arguments = std::tuple<A...>;
};

// Reads one argument by the C++ parameter type, not by the script declaration. The types handled
// are double, bool, unsigned, a function handle and references; any other parameter type fails to
// compile and needs a branch of its own.
template <class T>
T GenericArgument(asIScriptGeneric* generic, asUINT index) {
    if constexpr (std::is_same_v<T, double>) {
        return generic->GetArgDouble(index);
    } else if constexpr (std::is_same_v<T, bool>) {
        return generic->GetArgByte(index) != 0;
    } else if constexpr (std::is_same_v<T, unsigned>) {
        return generic->GetArgDWord(index);
    } else if constexpr (std::is_same_v<T, asIScriptFunction*>) {
        // The method takes the handle over, as in the native convention. The library's default
        // generic-call mode hands it over so too; only its old mode releases it after the call.
        auto* function = static_cast<asIScriptFunction*>(generic->GetArgAddress(index));
        // In mode 0 the library releases its reference after the call, although the method has
        // taken that same reference over. The extra reference balances this release; without it a
        // kept callback could be destroyed while still registered. A null handle has nothing to
        // count.
        if (function && generic->GetEngine()->GetEngineProperty(asEP_GENERIC_CALL_MODE) == 0)
            function->AddRef();
        return function;
    } else {
        // The argument's address is that of the script's object, so the method works on the object
        // itself and no copy is made.
        static_assert(std::is_reference_v<T>, "objects are passed by reference");
        return *static_cast<std::remove_reference_t<T>*>(generic->GetArgAddress(index));
    }
}

// Unpacks the arguments, calls the method and stores the result as its C++ type demands. For the
// surface's opCall(double,double) Index is 0, 1, so the call becomes Call(GetArgDouble(0),
// GetArgDouble(1)).
template <auto Method, std::size_t... Index>
void CallGeneric(asIScriptGeneric* generic, std::index_sequence<Index...>) {
    using Traits = SMethodTraits<decltype(Method)>;
    using Result = typename Traits::Result;
    // The engine hands over an untyped pointer, which is read as the class that declares the
    // method. For a base's method on a derived proxy this holds only while the base lies at the
    // start of the object, so proxies must not gain a second base in front of it.
    auto* self = static_cast<typename Traits::Object*>(generic->GetObject());
    // The call is wrapped so that each branch below can run it exactly once at the place where its
    // result is stored. The explicit return type keeps a reference result a reference instead of
    // decaying to a copy.
    auto call = [&]() -> Result {
        return (self->*Method)(
            GenericArgument<std::tuple_element_t<Index, typename Traits::Arguments>>(generic,
                                                                                     Index)...);
    };
    if constexpr (std::is_void_v<Result>) {
        call();
    } else if constexpr (std::is_same_v<Result, double>) {
        generic->SetReturnDouble(call());
    } else if constexpr (std::is_same_v<Result, bool>) {
        generic->SetReturnByte(call() ? 1 : 0);
    } else if constexpr (std::is_same_v<Result, std::string>) {
        // The return location is raw memory, so the string has to be constructed there; assigning
        // would treat garbage as an existing string. The engine destroys the value later. The same
        // holds for the script handle below.
        new (generic->GetAddressOfReturnLocation()) std::string(call());
    } else if constexpr (std::is_same_v<Result, CScriptHandle>) {
        new (generic->GetAddressOfReturnLocation()) CScriptHandle(call());
    } else if constexpr (std::is_pointer_v<Result>) {
        // A handle the method made for the script, or an object the script only borrows.
        generic->SetReturnAddress(call());
    } else {
        static_assert(std::is_reference_v<Result>, "proxies answer themselves by reference");
        // Only the address is passed on, so the method must return something that outlives the
        // call, such as the proxy itself.
        generic->SetReturnAddress(&call());
    }
}

// Has the plain signature that the engine requires of a generic function, with the method fixed at
// compile time. A method without parameters gets an empty index sequence, one with two gets 0, 1.
template <auto Method>
void GenericMethod(asIScriptGeneric* generic) {
    using Arguments = typename SMethodTraits<decltype(Method)>::Arguments;
    CallGeneric<Method>(generic, std::make_index_sequence<std::tuple_size_v<Arguments>>{});
}

// The implicit casts of the type lattice: the same object, one more handle.
CASProxyBase* CastProxy(CASProxyBase* self) {
    // A returned handle carries a reference that the script releases when it is done. Without this
    // one, each cast would take a reference away from the object's other holders.
    self->AddRef();
    return self;
}

// The generic twin of CastProxy, which has no member function pointer for GenericMethod to wrap.
void GenericCastProxy(asIScriptGeneric* generic) {
    generic->SetReturnAddress(CastProxy(static_cast<CASProxyBase*>(generic->GetObject())));
}

// Registers the declarations of one type in the chosen convention.
struct SRegistrar {
    asIScriptEngine* engine;
    const char* type;
    bool generic;

    // A method that returns a handle answers null once it raised (RaisedReturns.h).
    template <auto M>
    void Method(const char* declaration) const {
        using namespace AngelScriptEngine;
        // Decided from the declaration text, because the C++ type is not enough: GetElement
        // returns a pointer, yet scripts see its result declared as a reference.
        const bool handle = ReturnsHandle(ERegistrationKind::Method, declaration);
        if (generic) {
            engine->RegisterObjectMethod(type, declaration,
                                         handle ? asFUNCTION(UnlessRaisedGeneric<GenericMethod<M>>)
                                                : asFUNCTION(GenericMethod<M>),
                                         asCALL_GENERIC);
            return;
        }
        // The compile-time test keeps SUnlessRaised from being instantiated for methods whose
        // result is no pointer; the run-time test inside it then picks out the declarations that
        // return a handle. The replacement is a free function taking the object first, hence the
        // other calling convention.
        if constexpr (std::is_pointer_v<typename SMethodTraits<decltype(M)>::Result>) {
            if (handle) {
                engine->RegisterObjectMethod(type, declaration, asFUNCTION(SUnlessRaised<M>::Call),
                                             asCALL_CDECL_OBJFIRST);
                return;
            }
        }
        // The size of the member pointer selects the conversion, as it can differ between
        // compilers and class layouts.
        engine->RegisterObjectMethod(type, declaration, asSMethodPtr<sizeof(M)>::Convert(M),
                                     asCALL_THISCALL);
    }
    template <auto M>
    void Behaviour(asEBehaviours behaviour, const char* declaration) const {
        // Behaviours are bound without the wrapper for raised exceptions, as the ones registered
        // here, AddRef and Release, return nothing.
        if (generic)
            engine->RegisterObjectBehaviour(type, behaviour, declaration,
                                            asFUNCTION(GenericMethod<M>), asCALL_GENERIC);
        else
            engine->RegisterObjectBehaviour(type, behaviour, declaration,
                                            asSMethodPtr<sizeof(M)>::Convert(M), asCALL_THISCALL);
    }
    void Cast(const char* declaration) const {
        if (generic)
            engine->RegisterObjectMethod(type, declaration, asFUNCTION(GenericCastProxy),
                                         asCALL_GENERIC);
        else
            engine->RegisterObjectMethod(type, declaration, asFUNCTION(CastProxy),
                                         asCALL_CDECL_OBJLAST);
    }
};

// A given options string decides the convention in place of the linked library's own; null asks
// the library. Every link of a chain receives the same string, so that one type does not mix
// conventions.
bool UsesGeneric(const char* libraryOptions) {
    return AngelScriptEngine::UsesGenericCalls(libraryOptions ? libraryOptions
                                                              : asGetLibraryOptions());
}

// Registrations go into their namespace; the engine's default namespace is restored after.
class CNamespaceScope {
public:
    // Scopes nest: with default A, registering Param in Tv opens three of them. The outer one
    // saves A and the two inner ones save Tv, so each parent leaves Tv in force for the methods
    // that follow, and A returns at the end.
    CNamespaceScope(asIScriptEngine* engine, const char* nameSpace)
        : m_engine(engine) {
        const char* current = engine->GetDefaultNamespace();
        // Copied, so that restoring does not depend on how long the engine keeps the string behind
        // its pointer.
        m_saved = current ? current : "";
        engine->SetDefaultNamespace(nameSpace ? nameSpace : "");
    }
    ~CNamespaceScope() { m_engine->SetDefaultNamespace(m_saved.c_str()); }
    // A copy would restore the namespace a second time, possibly in the middle of another
    // registration.
    CNamespaceScope(const CNamespaceScope&) = delete;
    CNamespaceScope& operator=(const CNamespaceScope&) = delete;

private:
    asIScriptEngine* m_engine;
    std::string m_saved;
};

using FRegisterParent = bool (*)(asIScriptEngine*, const char*, const char*, const char*);
using FRegisterMethods = void (*)(const SRegistrar&);

// One link of the chain: the parent's declarations on the target, then the kind's own, then,
// for a derived type, the kind's cast.
bool RegisterChained(asIScriptEngine* engine, const char* typeName, const char* nameSpace,
                     const char* libraryOptions, const char* kindName, FRegisterParent parent,
                     FRegisterMethods methods, const char* castDeclaration) {
    // Has to come before the scope, whose constructor already calls the engine.
    if (!engine)
        return false;
    const CNamespaceScope scope(engine, nameSpace);
    const char* target = typeName ? typeName : kindName;
    // The parent always gets a name, so it treats the target as derived and adds its own cast.
    // Registering Gain as a Param thus creates the type once, in RegisterASObjectType, and gives
    // it casts to Object, ConstParam and Param in that order. The parent must run first, since
    // methods can only be added to an existing type.
    parent(engine, target, nameSpace, libraryOptions);
    const SRegistrar registrar{engine, target, UsesGeneric(libraryOptions)};
    if (methods)
        methods(registrar);
    // Without a type name the kind is registering itself, and the cast would lead from the type to
    // itself.
    if (typeName)
        registrar.Cast(castDeclaration);
    return true;
}

// In these lists nothing checks a declaration against its C++ method: the generic wrapper reads
// arguments by the C++ types, the engine passes them by the declared ones. Change both together,
// including const and the order of parameters.
void RegisterConstParamMethods(const SRegistrar& r) {
    using P = CASConstCaptureParamProxy;
    r.Method<&P::Value>("double opImplConv() const");
    r.Method<&P::Add>("double opAdd(double) const");
    r.Method<&P::Subtract>("double opSub(double) const");
    r.Method<&P::Multiply>("double opMul(double) const");
    r.Method<&P::Divide>("double opDiv(double) const");
}

// Adds only what writes; reading and arithmetic come from the ConstParam link of the chain. The
// C++ names differ where the script overloads one operator, because the address of an overloaded
// method could not be deduced as a template argument.
void RegisterParamMethods(const SRegistrar& r) {
    using P = CASCaptureParamProxy;
    r.Method<&P::Assign>("Tv::Param &opAssign(double)");
    r.Method<&P::AssignBool>("Tv::Param &opAssign(bool)");
    r.Method<&P::PostIncrement>("Tv::Param &opPostInc()");
    r.Method<&P::PostDecrement>("Tv::Param &opPostDec()");
    r.Method<&P::AddAssign>("Tv::Param &opAddAssign(double)");
    r.Method<&P::SubtractAssign>("Tv::Param &opSubAssign(double)");
    r.Method<&P::MultiplyAssign>("Tv::Param &opMulAssign(double)");
    r.Method<&P::DivideAssign>("Tv::Param &opDivAssign(double)");
}

// ConstString is written without its namespace and so is looked up from the default one, which
// must be Tv or lie within it. The same goes for the other unqualified const kinds in the lists
// below.
void RegisterConstStringMethods(const SRegistrar& r) {
    using P = CASConstCaptureStringProxy;
    r.Method<&P::Value>("string opImplConv() const");
    r.Method<&P::Append>("string opAdd(const ConstString &in) const");
    r.Method<&P::AppendText>("string opAdd(const string &in) const");
}

// A reference declared without in or out counts as inout. For a value type such as string the
// library accepts that only when asEP_ALLOW_UNSAFE_REFERENCES is set on the engine.
void RegisterStringMethods(const SRegistrar& r) {
    using P = CASCaptureStringProxy;
    r.Method<&P::AssignText>("String &opAssign(const string&)");
    r.Method<&P::Assign>("String &opAssign(const ConstString&)");
    r.Method<&P::AppendAssign>("String &opAddAssign(const ConstString&)");
    r.Method<&P::AppendAssignText>("String &opAddAssign(const string&)");
}

// opCall lets scripts evaluate the object like a function, as in curve(0.5).
void RegisterConstCurveMethods(const SRegistrar& r) {
    r.Method<&CASConstCaptureCurveProxy::Call>("double opCall(double)const");
}

void RegisterCurveMethods(const SRegistrar& r) {
    r.Method<&CASCaptureCurveProxy::Assign>("Tv::Curve &opAssign(const ConstCurve & )");
}

void RegisterConstSurfaceMethods(const SRegistrar& r) {
    r.Method<&CASConstCaptureSurfaceProxy::Call>("double opCall(double,double)const");
}

void RegisterSurfaceMethods(const SRegistrar& r) {
    r.Method<&CASCaptureSurfaceProxy::Assign>("Tv::Surface &opAssign(const ConstSurface & )");
}

void RegisterConstPropertyMethods(const SRegistrar& r) {
    r.Method<&CASConstCaptureCustomPropertyProxy::SaveTo>("bool SaveTo(dictionary&)const");
}

// The source is declared as a const kind, so a mutable Property or Curve can be assigned too,
// through the implicit cast that its chain registered.
void RegisterPropertyMethods(const SRegistrar& r) {
    using P = CASCaptureCustomPropertyProxy;
    r.Method<&P::LoadFrom>("bool LoadFrom(const dictionary&)");
    r.Method<&P::Assign>("Tv::Property &opAssign(const ConstProperty & )");
    r.Method<&P::AssignCurve>("Tv::Property &opAssign(const ConstCurve & )");
}

// The types dictionary, ref, string and array must already be registered on the engine, or these
// declarations cannot be resolved.
void RegisterConstGroupMethods(const SRegistrar& r) {
    using P = CASConstObjectsGroupProxy;
    r.Method<&P::SaveTo>("bool SaveTo(dictionary&)const");
    r.Method<&P::GetMember>("ref@ opIndex(const string &in)const");
    r.Method<&P::GetKeys>("array<string> @getKeys() const");
}

void RegisterGroupMethods(const SRegistrar& r) {
    using P = CASObjectsGroupProxy;
    r.Method<&P::LoadFrom>("bool LoadFrom(const dictionary&)");
    r.Method<&P::Assign>("Tv::Group &opAssign(const ConstGroup & )");
    r.Method<&P::Add>("bool add(const string &in id,const string &in alias)");
    r.Method<&P::Remove>("void remove(const string &in alias)");
}

void RegisterActionMethods(const SRegistrar& r) {
    r.Method<&CASConstActionProxy::Call>("void opCall()");
}

// Passing a CallbackFunc handle gives the method a reference that it must release or keep.
// GenericArgument preserves this rule in the generic convention, so both conventions can share
// these methods.
void RegisterEventMethods(const SRegistrar& r) {
    using P = CASEventProviderProxy;
    r.Method<&P::AddCallback>("Tv::Event& opAddAssign(CallbackFunc@ cb)");
    r.Method<&P::RemoveCallback>("Tv::Event& opSubAssign(CallbackFunc@ cb)");
}

} // namespace

// The lowest matching kind wins: an object that answers both ICaptureParam and IConstCaptureParam
// is found at kind 1 and never tested for kind 2. Null, or an object that answers none of the
// interfaces, is a plain object.
int GetASObjectKind(Runtime::IDynamicObject* object) {
    if (!object)
        return kASObject;
    for (int kind = 1; kind <= kKindCount; ++kind)
        if (object->GetInterface(kModelKinds[kind - 1].interfaceGuid))
            return kind;
    return kASObject;
}

const char* GetASObjectTypeName(int kind) {
    const SModelKind* found = FindKind(kind);
    return found ? found->typeName : "Object";
}

// An unknown kind gets the size of the common base, in line with the plain Object name it gets
// above.
int GetASProxySize(int kind) {
    const SModelKind* found = FindKind(kind);
    return found ? found->proxySize : static_cast<int>(sizeof(CASProxyBase));
}

// The untyped result may be cast only to the interface of that kind's row, so kind 1 gives an
// ICaptureParam. It is null for a null object, an unknown kind or an interface that the object
// does not answer.
void* GetASObjectInterface(Runtime::IDynamicObject* object, int kind) {
    const SModelKind* found = FindKind(kind);
    return object && found ? object->GetInterface(found->interfaceGuid) : nullptr;
}

// The root of every chain and the one place that creates the type. A repeated call for the same
// name in the same namespace would therefore declare it twice.
bool RegisterASObjectType(asIScriptEngine* engine, const char* typeName, const char* nameSpace,
                          const char* libraryOptions) {
    if (!engine)
        return false;
    const CNamespaceScope scope(engine, nameSpace);
    const char* target = typeName ? typeName : "Object";
    // The size is 0 because the engine handles reference types by pointer only. AddRef and Release
    // below are what make handles to them possible; no factory is registered here.
    engine->RegisterObjectType(target, 0, asOBJ_REF);
    const SRegistrar registrar{engine, target, UsesGeneric(libraryOptions)};
    registrar.Behaviour<&CASProxyBase::AddRef>(asBEHAVE_ADDREF, "void f()");
    registrar.Behaviour<&CASProxyBase::Release>(asBEHAVE_RELEASE, "void f()");
    if (typeName)
        registrar.Cast("Tv::Object@ opImplCast()");
    return true;
}

bool RegisterASConstParamType(asIScriptEngine* engine, const char* typeName, const char* nameSpace,
                              const char* libraryOptions) {
    return RegisterChained(engine, typeName, nameSpace, libraryOptions, "ConstParam",
                           RegisterASObjectType, RegisterConstParamMethods,
                           "Tv::ConstParam@ opImplCast()");
}

// The direct parent is ConstParam, not Object; the plain type and its reference counting arrive
// through that parent. The other mutable kinds are linked in the same way.
bool RegisterASParamType(asIScriptEngine* engine, const char* typeName, const char* nameSpace,
                         const char* libraryOptions) {
    return RegisterChained(engine, typeName, nameSpace, libraryOptions, "Param",
                           RegisterASConstParamType, RegisterParamMethods,
                           "Tv::Param@ opImplCast()");
}

bool RegisterASConstStringType(asIScriptEngine* engine, const char* typeName, const char* nameSpace,
                               const char* libraryOptions) {
    return RegisterChained(engine, typeName, nameSpace, libraryOptions, "ConstString",
                           RegisterASObjectType, RegisterConstStringMethods,
                           "Tv::ConstString@ opImplCast()");
}

bool RegisterASStringType(asIScriptEngine* engine, const char* typeName, const char* nameSpace,
                          const char* libraryOptions) {
    return RegisterChained(engine, typeName, nameSpace, libraryOptions, "String",
                           RegisterASConstStringType, RegisterStringMethods,
                           "Tv::String@ opImplCast()");
}

bool RegisterASConstCurveType(asIScriptEngine* engine, const char* typeName, const char* nameSpace,
                              const char* libraryOptions) {
    return RegisterChained(engine, typeName, nameSpace, libraryOptions, "ConstCurve",
                           RegisterASObjectType, RegisterConstCurveMethods,
                           "Tv::ConstCurve@ opImplCast()");
}

bool RegisterASCurveType(asIScriptEngine* engine, const char* typeName, const char* nameSpace,
                         const char* libraryOptions) {
    return RegisterChained(engine, typeName, nameSpace, libraryOptions, "Curve",
                           RegisterASConstCurveType, RegisterCurveMethods,
                           "Tv::Curve@ opImplCast()");
}

bool RegisterASConstSurfaceType(asIScriptEngine* engine, const char* typeName,
                                const char* nameSpace, const char* libraryOptions) {
    return RegisterChained(engine, typeName, nameSpace, libraryOptions, "ConstSurface",
                           RegisterASObjectType, RegisterConstSurfaceMethods,
                           "Tv::ConstSurface@ opImplCast()");
}

bool RegisterASSurfaceType(asIScriptEngine* engine, const char* typeName, const char* nameSpace,
                           const char* libraryOptions) {
    return RegisterChained(engine, typeName, nameSpace, libraryOptions, "Surface",
                           RegisterASConstSurfaceType, RegisterSurfaceMethods,
                           "Tv::Surface@ opImplCast()");
}

bool RegisterASConstPropertyType(asIScriptEngine* engine, const char* typeName,
                                 const char* nameSpace, const char* libraryOptions) {
    return RegisterChained(engine, typeName, nameSpace, libraryOptions, "ConstProperty",
                           RegisterASObjectType, RegisterConstPropertyMethods,
                           "Tv::ConstProperty@ opImplCast()");
}

bool RegisterASPropertyType(asIScriptEngine* engine, const char* typeName, const char* nameSpace,
                            const char* libraryOptions) {
    return RegisterChained(engine, typeName, nameSpace, libraryOptions, "Property",
                           RegisterASConstPropertyType, RegisterPropertyMethods,
                           "Tv::Property@ opImplCast()");
}

bool RegisterASConstGroupType(asIScriptEngine* engine, const char* typeName, const char* nameSpace,
                              const char* libraryOptions) {
    return RegisterChained(engine, typeName, nameSpace, libraryOptions, "ConstGroup",
                           RegisterASObjectType, RegisterConstGroupMethods,
                           "Tv::ConstGroup@ opImplCast()");
}

bool RegisterASGroupType(asIScriptEngine* engine, const char* typeName, const char* nameSpace,
                         const char* libraryOptions) {
    return RegisterChained(engine, typeName, nameSpace, libraryOptions, "Group",
                           RegisterASConstGroupType, RegisterGroupMethods,
                           "Tv::Group@ opImplCast()");
}

bool RegisterASActionType(asIScriptEngine* engine, const char* typeName, const char* nameSpace,
                          const char* libraryOptions) {
    return RegisterChained(engine, typeName, nameSpace, libraryOptions, "Action",
                           RegisterASObjectType, RegisterActionMethods, "Tv::Action@ opImplCast()");
}

bool RegisterASEventType(asIScriptEngine* engine, const char* typeName, const char* nameSpace,
                         const char* libraryOptions) {
    // The callback signature is shared by all event types, so only the registration of Event
    // itself declares it; a second declaration of the name would conflict. It must precede the
    // methods that mention it, and derived event types need Event registered first. A null engine
    // falls through to RegisterChained, which answers false.
    if (engine && !typeName) {
        const CNamespaceScope scope(engine, nameSpace);
        engine->RegisterFuncdef("void CallbackFunc()");
    }
    return RegisterChained(engine, typeName, nameSpace, libraryOptions, "Event",
                           RegisterASObjectType, RegisterEventMethods, "Tv::Event@ opImplCast()");
}

// Stands outside the chain helper because the index operator depends on the element type of each
// collection. The type gets the cast to Object but none to Collection, and even Collection itself
// gets it, since the name passed on is never null.
bool RegisterASCollectionType(asIScriptEngine* engine, const char* typeName,
                              const char* elementDecl, const char* nameSpace,
                              const char* libraryOptions) {
    if (!engine)
        return false;
    const char* target = typeName ? typeName : "Collection";
    RegisterASObjectType(engine, target, nameSpace, libraryOptions);
    // Without an element declaration the type is registered with no index operator.
    if (elementDecl && *elementDecl) {
        const CNamespaceScope scope(engine, nameSpace);
        const SRegistrar registrar{engine, target, UsesGeneric(libraryOptions)};
        const std::string element = elementDecl;
        // For the element Tv::Param this declares "Tv::Param& opIndex(uint)" and, below, its const
        // form. Both run the same GetElement; the const form keeps elements of a read-only
        // collection read-only. The joined text lives until the call ends, which suffices because
        // the engine parses it during registration.
        registrar.Method<&CASCollectionProxy::GetElement>((element + "& opIndex(uint)").c_str());
        registrar.Method<&CASCollectionProxy::GetElement>(
            ("const " + element + "& opIndex(uint)const").c_str());
    }
    return true;
}

} // namespace Tovik::AppEngineAngelScript
