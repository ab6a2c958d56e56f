#pragma once

// What the tests of the principal-component actions share: a model holding the parameters, strings
// and the custom property the actions link to.

#include "ActionTestSupport.h"

#include "appengine/actions/PCADataPropertyValue.h"
#include "core/files/TempFolder.h"
#include "datamodel/capture/CaptureCustomProperty.h"
#include "datamodel/capture/CaptureParam.h"

#include <gtest/gtest.h>

namespace Tovik::Testing {

using Tests::CTempFolder;

// The model of the action tests with parameters (range 0..1 unless told) and a custom property.
class CPCAModelFixture : public CTestAppModel {
public:
    DataModel::Objects::CCaptureParam* AddParam(const char* name, double min = 0, double max = 1,
                                                double defaultValue = 0) {
        auto* param = new DataModel::Objects::CCaptureParam();
        param->m_info.SetMin(min);
        param->m_info.SetMax(max);
        param->m_info.SetDefault(defaultValue);
        param->SetValue(defaultValue);
        objects.AddObject(name, factory.CreateParamObject(param, true), true);
        return param;
    }
    DataModel::Objects::CCaptureCustomProperty* AddProperty(const char* name) {
        auto* property = new DataModel::Objects::CCaptureCustomProperty();
        objects.AddObject(name, factory.CreateCustomPropertyObject(property, true), true);
        return property;
    }
};

// The analysis the property holds; null when it holds another kind of value.
inline const AppEngine::ModelActions::CPCADataPropertyValue*
PCAValueOf(const DataModel::Objects::CCaptureCustomProperty& property) {
    return static_cast<const AppEngine::ModelActions::CPCADataPropertyValue*>(
        property.GetValue().GetConstInterface(
            AppEngine::ModelActions::CPCADataPropertyValue::ClassGUID));
}

} // namespace Tovik::Testing
