/*
 * Compiles the unary curve classes once for the whole program and gives access to them in two
 * ways. The getters return a process-wide object per kind, all through one helper template whose
 * local static is separate for each library function. The factory instantiations at the end tie
 * each curve class to the IFunction interface for creation through the object factory. The curve
 * objects hold no state, so sharing one between callers cannot mix up their results.
 */
#include "math/functions/UnaryFunctions.h"

#include "core/NeverDestroyed.h"
#include "core/runtime/ObjectsFactory.h"

namespace Tovik::Math {

namespace {

// One object per kind for the whole process: built on first use and never destroyed, so that
// no static destructor at exit can pull it away from a user that is still alive.
template <UnaryLibraryFunction F>
const IFunction& SharedFunction() {
    // Each F gives its own instantiation of this function and so its own static object. The
    // language makes the first initialisation of a local static thread-safe: threads that arrive
    // together wait until one of them has built it, and later calls return the same address.
    static Core::TNeverDestroyed<TFunction<F>> instance;
    return instance.Get();
}

} // namespace

// These definitions pair with the extern template declarations in the header, which stop other
// translation units from instantiating the members implicitly. A kind declared there but not
// defined here can fail at link time. Each class also needs its TFunctionClassGUID specialisation,
// because the primary template is declared without a body and ClassGUID reads its Value.
template class TFunction<&FunctionsLibrary::Abs>;
template class TFunction<&FunctionsLibrary::Ceil>;
template class TFunction<&FunctionsLibrary::Cos>;
template class TFunction<&FunctionsLibrary::Cosh>;
template class TFunction<&FunctionsLibrary::Exp>;
template class TFunction<&FunctionsLibrary::Floor>;
// FromdB has a class and a factory entry but no shared getter below, so a user needs an object of
// its own.
template class TFunction<&FunctionsLibrary::FromdB>;
template class TFunction<&FunctionsLibrary::Identity>;
template class TFunction<&FunctionsLibrary::Log>;
template class TFunction<&FunctionsLibrary::Negate>;
template class TFunction<&FunctionsLibrary::NormExp>;
template class TFunction<&FunctionsLibrary::NormExp1>;
template class TFunction<&FunctionsLibrary::NormExp2>;
template class TFunction<&FunctionsLibrary::NormExp3>;
template class TFunction<&FunctionsLibrary::NormLog>;
template class TFunction<&FunctionsLibrary::NormLog1>;
template class TFunction<&FunctionsLibrary::NormLog2>;
template class TFunction<&FunctionsLibrary::NormLog3>;
// NormSymSquare and NormSymSquareRoot also come without a shared getter; only their classes and
// factories are provided.
template class TFunction<&FunctionsLibrary::NormSymSquare>;
template class TFunction<&FunctionsLibrary::NormSymSquareRoot>;
template class TFunction<&FunctionsLibrary::Not>;
template class TFunction<&FunctionsLibrary::Round>;
// The same holds for SignedSquare and SignedSquareRoot, whereas Square and SquareRoot do have
// getters.
template class TFunction<&FunctionsLibrary::SignedSquare>;
template class TFunction<&FunctionsLibrary::SignedSquareRoot>;
template class TFunction<&FunctionsLibrary::Sin>;
template class TFunction<&FunctionsLibrary::Sinh>;
template class TFunction<&FunctionsLibrary::Square>;
template class TFunction<&FunctionsLibrary::SquareRoot>;
template class TFunction<&FunctionsLibrary::Tan>;
template class TFunction<&FunctionsLibrary::Tanh>;
template class TFunction<&FunctionsLibrary::TodB>;

// This getter and the ones after it differ only in the template argument, which alone decides the
// curve returned. The wrong function name there would still compile, since all the library
// functions used share the signature double(double). The const reference lets callers evaluate,
// clone and serialize, but not call the non-const DeSerialize.
const IFunction& GetAbsFunction() {
    return SharedFunction<&FunctionsLibrary::Abs>();
}

const IFunction& GetCeilFunction() {
    return SharedFunction<&FunctionsLibrary::Ceil>();
}

const IFunction& GetCosFunction() {
    return SharedFunction<&FunctionsLibrary::Cos>();
}

const IFunction& GetCoshFunction() {
    return SharedFunction<&FunctionsLibrary::Cosh>();
}

const IFunction& GetExpFunction() {
    return SharedFunction<&FunctionsLibrary::Exp>();
}

const IFunction& GetFloorFunction() {
    return SharedFunction<&FunctionsLibrary::Floor>();
}

// Repeated calls return the same object, so two references obtained here compare equal by address;
// a clone has a different address but the same class GUID.
const IFunction& GetIdentityFunction() {
    return SharedFunction<&FunctionsLibrary::Identity>();
}

const IFunction& GetLogFunction() {
    return SharedFunction<&FunctionsLibrary::Log>();
}

const IFunction& GetNegateFunction() {
    return SharedFunction<&FunctionsLibrary::Negate>();
}

// The plain NormExp and its numbered variants are separate library functions, hence separate
// types, objects and GUIDs; none is a parameter setting of another.
const IFunction& GetNormExpFunction() {
    return SharedFunction<&FunctionsLibrary::NormExp>();
}

const IFunction& GetNormExp1Function() {
    return SharedFunction<&FunctionsLibrary::NormExp1>();
}

const IFunction& GetNormExp2Function() {
    return SharedFunction<&FunctionsLibrary::NormExp2>();
}

const IFunction& GetNormExp3Function() {
    return SharedFunction<&FunctionsLibrary::NormExp3>();
}

const IFunction& GetNormLogFunction() {
    return SharedFunction<&FunctionsLibrary::NormLog>();
}

const IFunction& GetNormLog1Function() {
    return SharedFunction<&FunctionsLibrary::NormLog1>();
}

const IFunction& GetNormLog2Function() {
    return SharedFunction<&FunctionsLibrary::NormLog2>();
}

const IFunction& GetNormLog3Function() {
    return SharedFunction<&FunctionsLibrary::NormLog3>();
}

// Evaluates through double like the other curves: both the argument and the result of the library
// function are double, not bool.
const IFunction& GetNotFunction() {
    return SharedFunction<&FunctionsLibrary::Not>();
}

const IFunction& GetRoundFunction() {
    return SharedFunction<&FunctionsLibrary::Round>();
}

const IFunction& GetSinFunction() {
    return SharedFunction<&FunctionsLibrary::Sin>();
}

const IFunction& GetSinhFunction() {
    return SharedFunction<&FunctionsLibrary::Sinh>();
}

const IFunction& GetSquareFunction() {
    return SharedFunction<&FunctionsLibrary::Square>();
}

const IFunction& GetSquareRootFunction() {
    return SharedFunction<&FunctionsLibrary::SquareRoot>();
}

const IFunction& GetTanFunction() {
    return SharedFunction<&FunctionsLibrary::Tan>();
}

const IFunction& GetTanhFunction() {
    return SharedFunction<&FunctionsLibrary::Tanh>();
}

// The opposite-named FromdB has no counterpart to this getter.
const IFunction& GetTodBFunction() {
    return SharedFunction<&FunctionsLibrary::TodB>();
}

} // namespace Tovik::Math

// An explicit instantiation definition instantiates the members of the factory class, static data
// members included, even when no code here refers to them. The list sits outside Tovik::Math
// because the factory template belongs to Tovik::Runtime, which that namespace does not enclose;
// this is also why the names are fully qualified. A new kind needs an entry here as well as in the
// list of curve classes above.
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Abs>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Ceil>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Cos>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Cosh>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Exp>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Floor>, Tovik::Math::IFunction>;
// Creation through the factory does not depend on the getters, so FromdB is listed here like the
// kinds that have one.
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::FromdB>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Identity>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Log>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Negate>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::NormExp>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::NormExp1>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::NormExp2>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::NormExp3>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::NormLog>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::NormLog1>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::NormLog2>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::NormLog3>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::NormSymSquare>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::NormSymSquareRoot>,
    Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Not>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Round>, Tovik::Math::IFunction>;
// The signed variants carry GUIDs of their own, so a stored SignedSquare is distinct from a stored
// Square although neither writes any data.
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::SignedSquare>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::SignedSquareRoot>,
    Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Sin>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Sinh>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Square>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::SquareRoot>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Tan>, Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Tanh>, Tovik::Math::IFunction>;
// The interface argument is the same in each entry, so code that creates a curve can handle it as
// an IFunction without knowing its concrete type.
template class Tovik::Runtime::TStaticFactory<
    Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::TodB>, Tovik::Math::IFunction>;
