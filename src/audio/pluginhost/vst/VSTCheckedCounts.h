#pragma once

namespace Tovik::Audio::VSTHost {

// A hosted VST2 plug-in's parameter and program counts as the host checked them once the plug-in
// was open. The plug-in owns its AEffect and may change the counts there at any time: everything
// the host sizes or walks (its parameters, its programs, its preset files) follows these, never
// the live fields.
struct SVstCheckedCounts {
    int params = 0;
    int programs = 0;
};

} // namespace Tovik::Audio::VSTHost
