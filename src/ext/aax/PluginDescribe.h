#pragma once

#include "aax/Types.h"

class AAX_ICollection;

namespace TovikExt::AAXPlugin {

struct SAAXPluginDefinition;

// The identifier of the host feature whose information decides which stem formats the host
// takes (see IsLayoutAcceptedByHost).
inline constexpr const char* kStemFormatsFeature = "{729DD3E6-D3DC-484C-9169-F064A012601D}";

// The describe routine: the product's definition and the I/O layouts of its filter become one
// effect in the host's collection, with its names, category, creation procedures, properties,
// page tables and one component per usable layout and stem-format variant.
//
// Registered with the host-interface layer (AAX_SetDescribeProc) when the library loads;
// describes with the registered plug-in definition and this library's file, whose name ends the
// effect identifier and whose data folder ("<file without extension> data/PageTables" beside it)
// holds the page tables.
//
// Results: AAX_SUCCESS; AAX_ERROR_NULL_OBJECT without definition, descriptor, filter or component
// descriptor; AAX_ERROR_UNIMPLEMENTED when no layout can be described; else the host's answer to
// adding the effect. Other failing host calls are reported to the host services and the
// description goes on. Host main thread; allocates and reads files.
AAX_Result DescribeEffects(AAX_ICollection* collection);

// The same with a given definition and module file path.
AAX_Result DescribeEffects(AAX_ICollection* collection, const SAAXPluginDefinition& definition,
                           const char* modulePath);

} // namespace TovikExt::AAXPlugin
