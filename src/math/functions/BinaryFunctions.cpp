/*
 * Provides the library's two-argument functions as IBinaryFunction objects, in two ways. The
 * getters return references to shared objects, one for each library function, made on first
 * request and kept until the process ends. The factory instantiations at the end pair the same
 * wrapper types with the IBinaryFunction interface for the runtime's object factory. Both rest on
 * TBinaryFunction, which takes the library function as a template argument, so each function has a
 * wrapper type of its own.
 */
#include "math/functions/BinaryFunctions.h"

#include "core/NeverDestroyed.h"
#include "core/runtime/ObjectsFactory.h"

namespace Tovik::Math {

namespace {

// One object per kind for the whole process: built on first use and never destroyed, so that
// no static destructor at exit can pull it away from a user that is still alive.
template <BinaryLibraryFunction F>
const IBinaryFunction& SharedBinaryFunction() {
    // Each F instantiates its own copy of this template and so has its own static. The language
    // makes the first initialisation thread-safe: when two threads ask at once, one builds the
    // object and the other waits for it.
    static Core::TNeverDestroyed<TBinaryFunction<F>> instance;
    return instance.Get();
}

} // namespace

// Explicit instantiations make the compiler emit the wrapper's members here, whether or not this
// file uses them. The argument is the address of the library function and part of the type, so two
// functions with the same signature still give two unrelated classes.
template class TBinaryFunction<&FunctionsLibrary::And>;
template class TBinaryFunction<&FunctionsLibrary::Average>;
template class TBinaryFunction<&FunctionsLibrary::BitValue>;
template class TBinaryFunction<&FunctionsLibrary::Difference>;
// Distance, like Module further down, is instantiated here and has a factory below, but no getter
// in this file.
template class TBinaryFunction<&FunctionsLibrary::Distance>;
template class TBinaryFunction<&FunctionsLibrary::Division>;
template class TBinaryFunction<&FunctionsLibrary::Equality>;
template class TBinaryFunction<&FunctionsLibrary::GreaterThan>;
template class TBinaryFunction<&FunctionsLibrary::GreaterThanEqual>;
template class TBinaryFunction<&FunctionsLibrary::LowerThan>;
template class TBinaryFunction<&FunctionsLibrary::LowerThanEqual>;
template class TBinaryFunction<&FunctionsLibrary::Max>;
template class TBinaryFunction<&FunctionsLibrary::Min>;
// Module and Modulo are separate library functions with separate wrapper types. The names differ
// by one letter, so check which one is meant when editing either list.
template class TBinaryFunction<&FunctionsLibrary::Module>;
template class TBinaryFunction<&FunctionsLibrary::Modulo>;
template class TBinaryFunction<&FunctionsLibrary::NotEqual>;
template class TBinaryFunction<&FunctionsLibrary::Or>;
template class TBinaryFunction<&FunctionsLibrary::Power>;
template class TBinaryFunction<&FunctionsLibrary::Product>;
template class TBinaryFunction<&FunctionsLibrary::Sum>;
template class TBinaryFunction<&FunctionsLibrary::X>;
template class TBinaryFunction<&FunctionsLibrary::Y>;

// The getters share one pattern: the template argument alone selects the object. Repeated calls
// return the same address, so a caller may hold the reference for as long as the process runs. The
// caller does not own the object and must not delete it.
const IBinaryFunction& GetAndBinaryFunction() {
    return SharedBinaryFunction<&FunctionsLibrary::And>();
}

const IBinaryFunction& GetAverageBinaryFunction() {
    return SharedBinaryFunction<&FunctionsLibrary::Average>();
}

const IBinaryFunction& GetBitValueBinaryFunction() {
    return SharedBinaryFunction<&FunctionsLibrary::BitValue>();
}

const IBinaryFunction& GetDifferenceBinaryFunction() {
    return SharedBinaryFunction<&FunctionsLibrary::Difference>();
}

// The argument must match the getter's name by hand. All wrappers are returned through the same
// interface, so the compiler would accept a wrong function here without complaint.
const IBinaryFunction& GetDivisionBinaryFunction() {
    return SharedBinaryFunction<&FunctionsLibrary::Division>();
}

const IBinaryFunction& GetEqualityBinaryFunction() {
    return SharedBinaryFunction<&FunctionsLibrary::Equality>();
}

const IBinaryFunction& GetGreaterThanBinaryFunction() {
    return SharedBinaryFunction<&FunctionsLibrary::GreaterThan>();
}

const IBinaryFunction& GetGreaterThanEqualBinaryFunction() {
    return SharedBinaryFunction<&FunctionsLibrary::GreaterThanEqual>();
}

// A comparison and its "or equal" form are two objects, each bound to its own library function;
// neither getter is derived from the other.
const IBinaryFunction& GetLowerThanBinaryFunction() {
    return SharedBinaryFunction<&FunctionsLibrary::LowerThan>();
}

const IBinaryFunction& GetLowerThanEqualBinaryFunction() {
    return SharedBinaryFunction<&FunctionsLibrary::LowerThanEqual>();
}

const IBinaryFunction& GetMaxBinaryFunction() {
    return SharedBinaryFunction<&FunctionsLibrary::Max>();
}

const IBinaryFunction& GetMinBinaryFunction() {
    return SharedBinaryFunction<&FunctionsLibrary::Min>();
}

// This one is bound to Modulo, not to Module.
const IBinaryFunction& GetModuloBinaryFunction() {
    return SharedBinaryFunction<&FunctionsLibrary::Modulo>();
}

const IBinaryFunction& GetNotEqualBinaryFunction() {
    return SharedBinaryFunction<&FunctionsLibrary::NotEqual>();
}

const IBinaryFunction& GetOrBinaryFunction() {
    return SharedBinaryFunction<&FunctionsLibrary::Or>();
}

const IBinaryFunction& GetPowerBinaryFunction() {
    return SharedBinaryFunction<&FunctionsLibrary::Power>();
}

const IBinaryFunction& GetProductBinaryFunction() {
    return SharedBinaryFunction<&FunctionsLibrary::Product>();
}

const IBinaryFunction& GetSumBinaryFunction() {
    return SharedBinaryFunction<&FunctionsLibrary::Sum>();
}

// The X and Y getters follow the same pattern as the operators, so code that takes an
// IBinaryFunction can use them in the same way.
const IBinaryFunction& GetXBinaryFunction() {
    return SharedBinaryFunction<&FunctionsLibrary::X>();
}

const IBinaryFunction& GetYBinaryFunction() {
    return SharedBinaryFunction<&FunctionsLibrary::Y>();
}

} // namespace Tovik::Math

// These lines stand outside Tovik::Math because an explicit instantiation must appear in a
// namespace that encloses its template, and TStaticFactory belongs to Tovik::Runtime. That is also
// why every name is written in full. Each line names the concrete wrapper first and the interface
// second, and emits the factory's members for that pair although nothing in this file calls them.
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::And>,
    Tovik::Math::IBinaryFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Average>,
    Tovik::Math::IBinaryFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::BitValue>,
    Tovik::Math::IBinaryFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Difference>,
    Tovik::Math::IBinaryFunction>;
// The factory list follows the order of the wrapper instantiations above, Distance and Module
// included, so the two lists can be compared entry by entry. The getters cover fewer functions.
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Distance>,
    Tovik::Math::IBinaryFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Division>,
    Tovik::Math::IBinaryFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Equality>,
    Tovik::Math::IBinaryFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::GreaterThan>,
    Tovik::Math::IBinaryFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::GreaterThanEqual>,
    Tovik::Math::IBinaryFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::LowerThan>,
    Tovik::Math::IBinaryFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::LowerThanEqual>,
    Tovik::Math::IBinaryFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Max>,
    Tovik::Math::IBinaryFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Min>,
    Tovik::Math::IBinaryFunction>;
// Keep this entry and the next one apart: they differ only in Module and Modulo, and each makes a
// factory for a different wrapper type.
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Module>,
    Tovik::Math::IBinaryFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Modulo>,
    Tovik::Math::IBinaryFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::NotEqual>,
    Tovik::Math::IBinaryFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Or>, Tovik::Math::IBinaryFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Power>,
    Tovik::Math::IBinaryFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Product>,
    Tovik::Math::IBinaryFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Sum>,
    Tovik::Math::IBinaryFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::X>, Tovik::Math::IBinaryFunction>;
// A further function offered in every way would need three entries: a wrapper instantiation, a
// getter and a factory line like this one.
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Y>, Tovik::Math::IBinaryFunction>;
