/*
 * Gives a test a skin model wired to timers, an invoker and a log that the test owns, with lookups
 * that go through the model's objects dictionary.
 */
#pragma once

#include "appengine/skin/SkinParserTestSupport.h"
#include "appengine/skin/model/SkinModel.h"
#include "core/runtime/DynamicObject.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "core/text/ConstValueIterator.h"
#include "datamodel/capture/ProxyTestSupport.h"
#include "datamodel/capture/TestInvokers.h"
#include "datamodel/info/Action.h"

#include <memory>
#include <set>
#include <string>

namespace Tovik::AppEngine::Testing {

// A model whose timers and window thread the test drives by hand, and whose messages it reads.
struct ModelFixture {
    Tovik::Testing::CManualTimers timers;
    Tovik::Testing::CQueueInvoker invoker;
    CTextLog log;
    // The model receives pointers to the three members above, so they are declared first: they
    // exist before it is built and outlive it.
    CSkinModel model{&timers, &invoker, nullptr, &log};

    std::set<std::string> Names() const {
        std::set<std::string> names;
        // The iterator belongs to the caller. Collecting into a set makes comparisons independent
        // of the dictionary's own order.
        std::unique_ptr<Containers::IConstValueIterator<const char*>> it(
            model.GetObjects().CreateNamesIterator());
        for (it->First(); !it->IsEnd(); it->Next())
            names.insert(it->GetValue());
        return names;
    }
    DataModel::Objects::IConstAction* Action(const char* name) {
        Runtime::IDynamicObject* object = model.GetObjects().GetObject(name);
        // An unknown name ends as null here.
        return object ? Runtime::QueryInterface<DataModel::Objects::IConstAction>(*object)
                      : nullptr;
    }
};

} // namespace Tovik::AppEngine::Testing
