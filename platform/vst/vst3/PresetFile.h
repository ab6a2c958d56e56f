#pragma once

#include "vst/vst3/Controller.h"
#include "vst/vst3/FObject.h"
#include "vst/vst3/FUID.h"

namespace Steinberg::Vst {

// The preset file of one plug-in class: the header (the four characters "VST3", the format
// version, the class identifier as 32 hexadecimal characters and the position of the chunk
// list), the component's state ("Comp") and the controller's state ("Cont") as chunks, and the
// chunk list (its identifier "List", the count, and the identifier, position and size of each
// chunk). Numbers are little-endian.
class PresetFile {
public:
    static constexpr int32 kFormatVersion = 1;
    // A larger file is not read.
    static constexpr int64 kMaxFileSize = int64{256} << 20;

    // Writes the class's preset: the component's state, and the controller's when there is a
    // controller that keeps one (a controller whose getState answers an error keeps none). A
    // component that keeps no state of its own (its getState answers kNotImplemented) has an
    // empty chunk. False when the component fails otherwise, neither side keeps a state, or the
    // stream fails. The meta information is not written (the host has none).
    static bool savePreset(IBStream* stream, const FUID& classID, IComponent* component,
                           IEditController* controller = nullptr, const char* xmlBuffer = nullptr,
                           int32 xmlSize = -1);
    // Reads a preset of classID (or of one of the count other classes): the component's state
    // is given to the component and to the controller, then the controller's own state when the
    // file has one. An empty component chunk that the component answers with kNotImplemented
    // is a component that keeps no state of its own: the controller's state alone is applied,
    // and componentStateless (when given) says so. A file of another class, one that breaks the
    // layout (a chunk or the list outside the file, an identifier that is not 32 hexadecimal
    // characters) or one larger than kMaxFileSize is refused before anything is applied.
    static bool loadPreset(IBStream* stream, const FUID& classID, IComponent* component,
                           IEditController* controller = nullptr,
                           const FUID* otherClassIDs = nullptr, int32 otherCount = 0,
                           bool* componentStateless = nullptr);
    // Whether a file of fileSize bytes can be a preset by its chunk list alone, before the file
    // is read: list points at the list, of which available bytes were read (at most
    // maxChunkListSize are needed); every chunk must lie inside the file and the component's be
    // there.
    static bool checkChunkList(const void* list, int64 available, int64 fileSize);
    static int64 maxChunkListSize();
};

} // namespace Steinberg::Vst
