#pragma once

#include "core/DynamicVector.h"
#include "serialization/ContainerSerializer.h"
#include "serialization/DataStream.h"
#include "serialization/TypeSerializer.h"

#include <cstddef>
#include <vector>

// A list of function pointers stored as one object of typed pointers: the entries of the function
// aggregates and the ring of swept curves. Inside the object the list is itemName + "Count" and
// one typed pointer per entry, itemName + index (a null entry as a null typed pointer). Included
// by their sources only.

namespace Tovik::Math::Detail {

template <class I>
using TFunctionList =
    Core::TDynamicVector<I*, Core::CExpGrowthStrategy, Core::TEqualOperatorCopier>;

template <class I>
bool WriteFunctionList(Serialization::IWriteDataStream& stream, const char* name,
                       const char* itemName, const TFunctionList<I>& list) {
    std::vector<Serialization::CTypeSerializer> writers;
    writers.reserve(static_cast<std::size_t>(list.GetSize()));
    for (int i = 0; i < list.GetSize(); ++i)
        writers.emplace_back(list[i]);
    return stream.WriteObject(
        name, Serialization::TStdContainerSerializer<std::vector<Serialization::CTypeSerializer>>(
                  writers, itemName));
}

// Reads the list stored under name. owned says whether the list owns its non-null entries.
//
// On success the list has the stored count and owns every entry: an owned entry whose stored
// class is its own is read in place, an owned entry that is replaced or dropped is deleted, and a
// borrowed one is left to its owner and never read into. A stored null keeps the entry; a
// borrowed entry kept that way is replaced by its own copy, so that the list never comes to own
// what it did not create (possibly a process-wide shared function).
//
// On failure the list is as it was (an owned entry read in place may have taken part of the
// stored values) and every object that the read created is gone.
template <class I>
bool ReadFunctionList(const Serialization::IReadDataStream& stream, const char* name,
                      const char* itemName, TFunctionList<I>& list, bool owned) {
    using CReader = Serialization::TRuntimeDeSerializer<I>;
    const int count = list.GetSize();
    std::vector<CReader> readers(static_cast<std::size_t>(count));
    if (owned)
        for (int i = 0; i < count; ++i)
            readers[static_cast<std::size_t>(i)].SetObject(list[i]);

    Serialization::TStdContainerDeSerializer<CReader, std::vector<CReader>> listReader(readers,
                                                                                       itemName);
    if (!stream.ReadObject(name, listReader)) {
        for (std::size_t i = 0; i < readers.size(); ++i) {
            I* object = readers[i].GetObject();
            const bool isEntry = static_cast<int>(i) < count && object == list[static_cast<int>(i)];
            if (object && !isEntry)
                delete object;
        }
        return false;
    }

    const int stored = static_cast<int>(readers.size());
    // Entries beyond the stored count leave the list: the owned ones are deleted, the borrowed
    // ones belong to someone else.
    for (int i = stored; i < count; ++i) {
        if (owned)
            delete list[i];
        list[i] = nullptr;
    }
    list.SetSize(stored, true);
    for (int i = count; i < stored; ++i)
        list[i] = nullptr;

    for (int i = 0; i < stored; ++i) {
        I* object = readers[static_cast<std::size_t>(i)].GetObject();
        I*& entry = list[i];
        if (object) {
            if (owned && i < count && entry && entry != object)
                delete entry;
            entry = object;
        } else if (!owned && entry) {
            entry = entry->Clone();
        }
    }
    return true;
}

} // namespace Tovik::Math::Detail
