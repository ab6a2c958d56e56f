#pragma once

#include "core/EventProvider.h"
#include "graphics/drawing/IntegerGeometry.h"

namespace Tovik::Graphics {

// Something with an integer size that tells when the size changes (graphics, widgets, layout
// cells). Threads: the owner's (the GUI thread for everything on screen).
class IConst2DSize {
public:
    virtual Core::C2DSize GetSize() const = 0;
    virtual Core::IEventProvider& GetSizeChangedEvent() = 0;

    virtual ~IConst2DSize() = default;
};

// The same, with a size that can be asked for; the implementation may adjust the request
// (limits, fixed sides) and notifies only an effective change.
class I2DSize : public virtual IConst2DSize {
public:
    virtual void SetSize(const Core::C2DSize& size) = 0;

    ~I2DSize() override = default;
};

} // namespace Tovik::Graphics
