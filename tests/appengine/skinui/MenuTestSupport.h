#pragma once

#include "win/UserAgent.h"

#include <string>
#include <vector>

// What the menu tests read of a menu the user was shown.
namespace MenuTest {

struct CCounter {
    void Count() { ++count; }
    int count = 0;
};

// The labels as shown, "-" for a separator.
inline std::vector<std::string>
Labels(const std::vector<Tovik::Platform::Win::SMenuItemView>& items) {
    std::vector<std::string> labels;
    for (const Tovik::Platform::Win::SMenuItemView& item : items)
        labels.push_back(item.separator ? "-" : item.label);
    return labels;
}

} // namespace MenuTest
