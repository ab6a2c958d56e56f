#include "audio/pluginhost/HostedStateRecord.h"

#include <cstddef>
#include <memory>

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

bool WriteStateBlock(const Serialization::CMemDataObject& data,
                     Serialization::IWriteDataStream& stream, const char* name) {
    void* block = nullptr;
    std::size_t size = 0;
    if (!data.ReadData(name, block, size))
        return true;
    const std::unique_ptr<char[]> owned(static_cast<char*>(block));
    static const char kEmpty = 0;
    return stream.WriteData(name, block ? block : &kEmpty, size);
}

} // namespace Tovik::Audio::PluginHost
