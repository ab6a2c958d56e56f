#pragma once

#include "audio/plugin/CaptureObjectFactoryBase.h"
#include "audio/plugin/CaptureValueKinds.h"
#include "core/Command.h"
#include "core/ContainerInterfaces.h"
#include "core/CriticalSection.h"
#include "core/MTEventProvider.h"
#include "core/ScopedLock.h"
#include "core/threads/Thread.h"
#include "datamodel/capture/CaptureObjectFactory.h"

#include <atomic>
#include <memory>
#include <type_traits>
#include <vector>

namespace Tovik::Audio::Plugin {

// One input string, curve, surface or custom property of a plug-in instance, shared between the
// threads that write it (editor, host, state reader, timers) and the audio thread that reads it.
//
// The current value lives in a reference-counted item. A store copies the value first, then
// swaps the item under the instance's shared lock (inputsLock) and marks the element dirty; the
// audio side takes a counted reference to the item under the same lock and never copies or frees
// a value. Replaced items wait on a superseded list until nobody else holds them, and are freed
// by PurgeSuperseded: on the storing thread at once, else at the instance's periodic purge. When
// the element is bound to a thread, only that thread frees values.
//
// Ownership: the element owns its items, its description copy and its post-create command; the
// description's objects factory is shared with the filter's description. The shared lock is
// borrowed. Threads: every operation may be called from any thread except the audio thread,
// which only reads the current item under the shared lock (GetCurrentItem, IsDirty, ClearDirty).
// Notifications are sent with no lock held.
template <class V, class IInfo, class CInfo>
class TMTRefCountCaptureObjectFactory : public TCaptureObjectFactoryBase<V, IInfo, CInfo> {
public:
    using Kind = TCaptureValueKind<V>;
    using Owned = typename Kind::Owned;
    using Item = Core::IRefCountItem<V>;
    using PostCreateCommand = Core::TIArgCommand<Owned>;

    TMTRefCountCaptureObjectFactory() = default;
    ~TMTRefCountCaptureObjectFactory() override {
        if (m_current)
            m_current->Release();
        {
            System::CScopedLock guard(m_supersededLock);
            for (Item* item : m_superseded)
                item->Release();
            m_superseded.clear();
        }
    }

    TMTRefCountCaptureObjectFactory(const TMTRefCountCaptureObjectFactory&) = delete;
    TMTRefCountCaptureObjectFactory& operator=(const TMTRefCountCaptureObjectFactory&) = delete;

    // Gives a new element its description (a copy sharing the description's objects factory),
    // its first value (a copy of the default) and then the shared lock.
    void Init(const IInfo& description, Core::ILock* sharedLock) {
        this->CopyInfo(description);
        SetValue(description.GetDefault());
        this->m_sharedLock = sharedLock;
    }

    // TIConstValueFactory: a new copy of the current value, owned by the caller.
    Owned GetValue() const override {
        System::CScopedOptionalLock hold(this->m_sharedLock);
        return Kind::Copy(m_current->Get());
    }
    // Stores a copy; a value the same as the current one changes nothing.
    void SetValue(V value) override {
        if (IsCurrent(value))
            return;
        Store(CreateValueItem(value, true), nullptr);
    }
    // Takes ownership of the value (an object, or a new[] text). A value the same as the current
    // one is disposed of (on the bound thread, when another is bound) and changes nothing; the
    // very object held already is left alone.
    void AttachValue(Owned value) {
        if (HoldsObject(Kind::Pointer(Kind::View(value))))
            return;
        Item* item = new typename Kind::Item(value);
        if (IsCurrent(Kind::View(value)))
            Store(nullptr, item);
        else
            Store(item, nullptr);
    }

    // A new item (count 1) for the value: with clone, over a copy of it, which the post-create
    // command prepares first; without, over the value itself, whose ownership passes to the item.
    Item* CreateValueItem(V value, bool clone) {
        if (!clone)
            return new typename Kind::Item(const_cast<Owned>(Kind::Pointer(value)));
        Owned copy = Kind::Copy(value);
        if (m_postCreate)
            m_postCreate->Execute(copy);
        return new typename Kind::Item(copy);
    }

    // Strings: a copy of the current text; other kinds: a copy of the description's name.
    char* GetValueText(V) const override {
        if constexpr (std::is_same_v<V, const char*>) {
            System::CScopedOptionalLock hold(this->m_sharedLock);
            return Core::StringUtils::Duplicate(m_current->Get());
        } else {
            return this->NameText();
        }
    }

    // Replaces the command (owned) that prepares every copy before it becomes current.
    void SetPostCreateCommand(PostCreateCommand* command) { m_postCreate.reset(command); }

    // From now on only the calling thread frees superseded values.
    void BindToCurrentThread() {
        System::CScopedLock guard(m_supersededLock);
        m_ownerThreadId = System::CThread::GetCurrentThreadId();
        m_ownerThreadBound = true;
    }
    void UnbindThread() {
        System::CScopedLock guard(m_supersededLock);
        m_ownerThreadBound = false;
    }
    // Frees the superseded values that nobody else holds (nothing on a thread other than the
    // bound one).
    void PurgeSuperseded() {
        System::CScopedLock guard(m_supersededLock);
        PurgeLocked();
    }
    int GetSupersededCount() const {
        System::CScopedLock guard(m_supersededLock);
        return static_cast<int>(m_superseded.size());
    }

    // For the per-block collection, with the shared lock held: the current item (the caller adds
    // its own reference to keep it) and whether it changed since ClearDirty.
    Item* GetCurrentItem() const { return m_current; }
    bool IsDirty() const { return m_dirty.load(std::memory_order_acquire); }
    void ClearDirty() { m_dirty.store(false, std::memory_order_release); }

    // Every superseded item, held or not (shutdown's disconnection walks them with the current
    // one).
    template <class F>
    void ForEachValue(F&& f) {
        {
            System::CScopedOptionalLock hold(this->m_sharedLock);
            if (m_current)
                f(m_current->Get());
        }
        System::CScopedLock guard(m_supersededLock);
        for (Item* item : m_superseded)
            f(item->Get());
    }

private:
    bool IsCurrent(V value) const {
        System::CScopedOptionalLock hold(this->m_sharedLock);
        return m_current && Kind::IsSame(value, m_current->Get());
    }
    bool HoldsObject(const void* pointer) const {
        System::CScopedOptionalLock hold(this->m_sharedLock);
        return m_current && pointer && Kind::Pointer(m_current->Get()) == pointer;
    }

    // Makes newItem current (when given) and queues what it replaced, or setAside, for release.
    void Store(Item* newItem, Item* setAside) {
        if (newItem) {
            System::CScopedOptionalLock hold(this->m_sharedLock);
            setAside = m_current;
            m_current = newItem;
            m_dirty.store(true, std::memory_order_release);
        }
        if (setAside) {
            System::CScopedLock guard(m_supersededLock);
            m_superseded.push_back(setAside);
            PurgeLocked();
        }
        if (newItem)
            this->m_valueChanged.Notify();
    }

    void PurgeLocked() {
        if (m_ownerThreadBound && System::CThread::GetCurrentThreadId() != m_ownerThreadId)
            return;
        std::erase_if(m_superseded, [](Item* item) {
            if (item->GetRefCount() != 1)
                return false;
            item->Release();
            return true;
        });
    }

    Item* m_current = nullptr;
    mutable System::CCriticalSection m_supersededLock;
    std::vector<Item*> m_superseded;
    unsigned m_ownerThreadId = 0;
    bool m_ownerThreadBound = false;
    std::atomic<bool> m_dirty{true};
    std::unique_ptr<PostCreateCommand> m_postCreate;
};

// The input elements of one kind, one per description of the filter's vector, in its order,
// seen as a vector of capture-object factories. Elements are never added or removed.
// Threads: as the elements; the collection itself is fixed after construction.
template <class V, class IInfo, class CInfo>
class TMTRefCountCaptureObjectFactories
    : public virtual Containers::IVector<DataModel::TICaptureObjectFactory<V, IInfo>> {
public:
    using Element = TMTRefCountCaptureObjectFactory<V, IInfo, CInfo>;
    using Interface = DataModel::TICaptureObjectFactory<V, IInfo>;

    TMTRefCountCaptureObjectFactories(const Containers::IConstVector<IInfo>& descriptions,
                                      Core::ILock& lock)
        : m_count(descriptions.GetCount())
        , m_elements(m_count > 0 ? new Element[m_count] : nullptr) {
        for (int i = 0; i < m_count; ++i)
            m_elements[i].Init(*descriptions.GetItem(i), &lock);
    }

    int GetCount() const override { return m_count; }
    const Interface* GetItem(int index) const override { return &m_elements[index]; }
    Interface* GetItem(int index) override { return &m_elements[index]; }
    Element& GetElement(int index) { return m_elements[index]; }

private:
    int m_count;
    std::unique_ptr<Element[]> m_elements;
};

} // namespace Tovik::Audio::Plugin
