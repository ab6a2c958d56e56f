#pragma once

#include "datamodel/capture/Forward.h"

namespace Tovik::DataModel {

// What a model object offers for loading its value from a file the user picked (a custom
// property holding a plug-in state or a sample). True when the file was read and the value set.
// Runs on the model's thread; not for the audio thread.
class IFileLoader {
public:
    virtual bool LoadFile(const char* path) = 0;
    virtual ~IFileLoader() = default;
};

// What a model object offers for saving its value into a file. True when the file was written.
class IFileSaver {
public:
    virtual bool SaveFile(const char* path) = 0;
    virtual ~IFileSaver() = default;
};

} // namespace Tovik::DataModel
