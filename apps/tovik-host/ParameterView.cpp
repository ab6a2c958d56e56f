/*
 * Works out how a parameter looks to a user purely from the texts the plug-in shows, and turns
 * typed text back into the plug-in's normalized values. ViewParameter probes the texts at both
 * ends and at the default, and settles whether the parameter is a number with a unit or a list of
 * entries. ReadUserValue takes that view, parses the number and unit or matches an entry, checks
 * it through ValueProblem and lets the plug-in do the final conversion. The functions share no
 * mutable state, so a view holds what the plug-in showed when it was made.
 */
#include "tovik-host/ParameterView.h"

#include "aax/EffectParameters.h"
#include "tovik-host/HostError.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace Tovik::Host {

namespace {

struct SPrefix {
    const char* text;
    double factor;
};
// Case matters in this table: "m" is 1e-3 and "M" is 1e6, which is why a match that ignores case
// has to check for two meanings.
constexpr SPrefix kPrefixes[] = {{"p", 1e-12}, {"n", 1e-9}, {"u", 1e-6}, {"m", 1e-3},
                                 {"k", 1e3},   {"M", 1e6},  {"G", 1e9}};

// The length of the number that starts text (optional sign, digits with an optional point, an
// optional exponent), 0 when none does.
std::size_t NumberLength(const std::string& text) {
    std::size_t at = 0;
    // Moves past a run of digits and returns how many there were, so the caller can tell an empty
    // run from a real one.
    const auto digits = [&text, &at] {
        const std::size_t from = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
            ++at;
        return at - from;
    };
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    std::size_t count = digits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        count += digits();
    }
    // Digits on either side of the point are enough, so "5." and ".5" count, while a lone sign or
    // point does not.
    if (count == 0)
        return 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        const std::size_t mantissa = at++;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        if (digits() == 0)
            at = mantissa; // "2e" is no exponent: the 'e' belongs to what follows
    }
    return at;
}

// The factor of a unit's prefix as the plug-in shows it apart ("k Hz") or a user may join it
// ("kHz"): 1 with no prefix; nothing when the text is not the unit.
std::optional<double> UnitFactor(const std::string& text, const std::string& unit) {
    if (text == unit)
        return 1.0;
    // The comparison is exact in case: for the unit "Hz", both "kHz" and "k Hz" give 1000, but
    // "KHz" gives nothing.
    for (const SPrefix& prefix : kPrefixes) {
        const std::string p = prefix.text;
        if (text == p + unit || text == p + " " + unit)
            return prefix.factor;
    }
    return std::nullopt;
}

struct SShownNumber {
    double value = 0.0; // with the prefix folded in
    std::string unit;
};

// "22.0 k Hz" -> 22000, "Hz", 50; nothing for a text that is not a number with a unit.
std::optional<SShownNumber> ReadShownNumber(const std::string& text) {
    const auto space = text.find(' ');
    // Without a space, the whole text must be the number, and the unit stays empty; "1/4" fails
    // here, which makes its parameter a choice.
    const std::optional<double> number = ReadDecimal(text.substr(0, space));
    if (!number)
        return std::nullopt;
    SShownNumber shown;
    double factor = 1.0;
    if (space != std::string::npos) {
        const std::string rest = text.substr(space + 1);
        const auto inner = rest.find(' ');
        // With one space, everything after it is the unit as it stands, factor 1; only a prefix
        // shown apart is split off below.
        shown.unit = rest;
        if (inner != std::string::npos) {
            shown.unit = rest.substr(inner + 1);
            const std::optional<double> prefix = UnitFactor(rest, shown.unit);
            // Keeps ordinary words from passing as a unit: "3 of 4" would have the unit "4", but
            // "of" is no prefix, so the text is not a number.
            if (!prefix || shown.unit.empty() || shown.unit.find(' ') != std::string::npos)
                return std::nullopt;
            factor = *prefix;
        }
        if (shown.unit.empty())
            return std::nullopt;
    }
    shown.value = *number * factor;
    return shown;
}

// A failed call gives "", which ReadShownNumber rejects, so a parameter without texts at its ends
// is treated as a choice.
std::string ShownText(const AAX_IEffectParameters& parameters, const std::string& identifier,
                      double normalized) {
    AAX_CString text;
    if (parameters.GetParameterValueString(identifier.c_str(), normalized, 0, &text) != AAX_SUCCESS)
        return {};
    return text;
}

std::optional<double> PluginReads(const AAX_IEffectParameters& parameters,
                                  const std::string& identifier, const std::string& text) {
    double normalized = 0.0;
    if (parameters.GetParameterValueFromString(identifier.c_str(), text.c_str(), &normalized) !=
        AAX_SUCCESS)
        return std::nullopt;
    return normalized;
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string WithUnit(const std::string& number, const std::string& unit) {
    return unit.empty() ? number : number + " " + unit;
}

// The entries of a choice with the numbers the plug-in reads for them; by position when it
// reads no numbers.
std::vector<SParameterView::SEntry> ReadEntries(const AAX_IEffectParameters& parameters,
                                                const std::string& identifier) {
    std::int32_t steps = 0;
    parameters.GetParameterNumberOfSteps(identifier.c_str(), &steps);
    // At least 2 keeps the division by steps - 1 below from dividing by zero, also when the count
    // is left at 0; the upper bound limits the calls to the plug-in and the pairwise comparison of
    // texts.
    steps = std::clamp<std::int32_t>(steps, 2, 1024);
    std::vector<SParameterView::SEntry> byNumber, byPosition;
    for (int i = 0; i < steps; ++i) {
        // Spreads the entries evenly over 0 to 1: three steps give 0, 0.5 and 1.
        const double position = static_cast<double>(i) / (steps - 1);
        byPosition.push_back({i, ShownText(parameters, identifier, position), position});
        // Asks the plug-in what it makes of the plain number, then which entry it shows there. The
        // entry's place may differ from its position, as in a list that runs backwards.
        if (const auto normalized = PluginReads(parameters, identifier, std::to_string(i)))
            byNumber.push_back({i, ShownText(parameters, identifier, *normalized), *normalized});
    }
    // The numbers count only when each names its own entry.
    bool distinct = static_cast<std::int32_t>(byNumber.size()) == steps;
    // Two numbers that lead to the same text, as when the plug-in clamps them to one entry,
    // discard the whole numbered list; a number it could not read has already done so through the
    // size.
    for (std::size_t i = 0; distinct && i < byNumber.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j)
            distinct = distinct && byNumber[i].text != byNumber[j].text;
    }
    return distinct ? byNumber : byPosition;
}

[[noreturn]] void RefuseValue(const SParameterView& view, const std::string& text,
                              const std::string& problem) {
    throw CHostError(EExitStatus::kParameter, "parameter \"" + view.name + "\" does not take \"" +
                                                  text + "\": " + problem + "; it takes " +
                                                  view.AcceptedText());
}

// The factor of a unit as a user writes it: the unit with or without its prefix, the prefix
// joined or apart, in the plug-in's case or, where that leaves one meaning, in any case ("KHZ";
// "MHZ" could be milli or mega).
std::optional<double> UserUnitFactor(const std::string& text, const std::string& unit);

// A unit that carries a prefix itself ("ms") read in its base unit with any prefix ("1 s",
// "250 us"), as a unit without one is ("2.2 kHz" for "Hz").
std::optional<double> PrefixedUnitFactor(const std::string& text, const std::string& unit) {
    for (const SPrefix& prefix : kPrefixes) {
        const std::string p = prefix.text;
        // The unit must be longer than the prefix, so a unit that is just "m" is not cut down to
        // an empty one.
        if (unit.size() <= p.size() || unit.compare(0, p.size(), p) != 0)
            continue;
        // Dividing by the prefix converts from the base unit to the parameter's own: for "ms", "1
        // s" gives 1 / 1e-3 = 1000 and "250 us" gives 1e-6 / 1e-3 = 0.001, so 250 becomes 0.25.
        if (const std::optional<double> factor = UserUnitFactor(text, unit.substr(p.size())))
            return *factor / prefix.factor;
    }
    return std::nullopt;
}

std::optional<double> UserUnitFactor(const std::string& text, const std::string& unit) {
    // An exact match settles it before case is ignored, so "MHz" is mega and "mHz" milli although
    // they differ only in case.
    if (const std::optional<double> exact = UnitFactor(text, unit))
        return exact;
    std::optional<double> found;
    // Returns false only when a second match brings a different factor; a candidate that does not
    // match leaves the result as it was.
    const auto consider = [&](const std::string& candidate, double factor) {
        if (Lower(candidate) != Lower(text))
            return true;
        if (found && *found != factor)
            return false;
        found = factor;
        return true;
    };
    bool single = consider(unit, 1.0);
    for (const SPrefix& prefix : kPrefixes) {
        const std::string p = prefix.text;
        single = consider(p + unit, prefix.factor) && single;
        single = consider(p + " " + unit, prefix.factor) && single;
    }
    // For "Hz", "KHZ" matches only "kHz" and gives 1000; "MHZ" matches both "mHz" and "MHz", so it
    // gives nothing.
    return single ? found : std::nullopt;
}

} // namespace

std::optional<double> ReadDecimal(const std::string& text) {
    // This check comes before from_chars because from_chars would also take "inf" and "nan", and
    // would stop quietly at trailing text.
    if (text.empty() || NumberLength(text) != text.size())
        return std::nullopt;
    double value = 0.0;
    // from_chars takes no '+'.
    const std::size_t from = text[0] == '+' ? 1 : 0;
    const auto [end, error] = std::from_chars(text.data() + from, text.data() + text.size(), value);
    // Digits in the right form can still exceed a double: "1e999" passes the length check and is
    // turned away here.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string NumberText(double value) {
    // Negative zero equals zero too, so it is shown as "0" and not "-0".
    if (value == 0.0)
        return "0";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    // Large and small values the parameters take are written out rather than with an exponent.
    if (std::strchr(text, 'e') && std::fabs(value) < 1e12 && std::fabs(value) >= 1e-9) {
        // Below 1e12 this needs at most 26 characters with sign, point and 12 decimals, which fits
        // the buffer; from 1e-9 up a digit other than zero remains. For 1e6, "1e+06" becomes
        // "1000000.000000000000", and the trimming stops at the point, leaving "1000000".
        std::snprintf(text, sizeof text, "%.12f", value);
        std::string fixed = text;
        while (!fixed.empty() && fixed.back() == '0')
            fixed.pop_back();
        if (!fixed.empty() && fixed.back() == '.')
            fixed.pop_back();
        return fixed;
    }
    return text;
}

std::string SParameterView::AcceptedText() const {
    // The unit follows the upper limit only, as in "a number from 20 to 22000 Hz".
    if (isNumber)
        return "a number from " + NumberText(low) + " to " + WithUnit(NumberText(high), unit);
    std::string text = "one of ";
    for (std::size_t i = 0; i < entries.size(); ++i)
        text +=
            (i == 0 ? "" : ", ") + entries[i].text + " (" + std::to_string(entries[i].index) + ")";
    return text + ", or the entry's number";
}

std::string SParameterView::DefaultText() const {
    return isNumber ? WithUnit(NumberText(defaultValue), unit) : defaultText;
}

// Goes through the displayed text, so the result has only the precision the plug-in shows: "22.0 k
// Hz" gives 22000.
std::optional<double> ShownValue(const AAX_IEffectParameters& parameters,
                                 const std::string& identifier) {
    double normalized = 0.0;
    parameters.GetParameterNormalizedValue(identifier.c_str(), &normalized);
    const auto shown = ReadShownNumber(ShownText(parameters, identifier, normalized));
    return shown ? std::optional<double>(shown->value) : std::nullopt;
}

SParameterView ViewParameter(const AAX_IEffectParameters& parameters,
                             const std::string& identifier) {
    SParameterView view;
    view.identifier = identifier;
    AAX_CString name;
    parameters.GetParameterName(identifier.c_str(), &name);
    view.name = name;
    double defaultNormalized = 0.0;
    parameters.GetParameterDefaultNormalizedValue(identifier.c_str(), &defaultNormalized);

    const auto first = ReadShownNumber(ShownText(parameters, identifier, 0.0));
    const auto last = ReadShownNumber(ShownText(parameters, identifier, 1.0));
    const auto fallback = ReadShownNumber(ShownText(parameters, identifier, defaultNormalized));
    // Units are compared with their prefixes already folded in, so "20.0 Hz" and "22.0 k Hz" agree
    // on "Hz". If either end does not read as a number, or the units differ, the parameter becomes
    // a choice.
    if (first && last && first->unit == last->unit) {
        view.isNumber = true;
        view.unit = first->unit;
        // low and high are put in ascending order whichever way the plug-in runs, which the range
        // check relies on; reversed keeps the direction. Equal ends count as rising.
        const bool rising = first->value <= last->value;
        view.reversed = !rising;
        const SShownNumber& low = rising ? *first : *last;
        const SShownNumber& high = rising ? *last : *first;
        view.low = low.value;
        view.high = high.value;
        // A default whose text is not a number falls back to the low end.
        view.defaultValue = fallback ? fallback->value : view.low;
        return view;
    }
    view.entries = ReadEntries(parameters, identifier);
    view.reversed =
        view.entries.size() > 1 && view.entries.front().normalized > view.entries.back().normalized;
    view.defaultText = ShownText(parameters, identifier, defaultNormalized);
    return view;
}

std::string ValueProblem(const SParameterView& view, double value) {
    // Has to come first: NaN compares false with both limits and would otherwise pass as in range.
    if (!std::isfinite(value))
        return "not a finite number";
    if (view.isNumber) {
        if (value < view.low)
            return "below its minimum, " + WithUnit(NumberText(view.low), view.unit);
        if (value > view.high)
            return "above its maximum, " + WithUnit(NumberText(view.high), view.unit);
        return {};
    }
    for (const SParameterView::SEntry& entry : view.entries) {
        // Compares the whole index with the double, so 1.5 matches no entry and is not rounded to
        // one.
        if (entry.index == value)
            return {};
    }
    return "not the number of an entry";
}

double ReadUserValue(const AAX_IEffectParameters& parameters, const SParameterView& view,
                     const std::string& text) {
    if (!view.isNumber) {
        // Texts are tried before numbers, so an entry that is itself called "2" is chosen by its
        // text, even if another entry has the number 2.
        for (const SParameterView::SEntry& entry : view.entries) {
            if (Lower(entry.text) == Lower(text))
                return entry.normalized;
        }
        // Nine digits at most keep std::stoi within int: 999999999 fits, and a longer text is
        // refused as an unknown name.
        const bool digits =
            !text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            });
        if (digits) {
            const int index = std::stoi(text);
            for (const SParameterView::SEntry& entry : view.entries) {
                if (entry.index == index)
                    return entry.normalized;
            }
            RefuseValue(view, text, "no entry has that number");
        }
        RefuseValue(view, text, "no entry has that name");
    }

    const std::size_t length = NumberLength(text);
    const std::optional<double> number = ReadDecimal(text.substr(0, length));
    // An empty number also leaves number without a value, so the length is tested first to give
    // the right message.
    if (length == 0)
        RefuseValue(view, text, "not a number");
    if (!number)
        RefuseValue(view, text, "the number is too large");
    double value = *number;
    // Skips any spaces between number and unit; with nothing after them the value is taken to be
    // in the parameter's own unit.
    const std::size_t unitAt = text.find_first_not_of(' ', length);
    if (unitAt != std::string::npos) {
        const std::string unit = text.substr(unitAt);
        // The unit as it stands comes first, and its base unit only if that fails. "2.2 kHz" for
        // "Hz" gives the factor 1000 and the value 2200. A parameter without a unit refuses any
        // text after the number.
        std::optional<double> factor =
            view.unit.empty() ? std::nullopt : UserUnitFactor(unit, view.unit);
        if (!factor && !view.unit.empty())
            factor = PrefixedUnitFactor(unit, view.unit);
        if (!factor)
            RefuseValue(view, text,
                        view.unit.empty() ? "it has no unit, and \"" + unit + "\" was given"
                                          : "\"" + unit + "\" is not its unit, " + view.unit);
        value *= *factor;
    }
    // Checked after the factor is applied, so the limits and the value are in the same unit; a
    // value out of range is refused here before the plug-in is asked to read it.
    if (const std::string problem = ValueProblem(view, value); !problem.empty())
        RefuseValue(view, text, problem);
    char plain[40];
    // Seventeen significant digits are enough to restore the same double. The plug-in gets the
    // bare number in the view's unit, as "2200" for "2.2 kHz", so it never sees the user's
    // spelling.
    std::snprintf(plain, sizeof plain, "%.17g", value);
    const std::optional<double> normalized = PluginReads(parameters, view.identifier, plain);
    if (!normalized)
        RefuseValue(view, text, "the plug-in does not read it");
    return *normalized;
}

} // namespace Tovik::Host
