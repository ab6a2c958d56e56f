#pragma once

#include "system/OpenedOnce.h"

#include <climits>
#include <mutex>
#include <string>

namespace Tovik::Platform {

// One of the library's optional modules: a shared library of its own beside the module that
// holds this library's code, opened with the first use of what it serves and kept until the
// process ends, so that a process that never uses it never maps it or the libraries it brings.
// The module exports one function, its entry, which takes the interface version this library was
// built with and answers the module's root object, or null when it cannot serve that version or
// cannot start.
//
// A module that cannot be opened (missing, not loadable, without its entry, refusing) is no
// crash: Open answers null and why, the same on every call, and the reason is written to the
// standard error once. Constant initialised and trivially destroyed, like COpenedOnce (declare
// it constinit at namespace scope): what the module hands out may outlive this library's static
// objects. Any thread may call it; later first uses wait for the first. Use it through
// TOpenedOnceModule, which calls the entry through its own type.
class COpenedOnceModule {
public:
    // fileName: the module's file; entry: its entry's name; version: what the entry is given;
    // feature: what the module serves, named by every problem ("the XML parser").
    constexpr COpenedOnceModule(const char* fileName, const char* entry, int version,
                                const char* feature) noexcept
        : m_fileName(fileName)
        , m_entry(entry)
        , m_version(version)
        , m_feature(feature) {}

    // The module's file: by default fileName in the folder of the module that holds this
    // library's code. A path puts another in its place (tests name a missing one) until the
    // module is first opened; an empty one restores the default. A path longer than the system
    // opens is cut to that length. Thread-safe.
    void SetPath(const std::string& path);
    std::string GetPath() const;

protected:
    // Calls the entry found (its address) with the version and answers the root object.
    using StartEntry = void* (*)(void* entry, int version);
    // The root object, or null when the module cannot be opened: problem then says why.
    void* Open(StartEntry start, std::string* problem);

private:
    // What is missing, or nothing.
    std::string OpenModule(StartEntry start);

    const char* m_fileName;
    const char* m_entry;
    int m_version;
    const char* m_feature;
    COpenedOnce m_opened;
    void* m_root = nullptr;
    mutable std::mutex m_pathMutex;
    char m_chosenPath[PATH_MAX] = {}; // empty: the default
};

// A module whose entry has the type Entry: Interface* (*)(int interfaceVersion).
template <typename Entry>
class TOpenedOnceModule;

template <typename Interface>
class TOpenedOnceModule<Interface* (*)(int)> final : public COpenedOnceModule {
public:
    using COpenedOnceModule::COpenedOnceModule;

    // The module's root object, or null when the module cannot be opened: problem then says why.
    Interface* Open(std::string* problem) {
        return static_cast<Interface*>(COpenedOnceModule::Open(&CallEntry, problem));
    }

private:
    static void* CallEntry(void* entry, int version) {
        return reinterpret_cast<Interface* (*)(int)>(entry)(version);
    }
};

} // namespace Tovik::Platform
