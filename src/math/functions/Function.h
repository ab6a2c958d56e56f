#pragma once

#include "serialization/Serialize.h"

// The function objects of the framework: a curve y = f(x), a surface z = f(x, y) and a constant,
// each a small polymorphic object that can be cloned, stored as a typed object (its class GUID
// names the class) and, for registered classes, created by GUID through the class registry.
//
// Contract shared by every function object:
// - Evaluate and GetValue are pure: they change nothing, allocate nothing and may run on any
//   number of threads at once, also on the audio thread. They do not check their arguments:
//   NaN and infinities pass through the arithmetic.
// - Clone returns a new object of the same class that the caller owns and deletes through the
//   interface it got.
// - Serialize, DeSerialize and the setters of the classes that have any change the object and
//   must not overlap any other call on the same object; its holder arranges that.

namespace Tovik::Math {

// What every curve evaluates: one double in, one double out.
class IBaseFunction {
public:
    virtual double Evaluate(double x) const = 0;
    // y[i] = Evaluate(x[i]) for the count arguments, with the same bits; y may be x itself. For
    // callers that evaluate many points at once (a curve drawn over pixel columns): a function
    // can then take its per-call costs once per batch.
    virtual void EvaluateBatch(const double* x, double* y, int count) const {
        for (int i = 0; i < count; ++i)
            y[i] = Evaluate(x[i]);
    }
    virtual ~IBaseFunction() = default;
};

// A curve: y = f(x).
class IFunction : public virtual Serialization::ITypeSerializable, public virtual IBaseFunction {
public:
    static constexpr const char* InterfaceGUID = "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}";

    virtual IFunction* Clone() const = 0;
};

// A surface: z = f(x, y).
class IBinaryFunction : public virtual Serialization::ITypeSerializable {
public:
    static constexpr const char* InterfaceGUID = "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}";

    virtual double Evaluate(double x, double y) const = 0;
    // z[i] = Evaluate(x[i], y[i]) for the count argument pairs, with the same bits; z may be x or
    // y itself.
    virtual void EvaluateBatch(const double* x, const double* y, double* z, int count) const {
        for (int i = 0; i < count; ++i)
            z[i] = Evaluate(x[i], y[i]);
    }
    virtual IBinaryFunction* Clone() const = 0;
};

// A number computed without arguments (a literal, a named parameter, a formula of constants).
class IConstant : public virtual Serialization::ITypeSerializable {
public:
    static constexpr const char* InterfaceGUID = "{EAD44198-7EE3-4880-BC12-476597EF40AA}";

    virtual double GetValue() const = 0;
    virtual IConstant* Clone() const = 0;
};

} // namespace Tovik::Math
