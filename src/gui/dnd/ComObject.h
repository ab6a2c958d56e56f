#pragma once

#include "win/Ole.h"

namespace Tovik::GUI {

// The IUnknown part of the drag-and-drop objects: answers IUnknown and the object's own interface,
// counts references (not atomic: one thread) and deletes the object at the last Release. Objects
// start with one reference, their creator's.
template <class Interface>
class TComObject : public Interface {
public:
    Platform::Win::HRESULT QueryInterface(const Platform::Win::IID& iid, void** object) override {
        if (!object)
            return Platform::Win::E_POINTER;
        if (iid == Platform::Win::IID_IUnknown || iid == *m_ownInterface) {
            AddRef();
            *object = static_cast<Interface*>(this);
            return Platform::Win::S_OK;
        }
        *object = nullptr;
        return Platform::Win::E_NOINTERFACE;
    }
    Platform::Win::ULONG AddRef() override { return ++m_references; }
    Platform::Win::ULONG Release() override {
        const Platform::Win::ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    explicit TComObject(const Platform::Win::IID& ownInterface)
        : m_ownInterface(&ownInterface) {}
    virtual ~TComObject() = default;

private:
    const Platform::Win::IID* m_ownInterface;
    Platform::Win::ULONG m_references = 1;
};

} // namespace Tovik::GUI
