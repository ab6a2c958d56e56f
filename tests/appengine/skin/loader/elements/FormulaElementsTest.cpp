/*
 * Checks how formula elements find, require and follow the objects named in their formulas. Most
 * tests write a whole model file and give it to ParseModel, whose second argument adds a pre-parse
 * pass that collects required names before the build pass creates and links objects. The results
 * are read from the factory's required objects, from the values of the built curves, surfaces and
 * params, and from the log. The last test calls the name check directly on a formula it builds
 * itself.
 */
#include "appengine/skin/loader/LoaderTestSupport.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "core/runtime/DynamicObject.h"
#include "datamodel/info/CurveInfo.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/SurfaceInfo.h"
#include "math/formula/ParametrizedFunctionFormulaBuilder.h"
#include "math/functions/Function.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::AppEngine;
using namespace Tovik::AppEngine::Testing;

namespace {

// Wraps the body in the root element and returns the path of the written file. Callers pass
// c_str() of the returned temporary, which stays alive until the ParseModel call ends.
std::string Document(CLoaderFixture& f, const std::string& body) {
    return f.documents.Write("m.xml", "<MODEL>" + body + "</MODEL>");
}

} // namespace

TEST(FormulaElements, FormulasBindTheObjectsTheyName) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // "nobody" is the one formula marked neither persistent nor exposed, and the one that is not
    // created.
    ASSERT_TRUE(factory.ParseModel(
        Document(f, "<PARAM id='freq' default='3' max='10'/><PARAM id='x' default='2' max='10'/>"
                    "<FORMULA_CURVE id='c' formula='x*freq' persistent='true'/>"
                    "<FORMULA_CURVE id='tc' variable='t' formula='x*t' exposed='true'/>"
                    "<FORMULA_SURFACE id='s' x_variable='t' formula='t*10+y' persistent='true'/>"
                    "<FORMULA_PARAM id='p' formula='freq*2' max='10' persistent='true'/>"
                    "<FORMULA_PARAM id='nobody' formula='missing*2'/>")
            .c_str(),
        true));
    // The variables are never required as objects; the names they do not cover are.
    const ISkinModelExposure& required = factory.GetRequiredObjects();
    EXPECT_TRUE(required.IsExposed("freq"));
    // "x" is the variable of "c" but an ordinary name in "tc", where "t" takes that role, so it is
    // required because of "tc" alone.
    EXPECT_TRUE(required.IsExposed("x"));
    EXPECT_FALSE(required.IsExposed("t"));
    EXPECT_FALSE(required.IsExposed("y"));
    // A formula with an id requires its names even when nobody requires the formula.
    EXPECT_TRUE(required.IsExposed("missing"));

    auto* freq = Find<DataModel::ICaptureParam>(f.model, "freq");
    ASSERT_NE(freq, nullptr);
    // With freq at 3 and x passed as 2, the result is 2 * 3 = 6; the model's own "x" plays no part
    // here.
    EXPECT_EQ(Find<DataModel::IConstCaptureCurve>(f.model, "c")->GetValue().Evaluate(2), 6.0);
    // "t" is the curve's variable: the model parameter "x" scales it.
    EXPECT_EQ(Find<DataModel::IConstCaptureCurve>(f.model, "tc")->GetValue().Evaluate(3), 6.0);
    // The first argument is "t" and the second "y": 1 * 10 + 2 = 12, while swapped arguments would
    // give 21.
    EXPECT_EQ(Find<DataModel::IConstCaptureSurface>(f.model, "s")->GetValue().Evaluate(1, 2), 12.0);
    auto* p = Find<DataModel::IConstCaptureParam>(f.model, "p");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetValue(), 6.0);
    EXPECT_EQ(p->GetInfo().GetMax(), 10.0);
    // Formulas stay bound to the param after loading: with freq at 4 the param becomes 4 * 2 = 8
    // and the curve at 2 gives 2 * 4 = 8.
    freq->SetValue(4);
    EXPECT_EQ(p->GetValue(), 8.0);
    EXPECT_EQ(Find<DataModel::IConstCaptureCurve>(f.model, "c")->GetValue().Evaluate(2), 8.0);
    // Nobody requires it: nothing is created and no link to "missing" is queued.
    EXPECT_EQ(f.model.GetObjects().GetObject("nobody"), nullptr);
    EXPECT_TRUE(f.Messages(0).empty());
}

TEST(FormulaElements, InvalidFormulasAreReportedInBothPasses) {
    // Two formulas stop after an operator, one is absent, and the last element lacks an id as well
    // as a valid formula.
    const std::string body = "<FORMULA_PARAM id='lfo' formula='1+'/><FORMULA_CURVE id='c'/>"
                             "<FORMULA_SURFACE id='s' formula='x*'/><FORMULA_PARAM formula='1+'/>";
    const char* const fatal = "Fatal error: model parsing failed";
    // A failed pre-parse pass stops the load before the build.
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    EXPECT_FALSE(factory.ParseModel(Document(f, body).c_str(), true));
    // This pass names each object by id and does not report the element without one. None of the
    // build pass's messages appear, which shows that the build did not run.
    EXPECT_EQ(f.Messages(0),
              (std::vector<std::string>{"lfo: cannot create object (invalid formula)",
                                        "c: cannot create object (invalid formula)",
                                        "s: cannot create object (invalid formula)", fatal}));
    CLoaderFixture g;
    CSkinModelFactory build(&g.log, &g.reader, &g.model, nullptr);
    EXPECT_FALSE(build.ParseModel(Document(g, body).c_str(), false));
    // The build pass words its errors by kind of object. For the last element the empty id is
    // reported and its bad formula is not.
    EXPECT_EQ(g.Messages(0),
              (std::vector<std::string>{"Cannot create param, invalid formula.",
                                        "Cannot create curve, invalid formula.",
                                        "Cannot create surface, invalid formula.",
                                        "Cannot create param, id field is empty.", fatal}));
}

TEST(FormulaElements, CheckFormulaObjectRequiresEveryNameOnce) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // "gain" occurs twice, and "env" and "surf" are called with one and two arguments, so plain
    // names and function names are both covered. The test owns the formula and lends it to the
    // check.
    std::unique_ptr<Math::TIParametrizedFunction<Math::IConstant>> formula(
        Math::CreateParametrizedConstantFromFormula("gain*env(1)+gain+surf(1,2)"));
    ASSERT_NE(formula, nullptr);
    EXPECT_TRUE(factory.CheckFormulaObject<Math::IConstant>("f", formula.get()));
    for (const char* name : {"gain", "env", "surf"})
        EXPECT_TRUE(factory.GetRequiredObjects().IsExposed(name)) << name;
    EXPECT_FALSE(factory.CheckFormulaObject<Math::IConstant>(nullptr, nullptr));
    // A null formula counts as invalid and a null id prints as nothing before the colon. Being the
    // only entry, it also shows that the valid formula logged no error.
    EXPECT_EQ(f.Messages(0), std::vector<std::string>{": cannot create object (invalid formula)"});
}
