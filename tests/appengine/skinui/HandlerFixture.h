#pragma once

#include "appengine/skin/reader/SkinParser.h"
#include "appengine/skinui/handler/SkinUIElementsHandler.h"
#include "appengine/skinui/widget/GUISkinData.h"
#include "core/log/MemMessageLog.h"
#include "core/text/NamedAttributes.h"
#include "core/threads/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace SkinUITest {

// An attribute bag of the pairs.
inline Tovik::Containers::CNamedAttributes
Attrs(std::initializer_list<std::pair<const char*, const char*>> items) {
    Tovik::Containers::CNamedAttributes attributes;
    for (const auto& [name, value] : items)
        attributes.SetAttribute(name, value);
    return attributes;
}

// A handler over a skin data of its own, with a message log, for the attribute readers; the
// resources manager is the test's choice.
class CHandlerFixture : public ::testing::Test {
protected:
    explicit CHandlerFixture(Tovik::GUI::IResourcesManager* resources = nullptr) {
        handler = std::make_unique<Tovik::AppEngine::CSkinUIElementsHandler>(&log, &parser, &data,
                                                                             resources, nullptr);
    }

    // The texts of the logged messages of that type, in order.
    std::vector<std::string> Messages(int type) const {
        std::vector<std::string> texts;
        for (const auto& message : log.GetMessages())
            if (message.type == type)
                texts.emplace_back(static_cast<const char*>(message.text));
        return texts;
    }

    Tovik::Test::CQueueInvoker invoker;
    Tovik::CoreUtilities::CMemMessageLog log;
    Tovik::AppEngine::CGUISkinData data{nullptr, &invoker, nullptr, &log};
    Tovik::AppEngine::CSkinParser parser{&log};
    std::unique_ptr<Tovik::AppEngine::CSkinUIElementsHandler> handler;
};

} // namespace SkinUITest
