#pragma once

namespace Tovik::Core {
class IMessageLog;
} // namespace Tovik::Core

namespace Tovik::AppEngine {

class CSkinModelFactory;
class ISkinModel;

// Lets the caller set up the loader of a model file (action factories, variables) before
// anything is read; receives the loader and the file's path.
using ModelFilePreparation = void (*)(CSkinModelFactory& factory, const char* path);

// Reads a model document (root MODEL, pre-parse then build) into the model with a reader and a
// loader of its own, both destroyed before returning; messages go to the log. The preparation,
// when given, runs before the first pass. The result is the build's. The model's thread; not for
// the audio thread.
bool LoadModelFile(const char* path, ISkinModel& model, Core::IMessageLog* log,
                   ModelFilePreparation preparation = nullptr);

} // namespace Tovik::AppEngine
