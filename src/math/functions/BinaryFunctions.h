#pragma once

#include "math/functions/Function.h"
#include "math/functions/FunctionsLibrary.h"

// The binary library functions as surface objects: TBinaryFunction<&FunctionsLibrary::Sum> is
// the class of the surface x + y. Each instance is a registered class with its own class GUID;
// its objects carry no data, so all objects of one instance are interchangeable, and they store
// themselves as their type alone. The formula builders emit them for operators and two-argument
// calls; X and Y are the two variables of surface formulas.
//
// Shared instances: GetSumBinaryFunction and its siblings (all kinds but Distance and Module)
// hand out one process-wide object per kind, built on first use (from any thread) and never
// destroyed, so that no user outlives it; callers never delete it and clone it to own one.

namespace Tovik::Math {

using BinaryLibraryFunction = double (*)(double, double);

// The class GUID of TBinaryFunction<F>; one specialisation per library function.
template <BinaryLibraryFunction F>
struct TBinaryFunctionClassGUID;

#define TOVIK_BINARY_FUNCTION_CLASS_GUID(Name, GUID)                                               \
    template <>                                                                                    \
    struct TBinaryFunctionClassGUID<&FunctionsLibrary::Name> {                                     \
        static constexpr const char* Value = GUID;                                                 \
    };

TOVIK_BINARY_FUNCTION_CLASS_GUID(And, "{CB069C1A-0CF5-46e2-B43F-E0DDDCDC739F}")
TOVIK_BINARY_FUNCTION_CLASS_GUID(Average, "{9038848C-7E52-4f6e-AE4A-ED90434DA85A}")
TOVIK_BINARY_FUNCTION_CLASS_GUID(BitValue, "{4DBEFED1-6F7A-4A1A-9611-87AC7CB54F66}")
TOVIK_BINARY_FUNCTION_CLASS_GUID(Difference, "{B32E9916-D75D-4a9f-B240-C07B49A87E16}")
TOVIK_BINARY_FUNCTION_CLASS_GUID(Distance, "{9704DD1D-629D-45ea-AB62-D54657D47EC9}")
TOVIK_BINARY_FUNCTION_CLASS_GUID(Division, "{B5669294-5F80-4c67-B405-5D4B61363532}")
TOVIK_BINARY_FUNCTION_CLASS_GUID(Equality, "{63B8D979-D152-438a-87B6-B48231AA2B6E}")
TOVIK_BINARY_FUNCTION_CLASS_GUID(GreaterThan, "{7C4EE5B2-03D0-4d5c-A040-35E565535C0A}")
TOVIK_BINARY_FUNCTION_CLASS_GUID(GreaterThanEqual, "{1840E00F-B2A7-46e7-B48B-79ECC2E61AEA}")
TOVIK_BINARY_FUNCTION_CLASS_GUID(LowerThan, "{A8DC6D2E-36B4-4c13-859A-A79594E40ABA}")
TOVIK_BINARY_FUNCTION_CLASS_GUID(LowerThanEqual, "{AEE0F237-8EEC-43fc-B440-EFA3DC05AA2E}")
TOVIK_BINARY_FUNCTION_CLASS_GUID(Max, "{B48E24EF-CB0D-4bc6-B55E-370474A89CE7}")
TOVIK_BINARY_FUNCTION_CLASS_GUID(Min, "{95C6E20A-3D3C-4087-AE9E-33900A0BE55C}")
TOVIK_BINARY_FUNCTION_CLASS_GUID(Module, "{5300A115-1DD0-4694-B21A-6D6E1232AF8A}")
TOVIK_BINARY_FUNCTION_CLASS_GUID(Modulo, "{531FD5C1-F795-41af-8E20-BB3B4C1DAEA4}")
TOVIK_BINARY_FUNCTION_CLASS_GUID(NotEqual, "{BA4B3571-18B4-41af-90BE-C43889CFB186}")
TOVIK_BINARY_FUNCTION_CLASS_GUID(Or, "{31547569-62DE-4f2d-817B-E272ACD7E188}")
TOVIK_BINARY_FUNCTION_CLASS_GUID(Power, "{F9BD87B6-6B43-4678-BF35-84EB34DC47C2}")
TOVIK_BINARY_FUNCTION_CLASS_GUID(Product, "{6CD1764A-CCA1-4872-B522-E5D286388A08}")
TOVIK_BINARY_FUNCTION_CLASS_GUID(Sum, "{A5E6BA89-DBC5-4659-BCAB-6CAD11C0FDB3}")
TOVIK_BINARY_FUNCTION_CLASS_GUID(X, "{665E9CCB-3130-40d1-A010-CF45501EF826}")
TOVIK_BINARY_FUNCTION_CLASS_GUID(Y, "{5B8476AC-CC3B-4cd5-9F3B-3AB71CE7E2D0}")

#undef TOVIK_BINARY_FUNCTION_CLASS_GUID

// The surface f(x, y) of one binary library function, first argument first. Immutable; Evaluate
// is one virtual call that forwards to the library function, without allocation.
template <BinaryLibraryFunction F>
class TBinaryFunction : public virtual IBinaryFunction {
public:
    static constexpr const char* ClassGUID = TBinaryFunctionClassGUID<F>::Value;

    TBinaryFunction() = default;
    TBinaryFunction(const TBinaryFunction&) = default;
    TBinaryFunction& operator=(const TBinaryFunction&) = delete;

    double Evaluate(double x, double y) const override { return F(x, y); }
    IBinaryFunction* Clone() const override { return new TBinaryFunction(*this); }
    const char* GetClassGUID() const override { return ClassGUID; }
    // The type alone identifies the object: nothing is written or read.
    bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }
};

// The instances are compiled once, in the library, next to the library functions.
extern template class TBinaryFunction<&FunctionsLibrary::And>;
extern template class TBinaryFunction<&FunctionsLibrary::Average>;
extern template class TBinaryFunction<&FunctionsLibrary::BitValue>;
extern template class TBinaryFunction<&FunctionsLibrary::Difference>;
extern template class TBinaryFunction<&FunctionsLibrary::Distance>;
extern template class TBinaryFunction<&FunctionsLibrary::Division>;
extern template class TBinaryFunction<&FunctionsLibrary::Equality>;
extern template class TBinaryFunction<&FunctionsLibrary::GreaterThan>;
extern template class TBinaryFunction<&FunctionsLibrary::GreaterThanEqual>;
extern template class TBinaryFunction<&FunctionsLibrary::LowerThan>;
extern template class TBinaryFunction<&FunctionsLibrary::LowerThanEqual>;
extern template class TBinaryFunction<&FunctionsLibrary::Max>;
extern template class TBinaryFunction<&FunctionsLibrary::Min>;
extern template class TBinaryFunction<&FunctionsLibrary::Module>;
extern template class TBinaryFunction<&FunctionsLibrary::Modulo>;
extern template class TBinaryFunction<&FunctionsLibrary::NotEqual>;
extern template class TBinaryFunction<&FunctionsLibrary::Or>;
extern template class TBinaryFunction<&FunctionsLibrary::Power>;
extern template class TBinaryFunction<&FunctionsLibrary::Product>;
extern template class TBinaryFunction<&FunctionsLibrary::Sum>;
extern template class TBinaryFunction<&FunctionsLibrary::X>;
extern template class TBinaryFunction<&FunctionsLibrary::Y>;

// Process-wide shared surfaces (see the top of this file).
const IBinaryFunction& GetAndBinaryFunction();
const IBinaryFunction& GetAverageBinaryFunction();
const IBinaryFunction& GetBitValueBinaryFunction();
const IBinaryFunction& GetDifferenceBinaryFunction();
const IBinaryFunction& GetDivisionBinaryFunction();
const IBinaryFunction& GetEqualityBinaryFunction();
const IBinaryFunction& GetGreaterThanBinaryFunction();
const IBinaryFunction& GetGreaterThanEqualBinaryFunction();
const IBinaryFunction& GetLowerThanBinaryFunction();
const IBinaryFunction& GetLowerThanEqualBinaryFunction();
const IBinaryFunction& GetMaxBinaryFunction();
const IBinaryFunction& GetMinBinaryFunction();
const IBinaryFunction& GetModuloBinaryFunction();
const IBinaryFunction& GetNotEqualBinaryFunction();
const IBinaryFunction& GetOrBinaryFunction();
const IBinaryFunction& GetPowerBinaryFunction();
const IBinaryFunction& GetProductBinaryFunction();
const IBinaryFunction& GetSumBinaryFunction();
const IBinaryFunction& GetXBinaryFunction();
const IBinaryFunction& GetYBinaryFunction();

} // namespace Tovik::Math
