#pragma once

#include <map>
#include <string>
#include <vector>

namespace Tovik::Host {

// A switch that must be in one state for a parameter to act: the parameter (by its number in the
// plug-in's order) above 0.5 ("On", the second entry) or not.
struct SModeCondition {
    int parameter = 0;
    bool on = true;
};

// When each parameter acts, as the plug-in's factory skin knows it: the skin dims every control
// that the current mode leaves unused, through formulas over the switches
// ("0.4+0.6*(dsp.input4>0.5)*(1-(dsp.input17>0.5))") linked to the controls' opacity or enabled
// state, and binds each control to its parameter (param_id "dsp.inputN"). The result maps a
// parameter's number to the conditions it acts under (all of them at once); parameters that act
// in every mode are absent. Reads the skin file and the files it includes; an unreadable skin
// gives nothing. Main thread.
std::map<int, std::vector<SModeCondition>> ReadModeConditions(const std::string& skinFile);

struct SParameterView;

// "Auto Mode is On and Auto Type is LFO Wah": the state of each switch, by its entry's text (the
// views are the parameters' in the plug-in's order).
std::string ConditionsText(const std::vector<SModeCondition>& conditions,
                           const std::vector<SParameterView>& views);

} // namespace Tovik::Host
