#pragma once

#include "math/functions/Function.h"

#include <memory>

namespace Tovik::Containers {
template <typename T>
class IConstValueIterator;
} // namespace Tovik::Containers

// Parametrized functions: the result of building a formula whose free names are bound later.
// Each name used as a value is a parameter, each name called with one argument a curve, each name
// called with two arguments a surface; every occurrence is one bindable object inside the built
// function tree (a constant, a curve proxy or a surface proxy). The owner lists the names,
// connects each to a model object and pushes that object's value, curve or surface in by name
// whenever it changes; the built function then evaluates with the current values.
//
// Until bound, parameters are 0, curves evaluate as the identity and surfaces as the average of
// their two arguments.
//
// Threads: none of this locks. Setting a value, curve or surface and evaluating the function must
// happen on one thread, or under the owner's lock: the setters write into the tree in place.

namespace Tovik::Math {

class CConstant;
class CConstantFunction;
class CConstantBinaryFunction;
class CFunctionProxy;
class CBinaryFunctionProxy;

template <class T>
class TIParametrizedFunction {
public:
    // The built function, owned by the parametrized function; null while none is set.
    virtual T* GetFunction() const = 0;
    // Sets every constant that stands for the name. False, changing nothing, for a null name or a
    // name that the formula does not use as a parameter.
    virtual bool SetParamValue(const char* name, double value) = 0;
    // Binds a clone of the curve to every proxy that stands for the name; false for a null name
    // or a name that the formula does not call with one argument.
    virtual bool SetCurve(const char* name, const IFunction& curve) = 0;
    // The same for surfaces.
    virtual bool SetSurface(const char* name, const IBinaryFunction& surface) = 0;
    // New iterators over the names, which the caller deletes; they must not outlive this object.
    virtual Containers::IConstValueIterator<const char*>* CreateParamNamesIterator() const = 0;
    virtual Containers::IConstValueIterator<const char*>* CreateCurveNamesIterator() const = 0;
    virtual Containers::IConstValueIterator<const char*>* CreateSurfaceNamesIterator() const = 0;
    virtual ~TIParametrizedFunction() = default;
};

// The constant that stands for a parameter in a tree of T.
template <class T>
struct TParameterConstant;
template <>
struct TParameterConstant<IConstant> {
    using Type = CConstant;
};
template <>
struct TParameterConstant<IFunction> {
    using Type = CConstantFunction;
};
template <>
struct TParameterConstant<IBinaryFunction> {
    using Type = CConstantBinaryFunction;
};

// The parametrized function that a parametrized formula build fills: the builder registers every
// bindable object under its name as it makes it (the objects themselves belong to the tree), then
// hands over the built function with SetFunction.
template <class T>
class TParametrizedFunction : public TIParametrizedFunction<T> {
public:
    using CParameter = typename TParameterConstant<T>::Type;

    TParametrizedFunction();
    TParametrizedFunction(const TParametrizedFunction&) = delete;
    TParametrizedFunction& operator=(const TParametrizedFunction&) = delete;
    // Deletes the function, and with it the tree that the name lists point into.
    ~TParametrizedFunction() override;

    // Deletes the function held before, if any, and takes over the new one.
    virtual void SetFunction(T* function);

    // Registers one occurrence of a name; the object stays the tree's. A null or empty name, or a
    // null object, is refused.
    bool AddParameter(const char* name, CParameter* constant);
    bool AddCurve(const char* name, CFunctionProxy* proxy);
    bool AddSurface(const char* name, CBinaryFunctionProxy* proxy);

    T* GetFunction() const override { return m_function; }
    bool SetParamValue(const char* name, double value) override;
    // The first proxy of the name owns the clone; the others borrow it.
    bool SetCurve(const char* name, const IFunction& curve) override;
    bool SetSurface(const char* name, const IBinaryFunction& surface) override;
    // The names in the maps' own order.
    Containers::IConstValueIterator<const char*>* CreateParamNamesIterator() const override;
    Containers::IConstValueIterator<const char*>* CreateCurveNamesIterator() const override;
    Containers::IConstValueIterator<const char*>* CreateSurfaceNamesIterator() const override;

private:
    struct CMaps;

    std::unique_ptr<CMaps> m_maps;
    T* m_function = nullptr;
};

extern template class TParametrizedFunction<IConstant>;
extern template class TParametrizedFunction<IFunction>;
extern template class TParametrizedFunction<IBinaryFunction>;

} // namespace Tovik::Math
