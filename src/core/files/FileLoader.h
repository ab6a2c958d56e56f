#pragma once

namespace Tovik::System {

// Loading a file of a format someone else defines (a hosted plug-in's bank or preset files),
// with what a file dialog needs to offer it: the pattern of names to show and the folder to open
// in. Texts are owned by the loader and stay valid until its next call; either may be null (no
// pattern, no preferred folder). Load answers whether the file was read and applied. Runs on the
// thread that owns the object offering it (the GUI thread for a hosted plug-in); never the audio
// thread.
class IFileLoader {
public:
    virtual const char* GetFileFilter() = 0;
    virtual const char* GetDefaultFolder() = 0;
    virtual bool Load(const char* path) = 0;
    virtual ~IFileLoader() = default;
};

// The saving counterpart of IFileLoader: Save answers whether the file was written.
class IFileSaver {
public:
    virtual const char* GetFileFilter() = 0;
    virtual const char* GetDefaultFolder() = 0;
    virtual bool Save(const char* path) = 0;
    virtual ~IFileSaver() = default;
};

} // namespace Tovik::System
