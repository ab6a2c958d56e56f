#pragma once

#include "datamodel/info/ObjectInfo.h"

namespace Tovik::Graphics {
class I2DGraphics;
} // namespace Tovik::Graphics

namespace Tovik::DataModel::Objects {

// Read-only description of an action: the object description with an optional icon.
class IConstActionInfo : public virtual IConstObjectInfo {
public:
    // The action's picture, or null; it stays the description's.
    virtual const Graphics::I2DGraphics* GetIcon() const = 0;
};

// Writable description of an action.
class IActionInfo : public virtual IConstActionInfo, public virtual IObjectInfo {
public:
    // Replaces the icon; an owned icon is deleted when it is replaced or with the description.
    // Listeners are not notified.
    virtual void SetIcon(const Graphics::I2DGraphics* icon, bool owned) = 0;
};

// Deletes an owned action icon. The picture type is the graphics layer's: that layer installs
// the deleter when the library loads (below it no picture can exist to be owned). Returns the
// deleter installed before.
using ActionIconDeleter = void (*)(const Graphics::I2DGraphics* icon);
ActionIconDeleter SetActionIconDeleter(ActionIconDeleter deleter);

// The description of an action: name, comment, objects factory and icon.
//
// Ownership: texts and factory as CObjectInfo; the icon owned or borrowed as SetIcon's flag
// says. Not copyable (an icon cannot be cloned). Threads: one thread at a time; listeners run on
// the changing thread. Not for the audio thread.
class CActionInfo : public CObjectInfo,
                    public virtual IActionInfo,
                    public virtual IConstActionInfo {
public:
    explicit CActionInfo(const char* name = nullptr, const char* comment = nullptr,
                         const Graphics::I2DGraphics* icon = nullptr, bool owned = true);
    CActionInfo(const CActionInfo&) = delete;
    CActionInfo& operator=(const CActionInfo&) = delete;
    ~CActionInfo() override;

    const Graphics::I2DGraphics* GetIcon() const override { return m_icon; }
    void SetIcon(const Graphics::I2DGraphics* icon, bool owned) override;

private:
    const Graphics::I2DGraphics* m_icon;
    bool m_iconOwned;
};

} // namespace Tovik::DataModel::Objects
