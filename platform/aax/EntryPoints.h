#pragma once

#include "aax/Types.h"

#include <cstdint>

class AAX_ICollection;
class AAX_IHostServices;

// The entry points a host finds in the loaded plug-in library (dlsym) and calls in this order:
//
//   ACFStartup(hostServices)      once after loading; hostServices may be null
//   ACFRegisterPlugin(collection) describes the plug-in into the host's collection; the host
//                                 then reads the descriptors back and creates effect objects
//                                 through the creation procedures registered in them
//   ACFCanUnloadNow()             AAX_SUCCESS once every effect object is deleted
//   ACFShutdown()                 before unloading
//
// ACFCanUnloadNow answers AAX_kObjectsStillAlive while effect objects live.
// ACFGetSDKVersion gives the version of these interfaces (AAX_kInterfaceVersion); a host refuses
// a library of another version. ACFRegisterComponent and ACFGetClassFactory exist for hosts that
// look for them: nothing needs registering on this system (the host finds the library by its
// path) and effect objects come only from the creation procedures of the description.
//
// Every entry point catches every exception and answers an error code. The host calls them on its
// main thread.
inline constexpr std::uint64_t AAX_kInterfaceVersion = 1;
inline constexpr AAX_Result AAX_kObjectsStillAlive = 1;

#define TOVIK_AAX_EXPORT extern "C" __attribute__((visibility("default")))

TOVIK_AAX_EXPORT AAX_Result ACFStartup(AAX_IHostServices* hostServices);
TOVIK_AAX_EXPORT AAX_Result ACFShutdown();
TOVIK_AAX_EXPORT AAX_Result ACFRegisterPlugin(AAX_ICollection* collection);
TOVIK_AAX_EXPORT AAX_Result ACFRegisterComponent();
TOVIK_AAX_EXPORT AAX_Result ACFGetClassFactory(AAX_CTypeID classIdentifier, void** factory);
TOVIK_AAX_EXPORT AAX_Result ACFCanUnloadNow();
TOVIK_AAX_EXPORT AAX_Result ACFGetSDKVersion(std::uint64_t* version);

// The plug-in's describe routine, registered by the adapter when the library loads. Until then
// ACFRegisterPlugin answers AAX_ERROR_UNIMPLEMENTED.
using AAX_DescribeProc = AAX_Result (*)(AAX_ICollection* collection);
void AAX_SetDescribeProc(AAX_DescribeProc describe);
AAX_DescribeProc AAX_GetDescribeProc();

// The host services given to ACFStartup (null before, after ACFShutdown, or when the host gave
// none). Thread-safe.
AAX_IHostServices* AAX_GetHostServices();
// Reports a failed expectation to the host services when there are any; AAX_SUCCESS otherwise.
AAX_Result AAX_ReportAssertion(const char* file, std::int32_t line, const char* note);
