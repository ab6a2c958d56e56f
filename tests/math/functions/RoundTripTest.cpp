// Every function class written as a typed pointer into a memory data object and read back
// through the class registry: the same class, the same values.

#include "math/functions/BinaryFunctions.h"
#include "math/functions/Constant.h"
#include "math/functions/ConstantFunction.h"
#include "math/functions/EmptyDynamicPropertyValue.h"
#include "math/functions/FunctionComposition.h"
#include "math/functions/FunctionProxy.h"
#include "math/functions/FunctionsAggregate.h"
#include "math/functions/FunctionsCombination.h"
#include "math/functions/IfFunction.h"
#include "math/functions/SweptCurvesFunction.h"
#include "math/functions/SweptValues.h"
#include "math/functions/UnaryFunctions.h"

#include "FunctionTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace Tovik::Math {

using Testing::LoadTyped;
using Testing::SameDouble;
using Testing::StoreTyped;

namespace {

using CSquare = TFunction<&FunctionsLibrary::Square>;
using CSum = TBinaryFunction<&FunctionsLibrary::Sum>;

// The tables hold makers rather than objects because std::unique_ptr cannot be copied, and an
// initializer list copies its elements into the vector. A maker for a derived class fits too,
// since its pointer converts to one of the interface.
template <class I>
using CMaker = std::function<std::unique_ptr<I>()>;

// Makes a maker for a class that needs no arguments. Neither template parameter can be deduced, so
// callers must name both: the class to build, then the interface through which it is returned.
template <class C, class I>
CMaker<I> Default() {
    return [] {
        return std::unique_ptr<I>(new C());
    };
}

std::vector<CMaker<IFunction>> Curves() {
    // Each library function used as a template argument makes a class of its own, so each needs
    // its own entry for its registration to be tested. The entries after these carry data or
    // nested parts, which must survive the trip as well.
    std::vector<CMaker<IFunction>> makers = {
        Default<TFunction<&FunctionsLibrary::Abs>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::Ceil>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::Cos>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::Cosh>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::Exp>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::Floor>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::FromdB>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::Identity>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::Log>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::Negate>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::NormExp>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::NormExp1>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::NormExp2>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::NormExp3>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::NormLog>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::NormLog1>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::NormLog2>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::NormLog3>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::NormSymSquare>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::NormSymSquareRoot>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::Not>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::Round>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::SignedSquare>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::SignedSquareRoot>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::Sin>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::Sinh>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::Square>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::SquareRoot>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::Tan>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::Tanh>, IFunction>(),
        Default<TFunction<&FunctionsLibrary::TodB>, IFunction>(),
        [] { return std::make_unique<CConstantFunction>(2.5); },
        [] {
            // Slot 1 of the three is left as the constructor made it, so the round trip also
            // covers a part that was not set. The square and the negation do not commute, so parts
            // read back in the wrong order would show: at 3 one order gives -9 and the other 9.
            auto composition = std::make_unique<CFunctionsComposition>(3, 1);
            composition->SetFunction(0, new CSquare);
            composition->SetFunction(2, GetNegateFunction().Clone());
            return composition;
        },
        [] {
            auto sum = std::make_unique<TFunctionsOperation<&FunctionsLibrary::Sum>>(2, 1);
            sum->SetFunction(0, new CSquare);
            sum->SetFunction(1, new CConstantFunction(1.0));
            return sum;
        },
        [] {
            auto difference =
                std::make_unique<TFunctionsOperation<&FunctionsLibrary::Difference>>(2, 1);
            // Only the second operand is set; the first keeps what the constructor gave it and
            // must read back the same.
            difference->SetFunction(1, new CSquare);
            return difference;
        },
        [] {
            auto product = std::make_unique<TFunctionsOperation<&FunctionsLibrary::Product>>(2, 1);
            product->SetFunction(0, new CSquare);
            product->SetFunction(1, new CConstantFunction(3.0));
            return product;
        },
        [] {
            auto division =
                std::make_unique<TFunctionsOperation<&FunctionsLibrary::Division>>(2, 1);
            // At the point 0 this divides 1 by 0, so the comparison after reading covers an
            // infinite value as well as finite ones.
            division->SetFunction(0, new CConstantFunction(1.0));
            division->SetFunction(1, new CSquare);
            return division;
        },
        [] {
            auto swept = std::make_unique<CSweptValues>();
            swept->SetDefaultValue(-4.0);
            // Six points are added although the buffer size is 4, so the stored state is that of a
            // curve given more points than this size. The points run from (0, 0) to (2.5, 25), and
            // the test points -2 and 3 lie outside that range.
            swept->SetBufferSize(4);
            for (int i = 0; i < 6; ++i)
                swept->AddPoint(0.5 * i, i * i);
            return swept;
        },
        [] {
            // Power depends on the order of its operands, so swapped parts would show: at 3 the
            // two orders give 9^2 = 81 and 2^9 = 512.
            return std::make_unique<CFunctionsCombination>(new CSquare, new CConstantFunction(2.0),
                                                           GetPowerBinaryFunction().Clone(), 1);
        },
        [] { return std::make_unique<CFunctionProxy>(new CSquare, true); },
        [] {
            // The identity as the condition lets the test points reach both parts: 0 chooses the
            // constant -1, the others choose the square.
            return std::make_unique<CFunctionsIf>(GetIdentityFunction().Clone(), new CSquare,
                                                  new CConstantFunction(-1.0), 1);
        },
    };
    return makers;
}

std::vector<CMaker<IBinaryFunction>> Surfaces() {
    // The same scheme for functions of two arguments. BitValue belongs here like the others, since
    // what counts is that its class can be stored and found again.
    std::vector<CMaker<IBinaryFunction>> makers = {
        Default<TBinaryFunction<&FunctionsLibrary::Sum>, IBinaryFunction>(),
        Default<TBinaryFunction<&FunctionsLibrary::Difference>, IBinaryFunction>(),
        Default<TBinaryFunction<&FunctionsLibrary::Product>, IBinaryFunction>(),
        Default<TBinaryFunction<&FunctionsLibrary::Division>, IBinaryFunction>(),
        Default<TBinaryFunction<&FunctionsLibrary::Power>, IBinaryFunction>(),
        Default<TBinaryFunction<&FunctionsLibrary::Modulo>, IBinaryFunction>(),
        Default<TBinaryFunction<&FunctionsLibrary::Module>, IBinaryFunction>(),
        Default<TBinaryFunction<&FunctionsLibrary::Distance>, IBinaryFunction>(),
        Default<TBinaryFunction<&FunctionsLibrary::Min>, IBinaryFunction>(),
        Default<TBinaryFunction<&FunctionsLibrary::Max>, IBinaryFunction>(),
        Default<TBinaryFunction<&FunctionsLibrary::Average>, IBinaryFunction>(),
        Default<TBinaryFunction<&FunctionsLibrary::And>, IBinaryFunction>(),
        Default<TBinaryFunction<&FunctionsLibrary::Or>, IBinaryFunction>(),
        Default<TBinaryFunction<&FunctionsLibrary::BitValue>, IBinaryFunction>(),
        Default<TBinaryFunction<&FunctionsLibrary::Equality>, IBinaryFunction>(),
        Default<TBinaryFunction<&FunctionsLibrary::NotEqual>, IBinaryFunction>(),
        Default<TBinaryFunction<&FunctionsLibrary::GreaterThan>, IBinaryFunction>(),
        Default<TBinaryFunction<&FunctionsLibrary::GreaterThanEqual>, IBinaryFunction>(),
        Default<TBinaryFunction<&FunctionsLibrary::LowerThan>, IBinaryFunction>(),
        Default<TBinaryFunction<&FunctionsLibrary::LowerThanEqual>, IBinaryFunction>(),
        Default<TBinaryFunction<&FunctionsLibrary::X>, IBinaryFunction>(),
        Default<TBinaryFunction<&FunctionsLibrary::Y>, IBinaryFunction>(),
        [] { return std::make_unique<CConstantBinaryFunction>(-1.5); },
        [] {
            auto swept = std::make_unique<CSweptCurvesFunction>();
            swept->SetDefaultCurve(CConstantFunction(7.0));
            // Three curves are added with a buffer size of 2. They sit at 0, 1 and 1.5, so the
            // test points include positions before the first, between two and after the last. The
            // default curve is a constant 7, which none of the added curves equals everywhere.
            swept->SetBufferSize(2);
            swept->AddCurve(0.0, GetSquareFunction());
            swept->AddCurve(1.0, GetNegateFunction());
            swept->AddCurve(1.5, GetSinFunction());
            return swept;
        },
        [] {
            // Again an operation whose operands cannot be swapped unnoticed: for x = 3 the two
            // orders give 3^2 = 9 and 2^3 = 8.
            return std::make_unique<CBinaryFunctionsCombination>(
                GetXBinaryFunction().Clone(), new CConstantBinaryFunction(2.0),
                GetPowerBinaryFunction().Clone(), 1);
        },
        [] {
            // The square of the sum: 3 and 0.5 give 3.5^2 = 12.25.
            return std::make_unique<CBinaryFunctionComposition>(
                new CSquare, GetSumBinaryFunction().Clone(), true);
        },
        [] { return std::make_unique<CBinaryFunctionProxy>(new CSum, true); },
        [] {
            // The first argument is the condition: x = 0 gives 9, any other test value of x gives
            // y.
            return std::make_unique<CBinaryFunctionsIf>(GetXBinaryFunction().Clone(),
                                                        GetYBinaryFunction().Clone(),
                                                        new CConstantBinaryFunction(9.0), 1);
        },
    };
    return makers;
}

std::vector<CMaker<IConstant>> Constants() {
    // Constants take no argument, so each entry has a single value to compare, chosen so that
    // mixed-up parts change it.
    return {
        [] { return std::make_unique<CConstant>(3.25); },
        [] {
            // 6 - 4 = 2; swapped operands would give -2.
            return std::make_unique<CConstantsCombination>(
                new CConstant(6.0), new CConstant(4.0), GetDifferenceBinaryFunction().Clone(), 1);
        },
        [] {
            // The function is applied to the constant: (-3)^2 = 9.
            return std::make_unique<CConstantComposition>(new CSquare, new CConstant(-3.0), true);
        },
        [] {
            // Condition 0 chooses the last part, 2. The three values differ, so a part read into
            // the wrong place is noticed.
            return std::make_unique<CConstantsIf>(new CConstant(0.0), new CConstant(1.0),
                                                  new CConstant(2.0), 1);
        },
    };
}

// Shared by the curve and surface tests. The negative points lead functions such as the logarithm
// to NaN, 0 reaches their limits and the else-parts, and the fractions tell apart functions that
// agree on whole numbers, such as Floor and Identity.
const double Points[] = {-2.0, -0.75, 0.0, 0.5, 3.0};

} // namespace

// Each object is stored and read through the interface alone, so the concrete class has to come
// from the stored data.
TEST(FunctionRoundTrips, EveryCurveClassReadsBackAsItself) {
    for (const auto& make : Curves()) {
        const auto original = make();
        // Names the class in a failure message, as the loop itself has no label for its entries.
        SCOPED_TRACE(original->GetClassGUID());
        auto read = LoadTyped<IFunction>(*StoreTyped(original.get()));
        // ASSERT rather than EXPECT, because the lines below dereference the pointer. A failure
        // ends the whole test, so the remaining entries are not tried.
        ASSERT_TRUE(read);
        // Equal values alone would not prove the class, since different classes can agree at all
        // test points. The text of the identifiers is compared, not their addresses.
        EXPECT_STREQ(read->GetClassGUID(), original->GetClassGUID());
        // Compared with the original rather than with literals, so an entry needs no expected
        // values. NaN on both sides has to pass, which EXPECT_EQ would not allow.
        for (const double x : Points)
            EXPECT_TRUE(SameDouble(read->Evaluate(x), original->Evaluate(x))) << x;
    }
}

TEST(FunctionRoundTrips, EverySurfaceClassReadsBackAsItself) {
    for (const auto& make : Surfaces()) {
        const auto original = make();
        SCOPED_TRACE(original->GetClassGUID());
        auto read = LoadTyped<IBinaryFunction>(*StoreTyped(original.get()));
        ASSERT_TRUE(read);
        EXPECT_STREQ(read->GetClassGUID(), original->GetClassGUID());
        // All 25 ordered pairs are tried, so a surface that read back with its arguments exchanged
        // would differ somewhere unless it is symmetric.
        for (const double x : Points)
            for (const double y : Points)
                EXPECT_TRUE(SameDouble(read->Evaluate(x, y), original->Evaluate(x, y)))
                    << x << ", " << y;
    }
}

TEST(FunctionRoundTrips, EveryConstantClassAndTheEmptyPropertyValueReadBackAsThemselves) {
    for (const auto& make : Constants()) {
        const auto original = make();
        SCOPED_TRACE(original->GetClassGUID());
        auto read = LoadTyped<IConstant>(*StoreTyped(original.get()));
        ASSERT_TRUE(read);
        EXPECT_STREQ(read->GetClassGUID(), original->GetClassGUID());
        // Plain equality is enough here, because the four constants are all finite: 3.25, 2, 9 and
        // 2.
        EXPECT_EQ(read->GetValue(), original->GetValue());
    }

    using Tovik::DataModel::Objects::CEmptyDynamicPropertyValue;
    using Tovik::DataModel::Objects::IDynamicPropertyValue;
    // This class has no value to evaluate, so IsEqual takes the place of the comparison of
    // results. It goes through the same typed store and load, with another interface as the target
    // type.
    const CEmptyDynamicPropertyValue empty;
    auto read = LoadTyped<IDynamicPropertyValue>(*StoreTyped(&empty));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->IsEqual(empty));
}

} // namespace Tovik::Math
