#pragma once

#include <type_traits>

namespace Tovik::Core {

// The values an enumeration defines, for code that turns numbers from outside (a model value, a
// formula, a link, a stored document) into that enumeration: a number that names no value is
// refused instead of being cast into an enumerator that does not exist. The enumeration's owner
// declares the table next to the enumeration:
//
//     template <>
//     struct Core::TEnumValues<ELayoutType> {
//         static constexpr ELayoutType Values[] = {kHorizontal, kVertical, kStack};
//     };
//
// There is no general definition: converting into an enumeration without a table does not
// compile.
template <class E>
struct TEnumValues;

// True when the number is one of the enumeration's values.
template <class E>
constexpr bool IsEnumValue(long long number) {
    static_assert(std::is_enum_v<E>);
    for (E value : TEnumValues<E>::Values) {
        if (static_cast<long long>(value) == number)
            return true;
    }
    return false;
}

} // namespace Tovik::Core
