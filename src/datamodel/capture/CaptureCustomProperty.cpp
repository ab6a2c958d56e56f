#include "datamodel/capture/CaptureCustomProperty.h"

namespace Tovik::DataModel::Objects {

CCaptureCustomProperty::~CCaptureCustomProperty() {
    delete m_init;
}

void CCaptureCustomProperty::StoreValue(const IDynamicPropertyValue& value) {
    if (m_initFactory && !m_init) {
        m_init = m_initFactory->CreateCustomPropertyInit(value);
        if (m_init)
            m_init->Connect(&GetInfo());
    }
    if (!m_init) {
        m_value.SetValue(value);
        return;
    }
    // The hook prepares the very object that the property then keeps, before any listener runs.
    IDynamicPropertyValue* clone = value.Clone();
    m_init->Execute(clone);
    m_value.SetValue(clone, true);
}

} // namespace Tovik::DataModel::Objects
