#pragma once

#include "tovik-host/CommandLine.h"

#include <string>
#include <vector>

class AAX_IEffectParameters;

namespace Tovik::Host {

// A parameter as the host lists it.
struct SParameterInfo {
    std::string identifier;
    std::string name;
};

// Every parameter of the instance, in its order.
std::vector<SParameterInfo> ListParameters(const AAX_IEffectParameters& parameters);

// The identifier of the parameter with that name (or, failing that, that identifier, or the name
// in any case where one parameter has it). Throws CHostError (EExitStatus::kParameter) when none
// has it.
std::string FindParameter(const AAX_IEffectParameters& parameters, const std::string& name);

// Reads every setting first, so that nothing is set when one of them is wrong; then sets them in
// order, as a host's automation would. Main thread.
void ApplySettings(AAX_IEffectParameters& parameters,
                   const std::vector<SParameterSetting>& settings);

// The parameter's text for a normalized value ("" when it has none).
std::string ParameterText(const AAX_IEffectParameters& parameters, const std::string& identifier,
                          double normalizedValue);

} // namespace Tovik::Host
