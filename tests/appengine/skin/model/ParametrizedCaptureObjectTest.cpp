/*
 * Binds parameter, curve and surface formulas to live sources by placeholder name and checks what
 * the formulas report as the sources change. Each test builds a formula from text, connects
 * sources, acts on them, then compares the formula's value or the events it raised. The event log
 * writes b for a gesture's begin, v for a value change and e for its end, and Take empties it, so
 * a check sees just what happened since the last one. Sources are declared before their formula,
 * so they outlive it.
 */
#include "appengine/skin/model/ParametrizedCaptureObject.h"

#include "EventLog.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/TestValues.h"
#include "math/formula/ParametrizedFunctionFormulaBuilder.h"
#include "math/functions/ConstantFunction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Tovik::DataModel::Objects;
using Tovik::Math::CreateParametrizedBinaryFunctionFromFormula;
using Tovik::Math::CreateParametrizedConstantFromFormula;
using Tovik::Math::CreateParametrizedFunctionFromFormula;
using Tovik::Testing::CCountedFunction;
using Tovik::Testing::CListener;
using Tovik::Testing::CObjectEventLog;

namespace {

// f(x) = slope * x, counting its evaluations (clones share the count) and its live copies.
class CCountingCurve : public CCountedFunction {
public:
    CCountingCurve(double slope, int& evaluations)
        : CCountedFunction(slope)
        , m_evaluations(evaluations) {}
    double Evaluate(double x) const override {
        ++m_evaluations;
        return CCountedFunction::Evaluate(x);
    }
    // The implicit copy constructor binds the copy's reference to the same counter, so evaluations
    // made on a copy inside a formula still reach the test. The counter must outlive all such
    // copies.
    Tovik::Math::IFunction* Clone() const override { return new CCountingCurve(*this); }

private:
    int& m_evaluations;
};

// A parameter source that keeps any value.
std::unique_ptr<CCaptureParam> Source(double value) {
    auto param = std::make_unique<CCaptureParam>();
    // Clipping goes off before the value is set, so that numbers such as 5 or 9 arrive unchanged
    // and the expected sums stay exact.
    param->m_clipValue = false;
    param->SetValue(value);
    return param;
}

// Turns a null function from the builder into a null pointer, so callers assert on the result
// before binding anything.
std::unique_ptr<CParametrizedCaptureParam> Formula(const char* text) {
    auto* function = CreateParametrizedConstantFromFormula(text);
    return function ? std::make_unique<CParametrizedCaptureParam>(function) : nullptr;
}

} // namespace

TEST(ParametrizedCaptureObject, FollowsEveryBoundSourceWithOneNotificationPerChange) {
    const auto a = Source(2);
    const auto b = Source(3);
    const auto unused = Source(4);
    const auto other = Source(7);
    const auto formula = Formula("a * 10 + b");
    ASSERT_NE(formula, nullptr);
    CObjectEventLog log(*formula);

    formula->ConnectParam("a", a.get());
    formula->ConnectParam("b", b.get());
    formula->ConnectParam("c", unused.get()); // no placeholder carries it
    // Three bindings give two events, since "c" occurs nowhere in the text. The value is 2 * 10 +
    // 3 = 23.
    EXPECT_EQ(log.Take(), "vv");
    EXPECT_EQ(formula->GetValue(), 23);

    a->SetValue(5);
    b->SetValue(1);
    unused->SetValue(9);
    EXPECT_EQ(log.Take(), "vv");
    EXPECT_EQ(formula->GetValue(), 51);

    // Bound again, the name follows only its new source.
    formula->ConnectParam("a", other.get());
    // The new source holds 7 and b holds 1, hence 7 * 10 + 1. The single event taken below comes
    // from the rebinding itself, not from the old source moving to 6.
    EXPECT_EQ(formula->GetValue(), 71);
    a->SetValue(6);
    EXPECT_EQ(log.Take(), "v");
    EXPECT_EQ(formula->GetValue(), 71);

    formula->Disconnect();
    other->SetValue(8);
    b->SetValue(2);
    // A formula still following its sources would have moved to 8 * 10 + 2 = 82.
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(formula->GetValue(), 71) << "the last values stay";
}

TEST(ParametrizedCaptureObject, GesturesOfTheSourcesMakeOneGestureOfTheFormula) {
    struct Step {
        char source; // 'a', 'b' or 'c'; '!' disconnects
        char call;   // 'b' begin, 'e' end, 'c' connect (bind or rebind the source's name)
        // Exactly what the formula must raise in this step, in order: "ev" means the gesture ends
        // before the new value is announced. Null ends a row shorter than six steps, while a full
        // row ends with the array.
        const char* events;
    };
    struct Case {
        const char* name;
        Step steps[6];
    };
    // "x" names the placeholder that sources a, b and c bind in turn where a step connects them.
    const Case cases[] = {
        {"two gestures overlap",
         {{'a', 'b', "b"}, {'b', 'b', ""}, {'a', 'e', ""}, {'b', 'e', "e"}, {0, 0, nullptr}}},
        {"a source already in a gesture when bound",
         {{'c', 'b', ""}, {'c', 'c', "bv"}, {'c', 'e', "e"}, {0, 0, nullptr}}},
        {"disconnect during a gesture",
         {{'a', 'b', "b"}, {'!', 0, ""}, {'a', 'e', ""}, {'a', 'b', ""}, {0, 0, nullptr}}},
        {"rebinding a name in a gesture to an idle source ends it",
         {{'c', 'c', "v"}, {'c', 'b', "b"}, {'a', 'c', "ev"}, {'c', 'e', ""}, {0, 0, nullptr}}},
        {"rebinding a name in a gesture to a source in a gesture keeps it",
         {{'c', 'c', "v"},
          {'c', 'b', "b"},
          {'a', 'b', ""},
          {'a', 'c', "v"},
          {'c', 'e', ""},
          {'a', 'e', "e"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = Source(1);
        const auto b = Source(2);
        const auto third = Source(3);
        const auto formula = Formula("a + b + x");
        ASSERT_NE(formula, nullptr);
        formula->ConnectParam("a", a.get());
        formula->ConnectParam("b", b.get());
        // The log joins after a and b are bound, so their connection events stay out of the first
        // step's record. The name x is still unbound here.
        CObjectEventLog log(*formula);
        for (const Step& step : c.steps) {
            if (!step.events)
                break;
            CCaptureParam* source = step.source == 'a'   ? a.get()
                                    : step.source == 'b' ? b.get()
                                                         : third.get();
            if (step.source == '!')
                formula->Disconnect();
            else if (step.call == 'b')
                source->BeginCapture();
            else if (step.call == 'e')
                source->EndCapture();
            else
                formula->ConnectParam("x", source);
            EXPECT_EQ(log.Take(), step.events) << step.source << step.call;
        }
        // In the disconnect case source a is itself left in a gesture, begun after the formula let
        // go of it, and that must not show here.
        EXPECT_FALSE(formula->IsCapturing());
    }
}

TEST(ParametrizedCaptureObject, CurveSourcesAreCopiedOncePerChangeAndEvaluatedOnlyWhenRead) {
    int evaluations = 0;
    CCaptureCurve source(new CCountingCurve(1, evaluations), true);
    const auto k = Source(0.5);
    auto* function = CreateParametrizedFunctionFromFormula("f(x) + f(2 * x) + k", "x");
    ASSERT_NE(function, nullptr);
    CParametrizedCaptureCurve formula(function);
    CObjectEventLog log(formula);

    // Taken once the source holds its own curve, so the difference counts the formula's copies
    // alone.
    const int alive = CCountedFunction::s_alive;
    formula.ConnectCurve("f", &source);
    formula.ConnectParam("k", k.get());
    EXPECT_EQ(CCountedFunction::s_alive, alive + 1) << "one copy serves both placeholders";
    EXPECT_EQ(log.Take(), "vv");

    for (double slope : {2.0, 3.0}) {
        // The temporary dies at the end of this statement. The count below therefore stays at one
        // copy only if the formula replaces its old copy instead of keeping both.
        source.SetValue(CCountingCurve(slope, evaluations));
        EXPECT_EQ(log.Take(), "v");
        EXPECT_EQ(CCountedFunction::s_alive, alive + 1);
    }
    k->SetValue(1);
    EXPECT_EQ(evaluations, 0);
    // With slope 3 and k at 1 this is f(1) + f(2) + k = 3 + 6 + 1. Each occurrence of f costs one
    // evaluation, and binding and changing the sources cost none.
    EXPECT_EQ(formula.GetValue().Evaluate(1), 3 + 6 + 1);
    EXPECT_EQ(evaluations, 2);
}

TEST(ParametrizedCaptureObject, SurfaceFormulaBindsParamsCurvesAndSurfaces) {
    CCaptureSurface surface(new Tovik::Testing::CCountedSurface(1), true); // x + y + 1
    CCaptureCurve curve(new CCountedFunction(3), true);                    // 3 y
    const auto p = Source(2);
    auto* function = CreateParametrizedBinaryFunctionFromFormula("s(x, y) + c(y) * p", "x", "y");
    ASSERT_NE(function, nullptr);
    CParametrizedCaptureSurface formula(function);
    formula.ConnectSurface("s", &surface);
    formula.ConnectCurve("c", &curve);
    formula.ConnectParam("p", p.get());
    // The surface gives 1 + 2 + 1 = 4, and the curve gives 3 * 2 = 6, times p = 2.
    EXPECT_EQ(formula.GetValue().Evaluate(1, 2), 4 + 12);

    // A name bound under the wrong kind finds no placeholder.
    CObjectEventLog log(formula);
    formula.ConnectCurve("s", &curve);
    curve.SetValue(CCountedFunction(1));
    // The one event comes from the curve's earlier binding as "c". The surface still supplies 4,
    // and the curve now gives 2 * 2 = 4.
    EXPECT_EQ(log.Take(), "v");
    EXPECT_EQ(formula.GetValue().Evaluate(1, 2), 4 + 4);
}

TEST(ParametrizedCaptureObject, SourcesOutliveTheFormulaWithoutItsListeners) {
    const auto a = Source(1);
    CCaptureCurve curve;
    int heard = 0;
    {
        const auto formula = Formula("a + g(a)");
        ASSERT_NE(formula, nullptr);
        formula->ConnectParam("a", a.get());
        formula->ConnectCurve("g", &curve);
        formula->ConnectParam("a", a.get()); // the first binding's listeners leave first
        // The gesture is still open when the formula is destroyed, so ending it later must not
        // reach the dead formula.
        a->BeginCapture();
        CListener listener(formula->GetValueChangedEvent(), [&] { ++heard; });
        a->SetValue(2);
    }
    a->SetValue(3);
    a->EndCapture();
    a->BeginCapture();
    curve.SetValue(CCountedFunction(2));
    EXPECT_EQ(heard, 1);
}

TEST(ParametrizedCaptureObject, ListenersMayDisconnectOrRebindFromInsideANotification) {
    const auto a = Source(1);
    const auto b = Source(5);
    const auto formula = Formula("a");
    ASSERT_NE(formula, nullptr);
    formula->ConnectParam("a", a.get());
    int round = 0;
    // Each call destroys the handler whose notification is running.
    CListener listener(formula->GetValueChangedEvent(), [&] {
        if (++round == 1)
            formula->ConnectParam("a", b.get());
        else if (round == 3)
            formula->Disconnect();
    });
    a->SetValue(2);
    EXPECT_EQ(formula->GetValue(), 5);
    a->SetValue(3);
    b->SetValue(6);
    b->SetValue(7);
    b->SetValue(8);
    // The three calls are a at 2, b at 6 and b at 7. The rebinding inside the first call adds
    // none, a at 3 is no longer followed, and the disconnect in the third call keeps 7 when b
    // moves to 8.
    EXPECT_EQ(listener.GetCount(), 3);
    EXPECT_EQ(formula->GetValue(), 7);
}
