#pragma once

#include <optional>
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
    // A number: the range and the default in the unit ("" for none), as the plug-in shows them.
    std::string unit;
    // The plug-in's normalized values run from the high end of the range (or the last entry) at
    // 0 to the low end (the first entry) at 1.
    bool reversed = false;
    double low = 0.0;
    double high = 0.0;
    double defaultValue = 0.0;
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

// The parameter's current value in its unit, as the plug-in shows it; nothing for a choice.
std::optional<double> ShownValue(const AAX_IEffectParameters& parameters,
                                 const std::string& identifier);

// A whole finite decimal number: optional sign, digits with an optional point, an optional
// exponent ("400", "-6.5", "1e3", "1000."). Nothing else: no hexadecimal, no "nan" or "inf", no
// comma, nothing after it.
std::optional<double> ReadDecimal(const std::string& text);

// A number as describe and the messages show it: up to six significant digits, no exponent for
// the values parameters take ("0.01", "22000", "-40").
std::string NumberText(double value);

// What is wrong with a value as the parameter stores it (a number in its unit, a choice's entry
// number): "" when nothing is, else the reason ("not a finite number", "below its minimum, 0.1
// ms", "not the number of an entry"). A value outside the range is wrong however close it lies.
std::string ValueProblem(const SParameterView& view, double value);

// The normalized value that a user's text gives the parameter:
// - a number: a whole finite decimal number ("400", "-6.5", "1e3"), optionally followed by the
//   parameter's unit, bare or with its prefix, joined or apart, in any case where that leaves
//   one meaning ("400Hz", "400 hz", "2.2 kHz", "2.2 KHZ", "2.2 k Hz"), within the range;
// - a choice: one of the entries, whatever its case ("lfo wah"), or an entry's number ("1").
// Anything else throws CHostError (EExitStatus::kParameter) naming the parameter, the text, what
// is wrong with it and what the parameter takes.
double ReadUserValue(const AAX_IEffectParameters& parameters, const SParameterView& view,
                     const std::string& text);

} // namespace Tovik::Host
