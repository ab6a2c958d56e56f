#pragma once

#include "core/Command.h"

#include <functional>
#include <utility>

namespace Tovik::Testing {

// A command that runs a function: what a test wants to happen inside a callback, a modal loop or
// another thread's invocation.
class CFunctionCommand : public Core::ICommand {
public:
    explicit CFunctionCommand(std::function<void()> run)
        : m_run(std::move(run)) {}
    void Execute() override { m_run(); }

private:
    std::function<void()> m_run;
};

} // namespace Tovik::Testing
