#pragma once

#include "appengine/skinui/subskin/SubSkinPersistentData.h"
#include "core/Command.h"
#include "core/Disconnect.h"
#include "datamodel/capture/CaptureCustomProperty.h"

namespace Tovik::AppEngine {

class CGUISubSkinLightWidget;

// The saved state of one sub-skin as a value of the enclosing skin's model: which document the
// sub-skin shows and its own model's state. Reading captures the sub-skin model's state when it
// changed since the last read; writing makes the sub-skin take the stored source, restoring the
// stored state once the document is loaded (a value of another class restores the element's own
// file with an empty state). Every write counts as a change.
//
// Ownership: borrows the widget (it outlives the wrapper, or Disconnect is called first).
// Threads: the skin's GUI thread.
class CSubSkinPersistentWrapper : public DataModel::Objects::CCaptureCustomProperty,
                                  public virtual Core::IDisconnect {
public:
    explicit CSubSkinPersistentWrapper(CGUISubSkinLightWidget& widget);
    ~CSubSkinPersistentWrapper() override;
    CSubSkinPersistentWrapper(const CSubSkinPersistentWrapper&) = delete;
    CSubSkinPersistentWrapper& operator=(const CSubSkinPersistentWrapper&) = delete;

    const DataModel::Objects::IDynamicPropertyValue& GetValue() const override;

    // Stops listening to the widget and its model.
    void Disconnect() override;

protected:
    void StoreValue(const DataModel::Objects::IDynamicPropertyValue& value) override;

private:
    void OnSourceChanged() { NotifyValueChanged(); }
    void OnModelChanged();

    CGUISubSkinLightWidget* m_widget;
    Core::TCommand<CSubSkinPersistentWrapper> m_sourceCommand;
    Core::TCommand<CSubSkinPersistentWrapper> m_modelCommand;
    // Refreshed by reads.
    mutable CSubSkinPersistentData m_value;
    mutable bool m_stale = true;
    // The nested-state levels open around the last capture: a state taken with more room than
    // its place in a document has is taken again.
    mutable int m_capturedWithin = 0;
    bool m_restoring = false;
};

} // namespace Tovik::AppEngine
