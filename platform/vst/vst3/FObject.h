#pragma once

#include "vst/vst3/Base.h"

#include <atomic>

namespace Steinberg {

using FClassID = const char*;

// The reference-counted object that the host's own VST3 objects derive from: the count is
// atomic, starts at 1 for the creator, and the object deletes itself when it drops to 0. A class
// deriving from it and from interfaces (FObjectWith does that) forwards the three calls of
// FUnknown here and answers its interfaces' identifiers in its own queryInterface before asking
// this one. isA answers the class name; isTypeOf answers true for that name and, when base
// classes are asked, for "FObject" (a class between them overrides it to add its own).
class FObject : public FUnknown {
public:
    TOVIK_VST3_IID(0x7F3A0010, 0x54564B30, 0x8C1D0000, 0x00000010); // own numbering

    FObject() noexcept = default;
    FObject(const FObject&) = delete;
    FObject& operator=(const FObject&) = delete;
    virtual ~FObject() = default;

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    virtual FClassID isA() const { return "FObject"; }
    virtual bool isTypeOf(FClassID name, bool askBaseClass = true) const;

    uint32 getRefCount() const noexcept { return m_refCount.load(std::memory_order_relaxed); }

protected:
    // Answers an interface found by a derived class's queryInterface: obj := it, with a
    // reference added.
    tresult answerInterface(FUnknown* found, void** obj);

private:
    std::atomic<uint32> m_refCount{1};
};

// An FObject implementing the interfaces listed: queryInterface answers each of them (with a
// reference added) besides FUnknown; the count is FObject's.
template <class... Interfaces>
class FObjectWith : public FObject, public Interfaces... {
public:
    tresult queryInterface(const TUID iid, void** obj) override {
        FUnknown* found = nullptr;
        static_cast<void>(((UidEquals(iid, Interfaces::iid) &&
                            (found = static_cast<Interfaces*>(this)) != nullptr) ||
                           ...));
        if (found != nullptr && obj != nullptr) {
            return answerInterface(found, obj);
        }
        return FObject::queryInterface(iid, obj);
    }
    uint32 addRef() override { return FObject::addRef(); }
    uint32 release() override { return FObject::release(); }
};

} // namespace Steinberg
