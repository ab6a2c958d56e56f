#pragma once

#include <cstdint>
#include <cstring>

// The base of the VST3-shaped plug-in interfaces that the VST3 back-end hosts: reference-counted
// interfaces found by a 16-byte identifier, the result codes, the byte stream, the module's
// class factory and the editor view.
//
// This operating system has no SDK of these interfaces, so these headers stand in for them with
// what the hosting code calls, under the names and namespaces the hosting code uses. Where the
// hosting code relies on a number or a size, it is pinned with static_assert; every other number,
// every interface identifier included, is this header's own choice (marked "own numbering").
// Binary compatibility holds only with modules built against these headers.

namespace Steinberg {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using TSize = int64;
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using tresult = int32;
// A text identifier (class categories, platform types, view names); also how a class or
// interface identifier is passed to createInstance.
using FIDString = const char8*;

// Result codes: the COM codes of the platform the interfaces come from (success 0, "false" 1,
// the failures as the negative COM error numbers).
enum : tresult {
    kResultOk = 0,
    kResultTrue = kResultOk,
    kResultFalse = 1,
    kNoInterface = static_cast<tresult>(0x80004002),
    kNotImplemented = static_cast<tresult>(0x80004001),
    kInvalidArgument = static_cast<tresult>(0x80070057),
    kInternalError = static_cast<tresult>(0x80004005),
    kOutOfMemory = static_cast<tresult>(0x8007000E),
};
static_assert(kResultOk == 0 && kResultFalse == 1);

// A class or interface identifier: 16 bytes, laid out as a Windows GUID is in memory (the
// 32-bit field and the two 16-bit fields little-endian, then the 8 single bytes), so that the
// text form of FUID reads the fields in their order.
using TUID = char[16];

namespace Detail {
// Byte i of the identifier whose text form is the four 32-bit words w1 w2 w3 w4 in order.
constexpr char UidByte(uint32 w1, uint32 w2, uint32 w3, uint32 w4, int i) {
    constexpr int kShift[8] = {0, 8, 16, 24, 16, 24, 0, 8}; // little-endian fields of w1, w2
    const uint32 word = i < 4 ? w1 : i < 8 ? w2 : i < 12 ? w3 : w4;
    const int shift = i < 8 ? kShift[i] : 24 - 8 * (i % 4);
    return static_cast<char>((word >> shift) & 0xFF);
}
} // namespace Detail

inline bool UidEquals(const TUID a, const TUID b) noexcept {
    return std::memcmp(a, b, 16) == 0;
}

} // namespace Steinberg

// The 16 bytes of an identifier written as the four 32-bit words of its text form (an
// initializer of a TUID).
#define TOVIK_VST3_UID(w1, w2, w3, w4)                                                             \
    {                                                                                              \
        ::Steinberg::Detail::UidByte(w1, w2, w3, w4, 0),                                           \
            ::Steinberg::Detail::UidByte(w1, w2, w3, w4, 1),                                       \
            ::Steinberg::Detail::UidByte(w1, w2, w3, w4, 2),                                       \
            ::Steinberg::Detail::UidByte(w1, w2, w3, w4, 3),                                       \
            ::Steinberg::Detail::UidByte(w1, w2, w3, w4, 4),                                       \
            ::Steinberg::Detail::UidByte(w1, w2, w3, w4, 5),                                       \
            ::Steinberg::Detail::UidByte(w1, w2, w3, w4, 6),                                       \
            ::Steinberg::Detail::UidByte(w1, w2, w3, w4, 7),                                       \
            ::Steinberg::Detail::UidByte(w1, w2, w3, w4, 8),                                       \
            ::Steinberg::Detail::UidByte(w1, w2, w3, w4, 9),                                       \
            ::Steinberg::Detail::UidByte(w1, w2, w3, w4, 10),                                      \
            ::Steinberg::Detail::UidByte(w1, w2, w3, w4, 11),                                      \
            ::Steinberg::Detail::UidByte(w1, w2, w3, w4, 12),                                      \
            ::Steinberg::Detail::UidByte(w1, w2, w3, w4, 13),                                      \
            ::Steinberg::Detail::UidByte(w1, w2, w3, w4, 14),                                      \
            ::Steinberg::Detail::UidByte(w1, w2, w3, w4, 15)                                       \
    }

// The identifier of an interface (its static member iid).
#define TOVIK_VST3_IID(w1, w2, w3, w4)                                                             \
    static constexpr ::Steinberg::TUID iid = TOVIK_VST3_UID(w1, w2, w3, w4)

namespace Steinberg {

// The reference-counted base of every interface. queryInterface answers kResultOk with a
// reference added for an interface the object has, else kNoInterface and null; release answers
// the remaining count, and the object goes away at 0.
class FUnknown {
public:
    TOVIK_VST3_IID(0x7F3A0001, 0x54564B30, 0x8C1D0000, 0x00000001); // own numbering

    virtual tresult queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32 addRef() = 0;
    virtual uint32 release() = 0;
};

// A byte stream handed to the plug-in for its state.
class IBStream : public FUnknown {
public:
    TOVIK_VST3_IID(0x7F3A0002, 0x54564B30, 0x8C1D0000, 0x00000002); // own numbering

    enum IStreamSeekMode : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

    // numBytesRead / numBytesWritten / result / pos may be null.
    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult tell(int64* pos) = 0;
};

// What the host hands the plug-in's component and controller when it initialises them (the host
// application).
class IPluginBase : public FUnknown {
public:
    TOVIK_VST3_IID(0x7F3A0003, 0x54564B30, 0x8C1D0000, 0x00000003); // own numbering

    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;
};

// The module's class factory. Text sizes are this header's own.
struct PFactoryInfo {
    char8 vendor[64];
    char8 url[256];
    char8 email[128];
    int32 flags;
};

struct PClassInfo {
    enum : int32 { kManyInstances = 0x7FFFFFFF };
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
};

struct PClassInfo2 {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
    uint32 classFlags;
    char8 subCategories[128]; // '|'-separated, "Fx|Delay"
    char8 vendor[64];
    char8 version[64];
    char8 sdkVersion[64];
};

class IPluginFactory : public FUnknown {
public:
    TOVIK_VST3_IID(0x7F3A0004, 0x54564B30, 0x8C1D0000, 0x00000004); // own numbering

    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 countClasses() = 0;
    virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
    // cid and iid point to 16-byte identifiers.
    virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;
};

class IPluginFactory2 : public IPluginFactory {
public:
    TOVIK_VST3_IID(0x7F3A0005, 0x54564B30, 0x8C1D0000, 0x00000005); // own numbering

    virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;
};

// The module's exports: the factory (one reference for the caller), and the optional calls
// around the module's first load and its last unload (false from InitDll refuses the module).
using GetFactoryProc = IPluginFactory* (*)();
using InitModuleProc = bool (*)();
using ExitModuleProc = bool (*)();
inline constexpr char kGetFactoryProcName[] = "GetPluginFactory";
inline constexpr char kInitModuleProcName[] = "InitDll";
inline constexpr char kExitModuleProcName[] = "ExitDll";

// The plug-in's editor view and the host's frame around it.
struct ViewRect {
    int32 left = 0;
    int32 top = 0;
    int32 right = 0;
    int32 bottom = 0;
};

inline constexpr FIDString kPlatformTypeHWND = "HWND";

class IPlugView;

class IPlugFrame : public FUnknown {
public:
    TOVIK_VST3_IID(0x7F3A0006, 0x54564B30, 0x8C1D0000, 0x00000006); // own numbering

    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

class IPlugView : public FUnknown {
public:
    TOVIK_VST3_IID(0x7F3A0007, 0x54564B30, 0x8C1D0000, 0x00000007); // own numbering

    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;
};

} // namespace Steinberg
