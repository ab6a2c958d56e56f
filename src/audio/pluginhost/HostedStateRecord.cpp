#include "audio/pluginhost/HostedStateRecord.h"

#include <cstddef>

namespace Tovik::Audio::PluginHost {

bool CopyStateBlock(const Serialization::IReadDataStream& stream,
                    Serialization::CMemDataObject& data, const char* name) {
    void* block = nullptr;
    int size = 0;
    const bool read = CopyStateEntry(
        stream, data, name, [&] { return stream.ReadDataWithIntSize(name, block, size); },
        [&] { data.WriteData(name, block, static_cast<std::size_t>(size)); });
    delete[] static_cast<char*>(block);
    return read;
}

} // namespace Tovik::Audio::PluginHost
