#pragma once

namespace Tovik::Containers {

// Forward walks over the elements (objects seen through interface T) that a container hands
// out; the caller deletes an iterator that a Create* operation returned. A walk is
//     for (it->First(); !it->IsEnd(); it->Next()) use(it->GetCurrent());
// GetCurrent is null past the end. An iterator reads its container, which must outlive it and
// stay unchanged during the walk. One thread at a time.
template <typename T>
class IConstIterator {
public:
    virtual bool IsEnd() const = 0;
    virtual void GoToEnd() = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual const T* GetCurrent() const = 0;
    virtual ~IConstIterator() = default;
};

// The same walk with write access to the elements.
template <typename T>
class IIterator {
public:
    virtual bool IsEnd() const = 0;
    virtual void GoToEnd() = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual T* GetCurrent() = 0;
    virtual ~IIterator() = default;
};

} // namespace Tovik::Containers
