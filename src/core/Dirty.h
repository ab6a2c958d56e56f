#pragma once

namespace Tovik::Core {

// A change flag: set when a value changed, cleared once the change has been taken over.
class IDirty {
public:
    virtual bool IsDirty() const = 0;
    virtual void ClearDirty() = 0;
    virtual void SetDirty() = 0;

    virtual ~IDirty() = default;
};

// One boolean change flag, clear when constructed; copying copies the flag. Change-tracking
// collections hold one per tracked value. No lock: the owner serialises access. Never allocates,
// so it is safe on the audio thread.
class CDirty : public IDirty {
public:
    CDirty() noexcept = default;
    CDirty(const CDirty&) noexcept = default;
    CDirty& operator=(const CDirty&) noexcept = default;
    ~CDirty() override = default;

    bool IsDirty() const override { return m_dirty; }
    void ClearDirty() override { m_dirty = false; }
    void SetDirty() override { m_dirty = true; }

private:
    bool m_dirty = false;
};

} // namespace Tovik::Core
