#pragma once

#include "audio/plugin/CaptureObjectFactoryBase.h"
#include "audio/plugin/CaptureValueKinds.h"
#include "core/ContainerInterfaces.h"
#include "core/MTEventProvider.h"
#include "core/ScopedLock.h"
#include "datamodel/capture/CaptureObjectFactory.h"

#include <atomic>
#include <memory>
#include <type_traits>

namespace Tovik::Audio::Plugin {

// One output string, curve, surface or custom property of a plug-in instance: it refers to the
// filter's own output value object, re-bound under the instance's outputsLock whenever the filter
// reports a change, and hands readers copies only.
//
// Ownership: a value given to BindValue stays the filter's; a value stored by SetValue is an
// owned copy, freed when replaced or with the element. The lock is borrowed.
// Threads: GetValue and SetValue from any thread (they take the lock); BindValue with the lock
// held (audio thread or initialisation); notifications are sent with no lock held. BindValue
// neither allocates nor frees a value it did not own, and never notifies.
template <class V, class IInfo, class CInfo>
class TMTCaptureObjectFactory : public TCaptureObjectFactoryBase<V, IInfo, CInfo> {
public:
    using Kind = TCaptureValueKind<V>;
    using Owned = typename Kind::Owned;

    TMTCaptureObjectFactory() = default;
    ~TMTCaptureObjectFactory() override { Drop(); }

    TMTCaptureObjectFactory(const TMTCaptureObjectFactory&) = delete;
    TMTCaptureObjectFactory& operator=(const TMTCaptureObjectFactory&) = delete;

    // Gives a new element its description copy (sharing the objects factory), binds the filter's
    // value and then sets the lock.
    void Init(const IInfo& description, V value, Core::ILock* sharedLock) {
        this->CopyInfo(description);
        BindValue(value);
        this->m_sharedLock = sharedLock;
    }

    // A new copy of the held value (null when nothing is held), owned by the caller.
    Owned GetValue() const override {
        System::CScopedOptionalLock hold(this->m_sharedLock);
        return m_value ? Kind::Copy(Kind::View(m_value)) : Owned{};
    }
    // Holds an owned copy unless the value equals the held one; then notifies.
    void SetValue(V value) override {
        {
            System::CScopedOptionalLock hold(this->m_sharedLock);
            if (Equals(value))
                return;
            Owned copy = Kind::Copy(value);
            Drop();
            m_value = copy;
            m_owned = true;
            m_notifyPending.store(true, std::memory_order_release);
        }
        this->m_valueChanged.Notify();
    }
    // Refers to the filter's value without owning it and marks a notification as pending (also
    // when the value is the one held). The caller holds the lock.
    void BindValue(V value) {
        const Owned pointer = const_cast<Owned>(Kind::Pointer(value));
        if (m_owned && m_value != pointer)
            Drop();
        m_value = pointer;
        m_owned = false;
        m_notifyPending.store(true, std::memory_order_release);
    }
    // Runs f on the held value (when there is one) under the lock.
    template <class F>
    void ForEachValue(F&& f) {
        System::CScopedOptionalLock hold(this->m_sharedLock);
        if (m_value)
            f(Kind::View(m_value));
    }
    // Reads and clears the pending mark; the caller then notifies GetValueChangedEvent.
    bool TakeNotifyPending() { return m_notifyPending.exchange(false, std::memory_order_acq_rel); }

    char* GetValueText(V) const override {
        if constexpr (std::is_same_v<V, const char*>) {
            System::CScopedOptionalLock hold(this->m_sharedLock);
            return Core::StringUtils::Duplicate(m_value);
        } else {
            return this->NameText();
        }
    }

private:
    bool Equals(V value) const {
        return typename Kind::OutputEquals()(m_value, Kind::Pointer(value));
    }
    void Drop() {
        if (m_owned && m_value)
            Kind::Dispose(m_value);
        m_value = Owned{};
        m_owned = false;
    }

    Owned m_value{};
    bool m_owned = false;
    std::atomic<bool> m_notifyPending{true};
};

// The output elements of one kind, element i bound to value i of the filter's output values,
// seen as a vector of read-only capture-object factories. Fixed after construction.
template <class V, class IInfo, class CInfo>
class TConstMTCaptureObjectFactories
    : public virtual Containers::IVector<DataModel::TIConstCaptureObjectFactory<V, IInfo>> {
public:
    using Element = TMTCaptureObjectFactory<V, IInfo, CInfo>;
    using Interface = DataModel::TIConstCaptureObjectFactory<V, IInfo>;

    TConstMTCaptureObjectFactories(const Containers::IConstVector<IInfo>& descriptions,
                                   const Containers::IConstValueVector<V>& values,
                                   Core::ILock& lock)
        : m_count(descriptions.GetCount())
        , m_elements(m_count > 0 ? new Element[m_count] : nullptr) {
        for (int i = 0; i < m_count; ++i)
            m_elements[i].Init(*descriptions.GetItem(i), values.GetValue(i), &lock);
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
