#pragma once

#include "aax/Parameter.h"
#include "core/CriticalSection.h"
#include "ext/aax/ParameterDelegates.h"

namespace TovikExt::AAXPlugin {

class CAAXPluginParamAdapter;

// The host parameter of one framework parameter: identifier, names, steps, taper and texts come
// from the framework parameter through its adapter; values the host sets are handed to the
// adapter, which announces them to the framework. Registers itself with the adapter at
// construction and leaves it when destroyed (or when the adapter goes first).
//
// Steps: 2 for two-state parameters (types 0 and 3), the count of whole values for integer
// parameters (type 1), 1024 otherwise; real parameters (type 2) are continuous, the others
// discrete.
//
// Threads: the host's main thread; names may also be read by the host on other threads while
// the plug-in renames the parameter on its timer thread: the names are guarded by the
// parameter's own lock. Not for the audio thread.
class CAAXPluginParameter final : public AAX_CParameter<double> {
public:
    // Named prefix + the parameter's name; shortened names as SetDisplayName makes them.
    CAAXPluginParameter(CAAXPluginParamAdapter& adapter, const SAAXFrameworkParam& parameter,
                        const char* prefix);
    ~CAAXPluginParameter() override;

    // Stores the host's value, then lets the adapter take it.
    void SetNormalizedValue(double normalizedValue) override;
    // As SetNormalizedValue, without the automation delegate for the duration of the call.
    void SetNormalizedValueSilently(double normalizedValue) override;

    AAX_CString Name() const override;
    AAX_CString ShortenedName(std::int32_t length) const override;

    // Renames the parameter to prefix + name, with shortened names of 16 characters (of the full
    // name), 8 and 4 (of the name alone). A name equal to the current one changes nothing.
    void SetDisplayName(const char* name, const char* prefix);

    CAAXPluginParamAdapter* GetAdapter() const { return m_adapter; }
    // Takes the adapter's value unless the stored normalized value already reads as it.
    void FollowAdapter();

private:
    friend class CAAXPluginParamAdapter;
    void DetachAdapter() { m_adapter = nullptr; }

    CAAXPluginParamAdapter* m_adapter;
    mutable Tovik::System::CCriticalSection m_lock;
    bool m_hasShortenedNames = false;
};

// The number of host steps of a parameter of this type and range.
std::int32_t StepsOfParameter(int type, double min, double max);

} // namespace TovikExt::AAXPlugin
