#pragma once

// The calls into a hosted plug-in's code while the host makes it (its entry point, its factory,
// what builds the adapter around it): an exception that leaves the plug-in there is caught and
// becomes the reason the plug-in is refused, so that the host goes on without it. The scanner
// program refuses such a plug-in before a host meets it, but a host without the scanner meets
// it itself.

#include <exception>
#include <string>

namespace Tovik::Audio::PluginHost {

// Runs call; true when it returned. When an exception left it, false, and reason tells what was
// thrown ("it threw: <what>" for a standard exception, "it threw an exception" otherwise).
template <class Call>
bool CallPluginGuarded(const Call& call, std::string& reason) {
    try {
        call();
        return true;
    } catch (const std::exception& thrown) {
        reason = std::string("it threw: ") + thrown.what();
    } catch (...) {
        reason = "it threw an exception";
    }
    return false;
}

} // namespace Tovik::Audio::PluginHost
