#pragma once

#include "math/functions/Function.h"
#include "math/functions/FunctionsLibrary.h"

// The unary library functions as curve objects: TFunction<&FunctionsLibrary::Cos> is the class
// of the cosine curve. Each instance is a registered class with its own class GUID; its objects
// carry no data, so all objects of one instance are interchangeable, and they store themselves
// as their type alone.
//
// Shared instances: GetIdentityFunction and its siblings hand out one process-wide object per
// kind. It is built on first use (from any thread) and lives until the process ends, never
// destroyed, so that no user outlives it; callers never delete it. A caller that must own its
// function clones it.

namespace Tovik::Math {

using UnaryLibraryFunction = double (*)(double);

// The class GUID of TFunction<F>; one specialisation per library function.
template <UnaryLibraryFunction F>
struct TFunctionClassGUID;

#define TOVIK_FUNCTION_CLASS_GUID(Name, GUID)                                                      \
    template <>                                                                                    \
    struct TFunctionClassGUID<&FunctionsLibrary::Name> {                                           \
        static constexpr const char* Value = GUID;                                                 \
    };

TOVIK_FUNCTION_CLASS_GUID(Abs, "{7D162F87-5903-4052-9DE6-1A40211A5812}")
TOVIK_FUNCTION_CLASS_GUID(Ceil, "{BC7532AE-67AC-4498-9173-B49FBADBBCD8}")
TOVIK_FUNCTION_CLASS_GUID(Cos, "{8D84EA0E-1D78-4169-96A2-A6C37A8ACD46}")
TOVIK_FUNCTION_CLASS_GUID(Cosh, "{83C7C189-D7BB-4b92-899F-892D82545E44}")
TOVIK_FUNCTION_CLASS_GUID(Exp, "{40211AEA-B310-4254-BE94-B7E5B99CE707}")
TOVIK_FUNCTION_CLASS_GUID(Floor, "{D40F8690-718C-4618-8C0F-0557C0DE4093}")
TOVIK_FUNCTION_CLASS_GUID(FromdB, "{18C4A2D7-BD79-486a-B12E-B21F32FBBF0F}")
TOVIK_FUNCTION_CLASS_GUID(Identity, "{83A9F6B1-2360-44f2-9EA2-C0A75A47A554}")
TOVIK_FUNCTION_CLASS_GUID(Log, "{7367BBAB-A156-48b9-A512-4F1912C56839}")
TOVIK_FUNCTION_CLASS_GUID(Negate, "{69196412-EAD8-45aa-B0F6-BD128B2E5E8E}")
TOVIK_FUNCTION_CLASS_GUID(NormExp, "{FB1F81BF-F8E7-40ba-8EBE-403988A2E994}")
TOVIK_FUNCTION_CLASS_GUID(NormExp1, "{8D0E0F88-5C79-4f48-AD24-1C6BE1A8904B}")
TOVIK_FUNCTION_CLASS_GUID(NormExp2, "{47C095AC-4502-4b60-97D3-B3D3F3A7A87A}")
TOVIK_FUNCTION_CLASS_GUID(NormExp3, "{F9CA1474-22AE-400b-AFC8-D9A077738A81}")
TOVIK_FUNCTION_CLASS_GUID(NormLog, "{94E073D9-BACD-49be-B08C-A70980F5E84E}")
TOVIK_FUNCTION_CLASS_GUID(NormLog1, "{10DF14BD-357A-4458-905B-369AD2FD8B21}")
TOVIK_FUNCTION_CLASS_GUID(NormLog2, "{716AB1B3-FEA8-4dec-B3EA-99B1CCDF852D}")
TOVIK_FUNCTION_CLASS_GUID(NormLog3, "{7F4CF089-3DF2-40e4-83F3-736603B40160}")
TOVIK_FUNCTION_CLASS_GUID(NormSymSquare, "{A5C847A7-CAE4-4950-AE75-F03245ACDAD9}")
TOVIK_FUNCTION_CLASS_GUID(NormSymSquareRoot, "{4C6119FA-911C-4C11-80D8-9BA9BBE844DA}")
TOVIK_FUNCTION_CLASS_GUID(Not, "{F6D3F1CB-9FC7-414e-A0EF-A5D60928AC52}")
TOVIK_FUNCTION_CLASS_GUID(Round, "{D5FB4F0A-614D-422e-877F-87FB9894ADCB}")
TOVIK_FUNCTION_CLASS_GUID(SignedSquare, "{9753A270-3E4D-48B8-AA98-37483A960268}")
TOVIK_FUNCTION_CLASS_GUID(SignedSquareRoot, "{44A1E876-9610-4AF3-8684-D90A779E2E7B}")
TOVIK_FUNCTION_CLASS_GUID(Sin, "{50F1B4E0-13CD-42b1-AD49-4D63F0CF2432}")
TOVIK_FUNCTION_CLASS_GUID(Sinh, "{07429AE8-D018-4df8-B2F3-C9534773818F}")
TOVIK_FUNCTION_CLASS_GUID(Square, "{F31A0DDB-1670-420a-AA0B-4AED41271DBC}")
TOVIK_FUNCTION_CLASS_GUID(SquareRoot, "{9BA5267D-D300-4315-8C25-BDF46423F139}")
TOVIK_FUNCTION_CLASS_GUID(Tan, "{4E0F4888-B561-4e5a-9563-315B667D1E18}")
TOVIK_FUNCTION_CLASS_GUID(Tanh, "{37350F24-0D6A-43ac-BAF2-EC78838DA237}")
TOVIK_FUNCTION_CLASS_GUID(TodB, "{9C5BC273-DBD2-4900-B2C7-BAA8A4284487}")

#undef TOVIK_FUNCTION_CLASS_GUID

// The curve f(x) of one unary library function. Immutable; Evaluate is one virtual call that
// forwards to the library function, without allocation.
template <UnaryLibraryFunction F>
class TFunction : public virtual IFunction {
public:
    static constexpr const char* ClassGUID = TFunctionClassGUID<F>::Value;

    TFunction() = default;
    TFunction(const TFunction&) = default;
    TFunction& operator=(const TFunction&) = delete;

    double Evaluate(double x) const override { return F(x); }
    IFunction* Clone() const override { return new TFunction(*this); }
    const char* GetClassGUID() const override { return ClassGUID; }
    // The type alone identifies the object: nothing is written or read.
    bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }
};

// The instances are compiled once, in the library, next to the library functions.
#define TOVIK_EXTERN_FUNCTION(Name) extern template class TFunction<&FunctionsLibrary::Name>;
TOVIK_EXTERN_FUNCTION(Abs)
TOVIK_EXTERN_FUNCTION(Ceil)
TOVIK_EXTERN_FUNCTION(Cos)
TOVIK_EXTERN_FUNCTION(Cosh)
TOVIK_EXTERN_FUNCTION(Exp)
TOVIK_EXTERN_FUNCTION(Floor)
TOVIK_EXTERN_FUNCTION(FromdB)
TOVIK_EXTERN_FUNCTION(Identity)
TOVIK_EXTERN_FUNCTION(Log)
TOVIK_EXTERN_FUNCTION(Negate)
TOVIK_EXTERN_FUNCTION(NormExp)
TOVIK_EXTERN_FUNCTION(NormExp1)
TOVIK_EXTERN_FUNCTION(NormExp2)
TOVIK_EXTERN_FUNCTION(NormExp3)
TOVIK_EXTERN_FUNCTION(NormLog)
TOVIK_EXTERN_FUNCTION(NormLog1)
TOVIK_EXTERN_FUNCTION(NormLog2)
TOVIK_EXTERN_FUNCTION(NormLog3)
TOVIK_EXTERN_FUNCTION(NormSymSquare)
TOVIK_EXTERN_FUNCTION(NormSymSquareRoot)
TOVIK_EXTERN_FUNCTION(Not)
TOVIK_EXTERN_FUNCTION(Round)
TOVIK_EXTERN_FUNCTION(SignedSquare)
TOVIK_EXTERN_FUNCTION(SignedSquareRoot)
TOVIK_EXTERN_FUNCTION(Sin)
TOVIK_EXTERN_FUNCTION(Sinh)
TOVIK_EXTERN_FUNCTION(Square)
TOVIK_EXTERN_FUNCTION(SquareRoot)
TOVIK_EXTERN_FUNCTION(Tan)
TOVIK_EXTERN_FUNCTION(Tanh)
TOVIK_EXTERN_FUNCTION(TodB)
#undef TOVIK_EXTERN_FUNCTION

// Process-wide shared curves (see the top of this file).
const IFunction& GetAbsFunction();
const IFunction& GetCeilFunction();
const IFunction& GetCosFunction();
const IFunction& GetCoshFunction();
const IFunction& GetExpFunction();
const IFunction& GetFloorFunction();
const IFunction& GetIdentityFunction();
const IFunction& GetLogFunction();
const IFunction& GetNegateFunction();
const IFunction& GetNormExpFunction();
const IFunction& GetNormExp1Function();
const IFunction& GetNormExp2Function();
const IFunction& GetNormExp3Function();
const IFunction& GetNormLogFunction();
const IFunction& GetNormLog1Function();
const IFunction& GetNormLog2Function();
const IFunction& GetNormLog3Function();
const IFunction& GetNotFunction();
const IFunction& GetRoundFunction();
const IFunction& GetSinFunction();
const IFunction& GetSinhFunction();
const IFunction& GetSquareFunction();
const IFunction& GetSquareRootFunction();
const IFunction& GetTanFunction();
const IFunction& GetTanhFunction();
const IFunction& GetTodBFunction();

} // namespace Tovik::Math
