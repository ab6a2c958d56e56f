#pragma once

namespace Tovik::Core {

// Something that may be deleted through its interface.
class IDestroy {
public:
    virtual ~IDestroy() = default;
};

// A type-erased holder of one object: code that stores holders of different interfaces side by
// side (a dynamic object's interface map) reads the object back through these and casts it to
// the interface it was stored as.
class IVoid : public virtual IDestroy {
public:
    virtual const void* GetConstPointer() const = 0;
    virtual void* GetPointer() = 0;
};

// Holder of one object pointer with an ownership flag: owned objects are deleted through their
// virtual destructor when the holder lets go of them (Set to another object, or destruction);
// borrowed ones are left alone. The pointer may be null.
//
// Not copyable (two holders would delete the same object); TOwnershipWithClone copies by cloning.
// One thread at a time; no locking.
template <class T>
class TOwnership : public IVoid {
public:
    explicit TOwnership(T* object = nullptr, bool owned = true)
        : m_object(object)
        , m_owned(owned) {}

    ~TOwnership() override {
        if (m_owned && m_object)
            delete m_object;
        m_object = nullptr;
    }

    TOwnership(const TOwnership&) = delete;
    TOwnership& operator=(const TOwnership&) = delete;

    // Replaces the held object. The previous one is deleted when it was owned and is not the new
    // object, so setting the object already held (to change only the flag) is safe.
    void Set(T* object, bool owned) {
        if (m_owned && m_object && m_object != object)
            delete m_object;
        m_object = object;
        m_owned = owned;
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    bool IsOwned() const { return m_owned; }

    const void* GetConstPointer() const override { return m_object; }
    void* GetPointer() override { return const_cast<void*>(static_cast<const void*>(m_object)); }

private:
    T* m_object;
    bool m_owned;
};

// TOwnership for the cloneable value kinds (functions, binary functions, constants, property
// values; T has `Clone() const` returning a new T). A copy holds its own clone of the source's
// object and owns it, whatever the source's flag, so copies never share an object.
template <class T>
class TOwnershipWithClone : public TOwnership<T> {
public:
    explicit TOwnershipWithClone(T* object = nullptr, bool owned = true)
        : TOwnership<T>(object, owned) {}

    TOwnershipWithClone(const TOwnershipWithClone& other)
        : TOwnership<T>(other.Get() ? other.Get()->Clone() : nullptr, true) {}

    TOwnershipWithClone& operator=(const TOwnershipWithClone&) = delete;
};

} // namespace Tovik::Core

namespace Tovik::CoreUtilities {

// Hands one owned object to a list of IDestroy (a skin model's owned objects): destroying the
// adapter deletes the object through its virtual destructor; a null object is allowed and
// nothing is deleted for it. Not copyable. Same thread rules as the object it holds.
template <class T>
class TDestroyAdapter : public virtual Core::IDestroy {
public:
    explicit TDestroyAdapter(T* object)
        : m_object(object) {}
    ~TDestroyAdapter() override { delete m_object; }

    TDestroyAdapter(const TDestroyAdapter&) = delete;
    TDestroyAdapter& operator=(const TDestroyAdapter&) = delete;

    T* Get() const { return m_object; }

private:
    T* m_object;
};

} // namespace Tovik::CoreUtilities
