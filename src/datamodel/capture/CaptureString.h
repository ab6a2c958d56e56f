#pragma once

#include "datamodel/capture/CaptureObject.h"

namespace Tovik::DataModel::Objects {

// The single-thread string capture object: a text described by a CStringInfo. The object keeps
// its own copy; equal texts (by characters) change nothing.
// One thread at a time (no lock); see TCaptureObject.
class CCaptureString : public virtual TCaptureObject<IConstStringInfo, CStringInfo> {
public:
    // A copy of the text; null gives the empty text.
    explicit CCaptureString(const char* text = nullptr)
        : TCaptureObject(nullptr) {
        m_value.SetValue(text ? text : "");
    }

    // Stores a copy without telling the listeners: for derived classes that announce the change
    // themselves.
    virtual void SetValueWithoutNotification(const char* text) {
        m_value.SetValueWithoutNotification(text);
    }

protected:
    void StoreValue(const char* text) override {
        if (m_value.IsEqual(text))
            return;
        SetValueWithoutNotification(text);
        m_value.NotifyValueChanged();
    }
};

} // namespace Tovik::DataModel::Objects
