/*
 * Provides the one explicit instantiation that the header's extern template promises.
 */
#include "audio/plugin/AudioPluginConfig.h"

namespace Tovik::Audio::Plugin {

template class TAudioPluginConfig<CAudioPluginDllFilePaths>;

} // namespace Tovik::Audio::Plugin
