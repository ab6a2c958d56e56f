/*
 * Implements reference counting and identifier lookup for host objects, with each successful
 * lookup taking a reference through answerInterface that the caller must release.
 */
#include "vst/vst3/FObject.h"

namespace Steinberg {

tresult FObject::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) {
        return kInvalidArgument;
    }
    if (UidEquals(iid, FUnknown::iid) || UidEquals(iid, FObject::iid)) {
        return answerInterface(this, obj);
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 FObject::addRef() {
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 FObject::release() {
    // Acquire-release ordering makes other threads' earlier writes to the object visible before
    // the thread that reaches 0 deletes it.
    const uint32 remaining = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining == 0) {
        delete this;
    }
    // The local copy is returned because m_refCount may already be destroyed.
    return remaining;
}

bool FObject::isTypeOf(FClassID name, bool askBaseClass) const {
    if (name == nullptr) {
        return false;
    }
    return std::strcmp(name, isA()) == 0 || (askBaseClass && std::strcmp(name, "FObject") == 0);
}

tresult FObject::answerInterface(FUnknown* found, void** obj) {
    addRef();
    *obj = found;
    return kResultOk;
}

} // namespace Steinberg
