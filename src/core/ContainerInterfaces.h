#pragma once

namespace Tovik::Containers {

// The small set of interfaces through which components hand arrays to one another: a count plus
// indexed access, never the storage behind it. Implementations do not check indices: callers stay
// within 0..GetCount()-1. None of them locks; thread rules are the implementing owner's.

class IConstCount {
public:
    virtual int GetCount() const = 0;

    virtual ~IConstCount() = default;
};

class ICount : public virtual IConstCount {
public:
    // Resizes to count and returns the resulting count.
    virtual int SetCount(int count) = 0;

    ~ICount() override = default;
};

// Read-only indexed access to elements seen through their interface I.
template <typename I>
class IConstVector : public virtual IConstCount {
public:
    virtual const I* GetItem(int index) const = 0;

    ~IConstVector() override = default;
};

template <typename I>
class IVector : public virtual IConstVector<I> {
public:
    using IConstVector<I>::GetItem;
    virtual I* GetItem(int index) = 0;

    ~IVector() override = default;
};

// Read-only indexed access to values of type T (numbers, texts, item references).
template <typename T>
class IConstValueVector : public virtual IConstCount {
public:
    virtual T GetValue(int index) const = 0;

    ~IConstValueVector() override = default;
};

template <typename T>
class IValueVector : public virtual IConstValueVector<T> {
public:
    virtual void SetValue(int index, T value) = 0;

    ~IValueVector() override = default;
};

} // namespace Tovik::Containers
