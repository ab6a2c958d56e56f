/*
 * Base behaviour for an editor object: it borrows the effect parameters and the container until
 * Uninitialize and reports a zero size.
 */
#include "aax/EffectGUI.h"

#include "aax/LiveObjects.h"

AAX_CEffectGUI::AAX_CEffectGUI() {
    AAX_LiveObjects::Created();
}

AAX_CEffectGUI::~AAX_CEffectGUI() {
    AAX_LiveObjects::Destroyed();
}

AAX_Result AAX_CEffectGUI::Initialize(AAX_IEffectParameters* effectParameters) {
    if (!effectParameters)
        return AAX_ERROR_NULL_OBJECT;
    m_effectParameters = effectParameters;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize() {
    AAX_Result result = AAX_SUCCESS;
    // Closing comes before the pointers are cleared, since a subclass's DeleteViewContainer may
    // still read them; its result is returned after both are gone.
    if (m_viewContainer)
        result = DeleteViewContainer();
    m_viewContainer = nullptr;
    m_effectParameters = nullptr;
    return result;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container) {
    m_viewContainer = container;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::GetViewSize(AAX_Point* size) const {
    if (!size)
        return AAX_ERROR_NULL_OBJECT;
    *size = AAX_Point{};
    return AAX_SUCCESS;
}
