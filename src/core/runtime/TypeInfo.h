#pragma once

// Run-time descriptions of the interfaces under which model objects are looked up: a short name
// and the interface GUID string that dynamic objects answer to.
//
// Each interface gets its description by specialising TTypeInfoTraits next to its declaration:
//
//     template <>
//     struct Tovik::Runtime::TTypeInfoTraits<IFoo> {
//         static constexpr const char* Name = "IFoo";
//         static constexpr const char* GUID = "{...}";   // exact letter case matters
//     };
//
// An interface without one cannot be described: using TTypeInfo<I> for it does not compile.

namespace Tovik::Core {
class IEventProvider;
} // namespace Tovik::Core

namespace Tovik::Runtime {

class IRTTypeInfo {
public:
    virtual const char* GetName() const = 0;
    virtual const char* GetGUID() const = 0;
    virtual ~IRTTypeInfo() = default;
};

template <class I>
struct TTypeInfoTraits;

// The description of interface I: one process-wide object per interface, built on first use
// (thread-safe) and destroyed at unload. Two descriptions are of the same type exactly when they
// are the same object. Any thread may read it.
template <class I>
class TTypeInfo final : public IRTTypeInfo {
public:
    static IRTTypeInfo& GetInstance() {
        static TTypeInfo instance;
        return instance;
    }

    const char* GetName() const override { return TTypeInfoTraits<I>::Name; }
    const char* GetGUID() const override { return TTypeInfoTraits<I>::GUID; }

private:
    TTypeInfo() = default;
};

template <>
struct TTypeInfoTraits<Core::IEventProvider> {
    static constexpr const char* Name = "IEventProvider";
    static constexpr const char* GUID = "{BC06277B-720E-490E-A863-C52138618F0B}";
};

} // namespace Tovik::Runtime
