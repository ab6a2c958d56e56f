/*
 * Keeps three process-wide atomics and lets the host's entry points read and write them: the
 * describe routine, the host services pointer and the count of live effect objects. Registration
 * passes the host's collection to the stored routine, so that routine has to be set first. Startup
 * and shutdown only store and clear the services pointer, and the unload answer is derived from
 * the count alone.
 */
#include "aax/EntryPoints.h"

#include "aax/Description.h"
#include "aax/LiveObjects.h"

#include <atomic>

namespace {

std::atomic<AAX_DescribeProc> g_describe{nullptr};
std::atomic<AAX_IHostServices*> g_hostServices{nullptr};
std::atomic<int> g_liveObjects{0};

// An unexpected failure of a host entry point, reported in place of the exception.
constexpr AAX_Result kUnexpectedFailure = AAX_ERROR_NULL_OBJECT;

template <class F>
AAX_Result Guarded(F&& body) noexcept {
    // The function is noexcept, so an exception that got past this block would end the host's
    // process; a result code comes back instead.
    try {
        return body();
    } catch (...) {
        return kUnexpectedFailure;
    }
}

} // namespace

void AAX_LiveObjects::Created() {
    g_liveObjects.fetch_add(1);
}

void AAX_LiveObjects::Destroyed() {
    g_liveObjects.fetch_sub(1);
}

int AAX_LiveObjects::Count() {
    return g_liveObjects.load();
}

void AAX_SetDescribeProc(AAX_DescribeProc describe) {
    g_describe.store(describe);
}

AAX_DescribeProc AAX_GetDescribeProc() {
    return g_describe.load();
}

AAX_IHostServices* AAX_GetHostServices() {
    return g_hostServices.load();
}

AAX_Result AAX_ReportAssertion(const char* file, std::int32_t line, const char* note) {
    return Guarded([&] {
        // Loaded once, so the null test and the call use the same pointer even if ACFShutdown
        // clears the atomic between them.
        AAX_IHostServices* services = g_hostServices.load();
        return services ? services->HandleAssertFailure(file ? file : "", line, note ? note : "")
                        : AAX_SUCCESS;
    });
}

AAX_Result ACFStartup(AAX_IHostServices* hostServices) {
    g_hostServices.store(hostServices);
    return AAX_SUCCESS;
}

AAX_Result ACFShutdown() {
    g_hostServices.store(nullptr);
    return AAX_SUCCESS;
}

AAX_Result ACFRegisterPlugin(AAX_ICollection* collection) {
    return Guarded([&] {
        if (!collection)
            return AAX_ERROR_NULL_OBJECT;
        AAX_DescribeProc describe = g_describe.load();
        return describe ? describe(collection) : AAX_ERROR_UNIMPLEMENTED;
    });
}

AAX_Result ACFRegisterComponent() {
    return AAX_SUCCESS;
}

AAX_Result ACFGetClassFactory(AAX_CTypeID, void** factory) {
    if (factory)
        *factory = nullptr;
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result ACFCanUnloadNow() {
    // Two Created calls and one Destroyed leave 1, which answers AAX_kObjectsStillAlive; the
    // second Destroyed brings it to 0 and AAX_SUCCESS.
    return g_liveObjects.load() == 0 ? AAX_SUCCESS : AAX_kObjectsStillAlive;
}

AAX_Result ACFGetSDKVersion(std::uint64_t* version) {
    if (!version)
        return AAX_ERROR_NULL_OBJECT;
    *version = AAX_kInterfaceVersion;
    return AAX_SUCCESS;
}
