#pragma once

#include "core/text/StringUtils.h"

#include <memory>
#include <new>

// The process-wide class registry: concrete classes and interfaces are named by GUID strings, and
// stored documents, clipboard data and skins create objects from a (class GUID, interface GUID)
// pair at run time.
//
// Registering a class (in the class's own .cpp, so that the registration is part of the library):
//
//     class CFoo : public IFoo {
//     public:
//         static constexpr const char* ClassGUID = "{...}";   // exact letter case matters
//         ...
//     };
//     // IFoo declares: static constexpr const char* InterfaceGUID = "{...}";
//
//     template class Tovik::Runtime::TStaticFactory<CFoo, IFoo>;
//
// The explicit instantiation makes the library run the registration while it loads, and exports
// the flag TStaticFactory<CFoo, IFoo>::registered with its result. Types that cannot carry the
// constants (the scalars) specialise TClassGUID / TInterfaceGUID instead.

namespace Tovik::Runtime {

// Creates objects of a class as one of its interfaces. The result is already converted to the
// requested interface; the caller owns it.
class IObjectFactory {
public:
    // A new object, or null when this factory does not make that class as that interface.
    virtual void* CreateObject(const char* classGUID, const char* interfaceGUID) = 0;
    virtual ~IObjectFactory() = default;
};

// The class GUID of C: by default the class constant C::ClassGUID.
template <class C>
struct TClassGUID {
    static constexpr const char* Value = C::ClassGUID;
};

// The interface GUID of I: by default the interface constant I::InterfaceGUID.
template <class I>
struct TInterfaceGUID {
    static constexpr const char* Value = I::InterfaceGUID;
};

// The scalar types are registered with one GUID that is both their class and interface GUID.
template <>
struct TClassGUID<char> {
    static constexpr const char* Value = "{48317915-FFB3-43b3-BE98-21A9441D79C3}";
};
template <>
struct TClassGUID<float> {
    static constexpr const char* Value = "{D7393EC0-18C1-4733-B0B0-26C5E5CBFBE9}";
};
template <>
struct TClassGUID<double> {
    static constexpr const char* Value = "{78341601-E4A6-4c98-88F4-79B2619C9AE1}";
};
template <>
struct TInterfaceGUID<char> : TClassGUID<char> {};
template <>
struct TInterfaceGUID<float> : TClassGUID<float> {};
template <>
struct TInterfaceGUID<double> : TClassGUID<double> {};

// Free functions through which the rest of the system reaches the one registry.
//
// Registration happens while the library loads, on the loading thread, and takes no lock; after
// that the registry never changes, so IsObjectRegistered and CreateObject may be called from any
// thread at the same time. Registering at run time while others look up is not supported.

// True when the pair was added; false when it was registered already (the first factory stays).
bool RegisterObjectFactory(const char* classGUID, const char* interfaceGUID,
                           IObjectFactory* factory);
bool IsObjectRegistered(const char* classGUID, const char* interfaceGUID);
// A new object of the class seen as the interface, owned by the caller (who casts it to the
// interface it named); null, and nothing reported, when the pair is not registered or memory runs
// out.
void* CreateObject(const char* classGUID, const char* interfaceGUID);

// The registry: one map from "classGUID-interfaceGUID" to the factory of that pair. GUIDs compare
// byte for byte, letter case included; a null GUID counts as empty. The registry owns copies of
// its keys, never the factories (they are the function-local TObjectFactory instances).
//
// One instance per process, a function-local static built on first use, so registrations from
// any translation unit may run in any order during loading. Threads: see the free functions.
// Not for the audio thread (creation allocates).
class CObjectsFactory : public virtual IObjectFactory {
public:
    static CObjectsFactory& GetInstance();

    bool Register(const char* classGUID, const char* interfaceGUID, IObjectFactory* factory);
    bool IsRegistered(const char* classGUID, const char* interfaceGUID) const;
    // Asks the stored factory with the caller's two strings and returns its answer unchanged;
    // null when memory runs out on the way.
    void* CreateObject(const char* classGUID, const char* interfaceGUID) override;

    // Number of registered pairs, so that a test can prove that every registration the library
    // makes is one it expects.
    int GetCount() const;

    CObjectsFactory(const CObjectsFactory&) = delete;
    CObjectsFactory& operator=(const CObjectsFactory&) = delete;

private:
    CObjectsFactory();
    ~CObjectsFactory() override;

    struct CMap;
    std::unique_ptr<CMap> m_map;
};

// The factory of one pair: class C seen as interface I. Exactly one instance per pair, created on
// first use and destroyed when the library unloads; it has no state, so any thread may use it.
template <class C, class I>
class TObjectFactory : public virtual IObjectFactory {
public:
    static IObjectFactory* GetInstance() {
        static TObjectFactory instance;
        return &instance;
    }

    // Deletes an object given as an I pointer. Only the interface GUID is compared, so the factory
    // of any class registered for I accepts any object seen as I. A null object deletes nothing.
    // False (and nothing deleted) when the GUID is not I's.
    virtual bool DestroyObject(const char* interfaceGUID, void* object) {
        if (!Core::StringUtils::AreEqual(interfaceGUID, TInterfaceGUID<I>::Value))
            return false;
        delete static_cast<I*>(object);
        return true;
    }

    // A new C (default-constructed; scalars start at zero) seen as I, when both GUIDs are this
    // pair's exactly; otherwise null. Also null when memory runs out, in the object's allocation
    // or its construction: readers of stored documents test the result, they do not catch.
    void* CreateObject(const char* classGUID, const char* interfaceGUID) override {
        if (!Core::StringUtils::AreEqual(classGUID, TClassGUID<C>::Value) ||
            !Core::StringUtils::AreEqual(interfaceGUID, TInterfaceGUID<I>::Value))
            return nullptr;
        try {
            I* object = new C();
            return object;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

private:
    TObjectFactory() = default;
};

// Holds the result of registering TObjectFactory<C, I>. Instantiating the class explicitly (see
// the top of this file) runs the registration during loading and exports the flag; nothing in
// the library reads it.
template <class C, class I>
class TStaticFactory {
public:
    static const bool registered;

private:
    static bool Register() {
        IObjectFactory* factory = TObjectFactory<C, I>::GetInstance();
        return RegisterObjectFactory(TClassGUID<C>::Value, TInterfaceGUID<I>::Value, factory);
    }
};

template <class C, class I>
const bool TStaticFactory<C, I>::registered = TStaticFactory<C, I>::Register();

} // namespace Tovik::Runtime
