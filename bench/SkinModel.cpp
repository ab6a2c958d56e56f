// Two figures of the skin model that a user feels on the GUI thread.
//
// PCSynthesize per call over an analysis of 1,000 files: it runs on the GUI thread for every
// step of a drag on the map, so its time per call is what a user feels. The reference is the
// interpolation alone on the same map (the mapping's own lookup and barycentric sum); the ratio
// says what the action adds (reading the property, positions, snapping, setting the parameters
// inside one gesture).
//
// A formula-driven widget: a CURVE_GRAPH 600 pixels wide over a FORMULA_CURVE of two PARAMs, in a
// skin loaded into a skin widget in a window. Timed from a parameter write to the end of the
// window's repaint, against evaluating a tree built from the same formula at the same positions
// and stroking the same polyline with bare cairo, in the same iterations. The bare side is timed
// in two parts (evaluation, drawing) so the counters split the graph's time into evaluation,
// drawing and what the framework adds. The formula reads a model curve holding a counting
// identity, so both sides count their evaluations per repaint.

#include "appengine/actions/PCADataPropertyValue.h"
#include "appengine/actions/PCSynthesizeAction.h"
#include "appengine/skin/actions/CustomAction.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/capture/CaptureCustomProperty.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/DynamicModelObjectFactory.h"
#include "math/geometry/PointSetMapping.h"
#include "math/geometry/PrincipalComponents.h"

#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/widget/GUISkinWidget.h"
#include "datamodel/capture/Forward.h"
#include "gui/widgets/WidgetAdapter.h"
#include "math/formula/ParametrizedFunctionFormulaBuilder.h"
#include "math/functions/ConstantFunction.h"
#include "math/functions/ParametrizedFunction.h"
#include "win/Driver.h"
#include "win/Gdi.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Tovik;
using AppEngine::ModelActions::CPCADataPropertyValue;

constexpr int kFiles = 1000;
constexpr int kParams = 8;

// Named model objects for the action to link to.
class CBenchModel : public AppEngine::IAppModelConnect {
public:
    CBenchModel() {
        for (int i = 0; i < kParams; ++i)
            params.push_back(AddParam(("p" + std::to_string(i)).c_str()));
        x = AddParam("x");
        y = AddParam("y");
        property = new DataModel::Objects::CCaptureCustomProperty();
        objects.AddObject("pca", factory.CreateCustomPropertyObject(property, true), true);

        std::mt19937 rng(42);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        CPCADataPropertyValue value;
        value.GetModel().SetVariablesCount(kParams);
        std::vector<double> sample(kParams);
        for (int f = 0; f < kFiles; ++f) {
            for (double& v : sample)
                v = u(rng);
            value.GetModel().AddSample(sample.data());
        }
        value.Update();
        property->SetValue(value);
    }

    Runtime::IDynamicObject* GetObject(const char* identifier) override {
        return objects.GetObject(identifier);
    }
    System::IThreadInvoker* GetThreadInvoker() override { return nullptr; }
    System::ITimerProvider* GetTimerProvider() override { return nullptr; }

    const CPCADataPropertyValue& Value() const {
        return *static_cast<const CPCADataPropertyValue*>(
            property->GetValue().GetConstInterface(CPCADataPropertyValue::ClassGUID));
    }

    DataModel::CDynamicModelObjectFactory factory;
    Runtime::CDynamicObjectsDictionary objects;
    std::vector<DataModel::Objects::CCaptureParam*> params;
    DataModel::Objects::CCaptureParam* x = nullptr;
    DataModel::Objects::CCaptureParam* y = nullptr;
    DataModel::Objects::CCaptureCustomProperty* property = nullptr;

private:
    DataModel::Objects::CCaptureParam* AddParam(const char* name) {
        auto* param = new DataModel::Objects::CCaptureParam();
        param->m_info.SetMin(0);
        param->m_info.SetMax(1);
        objects.AddObject(name, factory.CreateParamObject(param, true), true);
        return param;
    }
};

// Positions along a drag across the map.
double DragPosition(std::size_t step) {
    return 0.05 + 0.9 * static_cast<double>(step % 97) / 96.0;
}

void BM_PCSynthesize(benchmark::State& state) {
    CBenchModel model;
    std::string ids;
    for (int i = 0; i < kParams; ++i)
        ids += (i ? ";p" : "p") + std::to_string(i);
    Containers::CNamedAttributes attributes;
    attributes.SetAttribute("property_id", "pca");
    attributes.SetAttribute("x_param_id", "x");
    attributes.SetAttribute("y_param_id", "y");
    attributes.SetAttribute("param_ids", ids.c_str());
    AppEngine::ModelActions::CPCSynthesizeActionFactory factory;
    std::unique_ptr<AppEngine::ICustomAction> action(factory.CreateAction(attributes));
    if (!action->Link(model)) {
        state.SkipWithError("link failed");
        return;
    }
    std::size_t step = 0;
    model.x->BeginCapture();
    for (auto _ : state) {
        model.x->SetValue(DragPosition(step));
        model.y->SetValue(DragPosition(step * 7 + 3));
        action->Execute();
        benchmark::DoNotOptimize(model.params[0]->GetValue());
        ++step;
    }
    model.x->EndCapture();
    action->Unlink();
}
BENCHMARK(BM_PCSynthesize)->Unit(benchmark::kMicrosecond);

void BM_ReferenceInterpolate(benchmark::State& state) {
    CBenchModel model;
    const Math::CPointSetMapping& mapping = model.Value().GetMapping();
    std::vector<double> values(kParams);
    std::size_t step = 0;
    for (auto _ : state) {
        const int closest =
            mapping.Interpolate(DragPosition(step), DragPosition(step * 7 + 3), values.data());
        benchmark::DoNotOptimize(closest);
        benchmark::DoNotOptimize(values.data());
        ++step;
    }
}
BENCHMARK(BM_ReferenceInterpolate)->Unit(benchmark::kMicrosecond);

namespace Win = Platform::Win;
using Clock = std::chrono::steady_clock;

constexpr int kGraphWidth = 600;
constexpr int kGraphHeight = 200;
constexpr const char* kFormula = "0.5+0.5*a*sin(6.2832*b*k(x))";

// Every evaluation of the formula passes through "k", the identity, counted here.
long long g_evaluations = 0;

class CCountingIdentity : public Math::CConstantFunction {
public:
    double Evaluate(double x) const override {
        ++g_evaluations;
        return x;
    }
    Math::IFunction* Clone() const override { return new CCountingIdentity(); }
};

double Microseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

// What the write moves "a" to: the graph changes at every step.
double Amplitude(std::size_t step) {
    return 0.3 + 0.6 * static_cast<double>(step % 7) / 6.0;
}

void BM_FormulaCurveGraphRepaint(benchmark::State& state) {
    Win::CTestDriver driver(
        [&](const std::string& failure) { state.SkipWithError(failure.c_str()); });
    const Win::HWND top =
        Win::CreateWindowExA(0, "Static", "", Win::WS_POPUP | Win::WS_VISIBLE, 0, 0, kGraphWidth,
                             kGraphHeight, nullptr, nullptr, nullptr, nullptr);
    {
        AppEngine::CGUISkinWidget widget;
        widget.SetSize({kGraphWidth, kGraphHeight});
        const std::string skin =
            std::string("<SKIN><MODEL><PARAM id='a' min='0' max='1' default='0.5'/>"
                        "<PARAM id='b' min='1' max='8' default='3'/><CURVE id='k'/>"
                        "<FORMULA_CURVE id='f' formula='") +
            kFormula +
            "'/></MODEL><CURVE_GRAPH curve_id='f' width='600' height='200'"
            " color='#2080ff'/></SKIN>";
        if (top == nullptr || !widget.CreateSystemObject(*GUI::GetWidgetOrAdapter(top))) {
            state.SkipWithError("no skin widget");
            return;
        }
        if (!widget.LoadSkinText(skin.c_str(), 1.0)) {
            state.SkipWithError("the skin does not load");
            return;
        }
        auto& objects = widget.GetSkinData().GetModel().GetObjects();
        auto* a = objects.GetTypedObject<DataModel::ICaptureParam>("a", false);
        auto* b = objects.GetTypedObject<DataModel::ICaptureParam>("b", false);
        auto* k = objects.GetTypedObject<DataModel::ICaptureCurve>("k", false);
        if (a == nullptr || b == nullptr || k == nullptr) {
            state.SkipWithError("the skin's model lacks its objects");
            return;
        }
        k->SetValue(CCountingIdentity());
        Win::UpdateWindow(widget.GetHandle());

        // The same formula built on its own, bound to the same values.
        std::unique_ptr<Math::TIParametrizedFunction<Math::IFunction>> formula(
            Math::CreateParametrizedFunctionFromFormula(kFormula, "x"));
        formula->SetParamValue("b", b->GetValue());
        formula->SetCurve("k", CCountingIdentity());
        const Math::IFunction& tree = *formula->GetFunction();
        cairo_surface_t* target =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kGraphWidth, kGraphHeight);
        std::vector<double> ys(kGraphWidth);

        double graph = 0.0;
        double evaluate = 0.0;
        double draw = 0.0;
        long long graphEvaluations = 0;
        long long bareEvaluations = 0;
        std::size_t step = 0;
        for (auto _ : state) {
            const double amplitude = Amplitude(step++);
            g_evaluations = 0;
            const auto t0 = Clock::now();
            a->SetValue(amplitude);
            Win::UpdateWindow(widget.GetHandle());
            const auto t1 = Clock::now();
            graphEvaluations += g_evaluations;

            g_evaluations = 0;
            formula->SetParamValue("a", amplitude);
            for (int i = 0; i < kGraphWidth; ++i)
                ys[i] = tree.Evaluate(static_cast<double>(i) / (kGraphWidth - 1));
            benchmark::DoNotOptimize(ys.data());
            const auto t2 = Clock::now();
            bareEvaluations += g_evaluations;
            cairo_t* cairo = cairo_create(target);
            cairo_set_source_rgb(cairo, 0, 0, 0);
            cairo_paint(cairo);
            cairo_set_source_rgb(cairo, 0x20 / 255.0, 0x80 / 255.0, 1.0);
            cairo_set_line_width(cairo, 1.0);
            for (int i = 0; i < kGraphWidth; ++i) {
                const double y = (kGraphHeight - 1) * (1.0 - ys[i]) + 0.5;
                if (i == 0)
                    cairo_move_to(cairo, i + 0.5, y);
                else
                    cairo_line_to(cairo, i + 0.5, y);
            }
            cairo_stroke(cairo);
            cairo_destroy(cairo);
            cairo_surface_flush(target);
            benchmark::ClobberMemory();
            const auto t3 = Clock::now();
            graph += Microseconds(t0, t1);
            evaluate += Microseconds(t1, t2);
            draw += Microseconds(t2, t3);
        }
        // Both sides drew the same line: where the bare polyline crosses a column, the window
        // shows the graph's line too (within a row: the two place the antialiased pixels a half
        // pixel apart), and its background far from it.
        const int column = kGraphWidth / 3;
        const int row = static_cast<int>((kGraphHeight - 1) * (1.0 - ys[column]) + 0.5);
        const Win::HDC dc = Win::GetDC(widget.GetHandle());
        const Win::COLORREF background = Win::GetPixel(dc, column, row < 100 ? 190 : 10);
        bool lineShown = false;
        for (int r = row - 1; r <= row + 1; ++r)
            lineShown = lineShown || Win::GetPixel(dc, column, r) != background;
        Win::ReleaseDC(widget.GetHandle(), dc);
        if (state.iterations() > 0 && !lineShown)
            state.SkipWithError("the graph and cairo drew different lines");
        cairo_surface_destroy(target);

        const double n = static_cast<double>(state.iterations());
        if (n > 0) {
            state.counters["graph_us"] = graph / n;
            state.counters["bare_us"] = (evaluate + draw) / n;
            state.counters["ratio"] = graph / (evaluate + draw);
            state.counters["evaluate_us"] = evaluate / n;
            state.counters["draw_us"] = draw / n;
            state.counters["framework_us"] = (graph - evaluate - draw) / n;
            state.counters["graph_evals"] = static_cast<double>(graphEvaluations) / n;
            state.counters["bare_evals"] = static_cast<double>(bareEvaluations) / n;
            // A repaint that did not sample the formula measured nothing.
            if (graphEvaluations == 0)
                state.SkipWithError("the write did not repaint the graph");
        }
    }
    Win::DestroyWindow(top);
}
BENCHMARK(BM_FormulaCurveGraphRepaint)->Unit(benchmark::kMicrosecond);

// The formula's evaluation alone at the graph's positions: the part of both sides that no
// drawing or framework can remove.
void BM_FormulaEvaluateAcrossWidth(benchmark::State& state) {
    std::unique_ptr<Math::TIParametrizedFunction<Math::IFunction>> formula(
        Math::CreateParametrizedFunctionFromFormula(kFormula, "x"));
    formula->SetParamValue("b", 3.0);
    formula->SetCurve("k", CCountingIdentity());
    const Math::IFunction& tree = *formula->GetFunction();
    std::vector<double> ys(kGraphWidth);
    std::size_t step = 0;
    for (auto _ : state) {
        formula->SetParamValue("a", Amplitude(step++));
        for (int i = 0; i < kGraphWidth; ++i)
            ys[i] = tree.Evaluate(static_cast<double>(i) / (kGraphWidth - 1));
        benchmark::DoNotOptimize(ys.data());
    }
}
BENCHMARK(BM_FormulaEvaluateAcrossWidth)->Unit(benchmark::kMicrosecond);

} // namespace
