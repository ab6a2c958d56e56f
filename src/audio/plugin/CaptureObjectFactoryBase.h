#pragma once

#include "core/Lock.h"
#include "core/MTEventProvider.h"
#include "core/ScopedLock.h"
#include "core/text/StringUtils.h"
#include "datamodel/capture/CaptureObjectFactory.h"

#include <type_traits>

namespace Tovik::Audio::Plugin {

// What the plug-in's input and output capture-object factories share: the description copy, the
// borrowed shared lock, the thread-safe events and the gesture flag. Any thread; the events fire
// on the calling thread with no lock held by the element.
template <class V, class IInfo, class CInfo>
class TCaptureObjectFactoryBase : public virtual DataModel::TICaptureObjectFactory<V, IInfo>,
                                  public virtual Core::ILock {
public:
    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChanged; }
    Core::IEventProvider& GetBeginCaptureEvent() const override {
        return m_capture.GetBeginEvent();
    }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_capture.GetEndEvent(); }
    bool IsCapturing() const override { return m_capture.IsCapturing(); }
    void BeginCapture() override { m_capture.Begin(); }
    void EndCapture() override { m_capture.End(); }

    const IInfo& GetInfo() const override { return m_info; }
    // Strings only: the text becomes the value. Other kinds have no text form.
    void SetValueText(const char* text) override {
        if constexpr (std::is_same_v<V, const char*>)
            this->SetValue(text);
    }

    // Tells the listeners of the value-changed event (the owner's deferred notification).
    void NotifyValueChanged() { m_valueChanged.Notify(); }

    void Lock() override {
        if (m_sharedLock)
            m_sharedLock->Lock();
    }
    void Unlock() override {
        if (m_sharedLock)
            m_sharedLock->Unlock();
    }

protected:
    TCaptureObjectFactoryBase() = default;
    // A copy of the description that shares its objects factory (the metadata).
    void CopyInfo(const IInfo& description) {
        m_info.Set(description);
        m_info.AttachObjectsFactory(description.GetObjectsFactory(), false);
    }
    // The display text of the non-text kinds: the description's name.
    char* NameText() const { return Core::StringUtils::Duplicate(m_info.GetName()); }

    Core::ILock* m_sharedLock = nullptr;
    CInfo m_info;
    mutable System::CMTEventProvider m_valueChanged;
    Core::TCaptureState<System::CMTEventProvider> m_capture;
};

} // namespace Tovik::Audio::Plugin
