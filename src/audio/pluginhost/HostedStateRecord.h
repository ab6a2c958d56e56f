#pragma once

#include "serialization/DataStream.h"
#include "serialization/MemDataObject.h"

namespace Tovik::Audio::PluginHost {

// The one rule by which a hosted plug-in's kept state record follows a stream, whatever the
// entry's type: an entry the stream holds replaces the kept one, an entry it lacks (or holds in a
// form that does not read as the type) is removed unless the stream is incremental. True when
// the stream held it.
template <class Read, class Write>
bool CopyStateEntry(const Serialization::IReadDataStream& stream,
                    Serialization::CMemDataObject& data, const char* name, Read read, Write write) {
    if (read()) {
        write();
        return true;
    }
    if (!stream.IsIncremental())
        data.RemoveValue(name);
    return false;
}

// The rule for a block of bytes with an int size.
bool CopyStateBlock(const Serialization::IReadDataStream& stream,
                    Serialization::CMemDataObject& data, const char* name);

// Writes the kept block of that name back when there is one; false when that write fails.
bool WriteStateBlock(const Serialization::CMemDataObject& data,
                     Serialization::IWriteDataStream& stream, const char* name);

} // namespace Tovik::Audio::PluginHost
