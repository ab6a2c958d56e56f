#pragma once

#include <string>
#include <vector>

class AAX_IEffectParameters;

namespace Tovik::Host {

// A parameter as a user sees and types it, read from the texts the plug-in shows for it.
//
// A parameter whose texts at both ends of its range read as a number and a unit ("20.0 Hz",
// "22.0 k Hz", "+0.0 dB", "50 %") is a number: its range and default are given in that unit,
// with the unit's prefix folded in (22000 Hz). Any other parameter is a choice among entries
// ("Off", "On"; "1/4", "1/8T"), each with its number.
struct SParameterView {
    struct SEntry {
        int index = 0;
        std::string text;
        double normalized = 0.0;
    };

    std::string identifier;
    std::string name;
    bool isNumber = false;
    // A number: the range and the default in the unit ("" for none), and how far a value may lie
    // beyond an end and still count as that end (the plug-in shows the ends rounded).
    std::string unit;
    double low = 0.0;
    double high = 0.0;
    double defaultValue = 0.0;
    double lowSlack = 0.0;
    double highSlack = 0.0;
    // A choice: every entry in the order of its numbers, and the default's text.
    std::vector<SEntry> entries;
    std::string defaultText;

    // "-100 .. 100 %", or "Off (0), On (1)".
    std::string AcceptedText() const;
    // The default as a user types it: "400 Hz", "1/4".
    std::string DefaultText() const;
};

// Reads the parameter's view through its texts. Main thread.
SParameterView ViewParameter(const AAX_IEffectParameters& parameters,
                             const std::string& identifier);

// A number as describe and the messages show it: up to six significant digits, no exponent for
// the values parameters take ("0.01", "22000", "-40").
std::string NumberText(double value);

// The normalized value that a user's text gives the parameter:
// - a number: a whole finite decimal number ("400", "-6.5", "1e3"), optionally followed by the
//   parameter's unit, bare or with its prefix ("400 Hz", "2.2 kHz", "2.2 k Hz"), within the range;
// - a choice: one of the entries, whatever its case ("lfo wah"), or an entry's number ("1").
// Anything else throws CHostError (EExitStatus::kParameter) naming the parameter, the text and
// what the parameter takes.
double ReadUserValue(const AAX_IEffectParameters& parameters, const SParameterView& view,
                     const std::string& text);

} // namespace Tovik::Host
