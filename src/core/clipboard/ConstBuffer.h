#pragma once

namespace Tovik::Core {

// A read-only block of bytes handed to a caller, who deletes the buffer when done (clipboard
// data, drag-and-drop data). GetData and GetSize describe the same block for the buffer's whole
// life; the block may hold more bytes than its producer stored, so readers of text stay within
// GetSize instead of trusting a terminator. One thread at a time.
class IConstBuffer {
public:
    virtual const void* GetData() const = 0;
    // Size of the block in bytes.
    virtual int GetSize() const = 0;
    virtual ~IConstBuffer() = default;
};

} // namespace Tovik::Core
