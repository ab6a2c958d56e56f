/*
 * Checks the mappers that carry a parameter value to a normalised position and back: linear,
 * geometric and shaped by a pair of functions. They are built from a type and two bounds, and the
 * type decides how values are quantised: 0 switches between the bounds, 1 rounds to whole numbers
 * and 2 is continuous. Most expectations go through one helper that tries both directions. Cloned
 * mappers must work independently of their source.
 */
#include "datamodel/info/PositionMapper.h"

#include "math/functions/ConstantFunction.h"
#include "math/functions/UnaryFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace Tovik::DataModel::Objects;
using Tovik::Math::IFunction;

// This struct and SPosition hold the same pair in opposite order, so that a row in either list
// reads as input first and expected result second.
struct SMapping {
    double value;
    double position;
};

struct SPosition {
    double position;
    double value;
};

// The mapper may be a temporary, since it lives until the call has returned.
void ExpectMapping(const IParamPositionMapper& mapper, std::initializer_list<SMapping> toPosition,
                   std::initializer_list<SPosition> toValue) {
    for (const SMapping& m : toPosition)
        EXPECT_DOUBLE_EQ(mapper.ValueToPosition(m.value), m.position) << "value " << m.value;
    for (const SPosition& p : toValue)
        EXPECT_DOUBLE_EQ(mapper.PositionToValue(p.position), p.value) << "position " << p.position;
}

TEST(PositionMapperTest, LinearMapsAndQuantizesWithoutClamping) {
    ExpectMapping(CLinearPositionMapper(2, 0, 10), {{2.5, 0.25}, {12, 1.2}, {-1, -0.1}},
                  {{0.25, 2.5}, {1.5, 15}});
    // With equal bounds the way to a position divides by 1 instead of 0, so 6 gives 1. The way
    // back still spans nothing and yields 5 at each position.
    ExpectMapping(CLinearPositionMapper(2, 5, 5), {{5, 0}, {6, 1}}, {{0, 5}, {0.7, 5}, {1, 5}});
    // The switch turns strictly above the middle, so 0.5 still gives 0 in both directions.
    ExpectMapping(CLinearPositionMapper(0, 0, 1), {{0.7, 1}, {0.5, 0}}, {{0.5, 0}, {0.51, 1}});
    // Type 3 snaps to a bound as well, which brings the outside positions 2 and -2 back to 1 and
    // 0.
    ExpectMapping(CLinearPositionMapper(3, 0, 1), {{0.3, 0}}, {{2, 1}, {-2, 0}});
    // Whole numbers are rounded on both ways: 2.4 counts as 2 and sits at 0.2, while 0.25 means
    // 2.5 and rounds away from zero to 3.
    ExpectMapping(CLinearPositionMapper(1, 0, 10), {{2.4, 0.2}}, {{0.25, 3}, {-0.25, -3}});
}

TEST(PositionMapperTest, LinearFollowsItsSetters) {
    CLinearPositionMapper mapper(2, 0, 10);
    mapper.SetMax(20);
    EXPECT_DOUBLE_EQ(mapper.ValueToPosition(5), 0.25);
    mapper.SetMin(20); // equal bounds: a range of 1
    EXPECT_DOUBLE_EQ(mapper.ValueToPosition(21), 1);
    mapper.SetMin(0);
    mapper.SetType(1);
    // 0.26 of the range 20 is 5.2, which rounds to 5.
    EXPECT_DOUBLE_EQ(mapper.PositionToValue(0.26), 5);
    std::unique_ptr<IParamPositionMapper> clone(mapper.Clone());
    mapper.SetMax(40);
    // The clone keeps the maximum of 20 it was made with; following the source to 40 would give 20
    // here.
    EXPECT_DOUBLE_EQ(clone->PositionToValue(0.5), 10);
}

// Equal steps in position multiply the value by equal factors, so the middle of 20 to 22000 is the
// square root of their product, about 663.3. The round trip includes 30000, above the maximum,
// because positions past 1 are not clamped.
TEST(PositionMapperTest, LogarithmicIsGeometric) {
    CLogPositionMapper mapper(2, 20, 22000);
    ExpectMapping(mapper, {{20, 0}, {22000, 1}}, {{0.5, std::sqrt(440000.0)}, {0, 20}});
    EXPECT_NEAR(mapper.PositionToValue(1), 22000, 1e-9);
    for (double value : {20.0, 100.0, 938.08, 5000.0, 30000.0})
        EXPECT_NEAR(mapper.PositionToValue(mapper.ValueToPosition(value)), value, value * 1e-12);

    // A minimum of 0: only the maximum has a position above 0.
    ExpectMapping(CLogPositionMapper(2, 0, 10), {{10, 1}, {9.99, 0}}, {{1, 10}, {0.99, 0}});
    // Bounds of different signs have no geometric mapping: NaN, not a crash.
    EXPECT_TRUE(std::isnan(CLogPositionMapper(2, -1, 10).ValueToPosition(5)));
    // Integer quantisation applies on the way back.
    EXPECT_DOUBLE_EQ(CLogPositionMapper(1, 1, 100).PositionToValue(0.5), 10);
    EXPECT_DOUBLE_EQ(CLogPositionMapper(1, 1, 100).PositionToValue(0.3), 4); // 3.98 rounds up
}

TEST(PositionMapperTest, FunctionMapperShapesNormalisedValues) {
    // The first function shapes position to value and the second value to position; they must be
    // inverses for a round trip. 12.5 lies at 0.25 of the range 10 to 20, its square root is the
    // position 0.5, and squaring that leads back to 12.5.
    CFunctionPositionMapper mapper(2, 10, 20, Tovik::Math::GetSquareFunction().Clone(),
                                   Tovik::Math::GetSquareRootFunction().Clone());
    ExpectMapping(mapper, {{12.5, 0.5}, {20, 1}}, {{0.5, 12.5}, {1, 20}});

    // Missing functions stand for the identity rather than a null call.
    CFunctionPositionMapper identity(2, 0, 4, nullptr, nullptr);
    ExpectMapping(identity, {{1, 0.25}}, {{0.75, 3}});
}

TEST(PositionMapperTest, FunctionMapperCloneOwnsItsOwnFunctions) {
    // Constants show which function was called: over the range 0 to 1 the result is the constant
    // itself, whatever the input.
    auto* source = new CFunctionPositionMapper(2, 0, 1, new Tovik::Math::CConstantFunction(0.25),
                                               new Tovik::Math::CConstantFunction(0.75));
    std::unique_ptr<IParamPositionMapper> clone(source->Clone());
    auto& copy = dynamic_cast<CFunctionPositionMapper&>(*clone);
    EXPECT_NE(&copy.GetPositionToValue(), &source->GetPositionToValue());
    EXPECT_NE(&copy.GetValueToPosition(), &source->GetValueToPosition());
    // The clone goes first and the source is used afterwards; below, the source goes first and a
    // second clone is used. Functions shared between them would be freed twice or used after their
    // release.
    clone.reset();
    EXPECT_DOUBLE_EQ(source->PositionToValue(0.9), 0.25);
    EXPECT_DOUBLE_EQ(source->ValueToPosition(0.1), 0.75);
    std::unique_ptr<IParamPositionMapper> second(source->Clone());
    delete source;
    EXPECT_DOUBLE_EQ(second->PositionToValue(0), 0.25);
}

} // namespace
