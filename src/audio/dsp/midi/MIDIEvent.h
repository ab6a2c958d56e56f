#pragma once

#include <cstdint>

namespace Tovik::Audio::MIDI {

// A MIDI event as the framework passes it around: up to 4 message bytes, a sample-accurate time
// from the start of the current block, and an extra integer that producers may attach (-1 when
// unset; the framework only copies it). A system-exclusive message longer than 4 bytes travels as
// a sequence of events: the first begins with 0xF0, the last one contains 0xF7.
class IConstMIDIEvent {
public:
    // Number of valid message bytes.
    virtual int GetSize() const = 0;
    virtual const std::uint8_t* GetBytes() const = 0;
    // Position in samples from the start of the current block.
    virtual double GetTime() const = 0;
    virtual int GetExtra() const = 0;

    virtual ~IConstMIDIEvent() = default;
};

class IMIDIEvent : public virtual IConstMIDIEvent {
public:
    using IConstMIDIEvent::GetBytes;

    virtual void SetSize(int size) = 0;
    virtual std::uint8_t* GetBytes() = 0;
    virtual void SetTime(double time) = 0;
    virtual void SetExtra(int extra) = 0;

    ~IMIDIEvent() override = default;
};

// The event record: its bytes are held inline, so copying, sorting and queueing events never
// allocate. Its size never leaves 0..4 (a larger size is clamped, on SetSize and on copy), so
// nothing that scans GetSize() bytes reads or writes past them. Copies from another record carry
// all four inline bytes (those past the size too: sorting or queueing changes no event), the
// size, the time and the extra value; a copy from another event type reads only its size's bytes
// and zeroes the rest. A value type: no lock, safe on any thread that owns it.
class CMIDIEvent : public IMIDIEvent {
public:
    static constexpr int kMaxSize = 4;

    CMIDIEvent() noexcept = default;
    CMIDIEvent(const CMIDIEvent& other) noexcept
        : IConstMIDIEvent()
        , IMIDIEvent() {
        CopyFrom(other);
    }
    explicit CMIDIEvent(const IConstMIDIEvent& other) noexcept { CopyFrom(other); }
    CMIDIEvent& operator=(const CMIDIEvent& other) noexcept {
        CopyFrom(other);
        return *this;
    }
    CMIDIEvent& operator=(const IConstMIDIEvent& other) noexcept {
        CopyFrom(other);
        return *this;
    }

    int GetSize() const override { return m_size; }
    const std::uint8_t* GetBytes() const override { return m_bytes; }
    double GetTime() const override { return m_time; }
    int GetExtra() const override { return m_extra; }

    void SetSize(int size) override { m_size = ClampSize(size); }
    std::uint8_t* GetBytes() override { return m_bytes; }
    void SetTime(double time) override { m_time = time; }
    void SetExtra(int extra) override { m_extra = extra; }

private:
    static int ClampSize(int size) noexcept {
        return size < 0 ? 0 : (size > kMaxSize ? kMaxSize : size);
    }

    void CopyFrom(const CMIDIEvent& other) noexcept {
        for (int i = 0; i < kMaxSize; ++i) {
            m_bytes[i] = other.m_bytes[i];
        }
        m_size = other.m_size;
        m_time = other.m_time;
        m_extra = other.m_extra;
    }

    void CopyFrom(const IConstMIDIEvent& other) noexcept {
        if (&other == this) {
            return;
        }
        const std::uint8_t* bytes = other.GetBytes();
        m_size = ClampSize(other.GetSize());
        for (int i = 0; i < kMaxSize; ++i) {
            m_bytes[i] = bytes != nullptr && i < m_size ? bytes[i] : 0;
        }
        m_time = other.GetTime();
        m_extra = other.GetExtra();
    }

    std::uint8_t m_bytes[kMaxSize] = {0, 0, 0, 0};
    std::int32_t m_size = 3;
    double m_time = 0.0;
    std::int32_t m_extra = -1;
};

} // namespace Tovik::Audio::MIDI
