#pragma once

#include "aax/Types.h"

class AAX_IEffectParameters;

// The host's window for an effect's editor. Implemented by the host.
class AAX_IViewContainer {
public:
    virtual ~AAX_IViewContainer() = default;
    // An AAX_EViewContainerType.
    virtual std::int32_t GetType() const = 0;
    // The native window handle (for AAX_eViewContainer_NativeWindow), else null.
    virtual void* GetPtr() const = 0;
    // Asks the host to resize the container.
    virtual AAX_Result SetViewSize(const AAX_Point& size) = 0;
};

// The effect-GUI object of one effect instance as the host drives it. The host creates it through
// the creation procedure registered with selector 1, initialises it with the instance's effect
// parameters, hands it a view container and asks it to open (CreateViewContainer) and close
// (DeleteViewContainer) the editor there; it uninitialises and deletes it through this interface.
//
// Threads: the host's GUI thread. Never throws.
class AAX_IEffectGUI {
public:
    virtual ~AAX_IEffectGUI() = default;
    virtual AAX_Result Initialize(AAX_IEffectParameters* effectParameters) = 0;
    virtual AAX_Result Uninitialize() = 0;
    // Keeps the container (null: none); opening is CreateViewContainer's work.
    virtual AAX_Result SetViewContainer(AAX_IViewContainer* container) = 0;
    virtual AAX_Result CreateViewContainer() = 0;
    virtual AAX_Result DeleteViewContainer() = 0;
    virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
};

// The base of an effect-GUI object: keeps the effect parameters and the view container for the
// subclass, which opens and sizes its editor.
class AAX_CEffectGUI : public AAX_IEffectGUI {
public:
    AAX_CEffectGUI();
    ~AAX_CEffectGUI() override;

    AAX_CEffectGUI(const AAX_CEffectGUI&) = delete;
    AAX_CEffectGUI& operator=(const AAX_CEffectGUI&) = delete;

    AAX_Result Initialize(AAX_IEffectParameters* effectParameters) override;
    // Closes the view when one is open, then forgets the container and the effect parameters.
    AAX_Result Uninitialize() override;
    AAX_Result SetViewContainer(AAX_IViewContainer* container) override;
    AAX_Result CreateViewContainer() override { return AAX_SUCCESS; }
    AAX_Result DeleteViewContainer() override { return AAX_SUCCESS; }
    // No editor: (0, 0).
    AAX_Result GetViewSize(AAX_Point* size) const override;

protected:
    AAX_IEffectParameters* GetEffectParameters() const { return m_effectParameters; }
    AAX_IViewContainer* GetViewContainer() const { return m_viewContainer; }

private:
    AAX_IEffectParameters* m_effectParameters = nullptr;
    AAX_IViewContainer* m_viewContainer = nullptr;
};
