#pragma once

#include "core/EnumValues.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace Tovik::DataModel {

// A model value (double) as an integer of type T: truncated toward zero inside T's range, T's
// limit beyond it, and for NaN the fallback converted the same way (0 when the fallback is NaN
// too). Never undefined, whatever the double.
template <class T>
T SaturatingTruncate(double value, double fallback) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    if (std::isnan(value))
        value = std::isnan(fallback) ? 0.0 : fallback;
    const double truncated = std::trunc(value);
    // Both bounds are powers of two (or 0), so they are exact doubles.
    constexpr double lowest = static_cast<double>(std::numeric_limits<T>::min());
    const double aboveHighest = std::ldexp(1.0, std::numeric_limits<T>::digits);
    if (truncated < lowest)
        return std::numeric_limits<T>::min();
    if (truncated >= aboveHighest)
        return std::numeric_limits<T>::max();
    return static_cast<T>(truncated);
}

// The float nearest to the value; a finite value beyond float's range gives the largest float of
// its sign (a plain cast would be undefined there). Infinities and NaN stay what they are.
inline float NearestFloat(double value) {
    constexpr double highest = std::numeric_limits<float>::max();
    if (value > highest && value != HUGE_VAL)
        return std::numeric_limits<float>::max();
    if (value < -highest && value != -HUGE_VAL)
        return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

// False for 0.0 of either sign and for NaN, true otherwise.
inline bool ValueToBool(double value) {
    return value != 0.0 && !std::isnan(value);
}

// The conversions of a property wrapper between the type a getter returns (TStored), the model
// value type (V: double, or const char* for texts) and the type a setter takes (TSet). Stateless.
//
// Reading: bool gives 1.0 or 0.0; integers and enumerations their value; a float is widened
// (0.1f reads 0.10000000149011612); a double and a text pointer pass unchanged.
// Writing: see ToSetType.
template <class TStored, class V, class TSet>
struct DefaultGetValueConverter {
    static V ToValue(TStored stored) {
        if constexpr (std::is_same_v<TStored, bool>)
            return stored ? 1.0 : 0.0;
        else if constexpr (std::is_enum_v<TStored>)
            return static_cast<V>(static_cast<std::underlying_type_t<TStored>>(stored));
        else
            return static_cast<V>(stored);
    }

    // The value in the setter's type, or false when it gives nothing the setter may receive.
    // double and text pass unchanged; float is the nearest float; bool is false for 0.0, -0.0
    // and NaN; integers saturate (SaturatingTruncate, NaN giving the fallback, the description's
    // default). A property whose getter returns an enumeration takes only the numbers that name
    // one of its values (Core::TEnumValues): any other is refused, so that no formula, link or
    // script stores an enumerator that does not exist.
    static bool ToSetType(V value, V fallback, TSet& result) {
        if constexpr (std::is_same_v<TSet, bool>) {
            result = ValueToBool(value);
        } else if constexpr (std::is_same_v<TSet, float>) {
            result = NearestFloat(value);
        } else if constexpr (std::is_integral_v<TSet> || std::is_enum_v<TSet>) {
            using TInteger =
                typename std::conditional_t<std::is_enum_v<TSet>, std::underlying_type<TSet>,
                                            std::type_identity<TSet>>::type;
            const TInteger number = SaturatingTruncate<TInteger>(value, fallback);
            if constexpr (std::is_enum_v<TStored>) {
                if (!Core::IsEnumValue<TStored>(number))
                    return false;
            }
            result = static_cast<TSet>(number);
        } else {
            result = static_cast<TSet>(value);
        }
        return true;
    }
};

} // namespace Tovik::DataModel
