#include "scripting/engine/AddressTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

using Tovik::AngelScriptEngine::CAddressTable;

const void* AddressAt(std::uintptr_t address) {
    return reinterpret_cast<const void*>(address);
}

// The table answers as a map does through growth, erasure from the middle of runs, and
// shrinking, whatever the spread of the addresses: consecutive small blocks, one page, a stride
// of a power of two (which a plain mask of the address would pile on one slot), and random ones.
TEST(AddressTable, AnswersAsAMapForEveryShapeOfAddresses) {
    struct SShape {
        const char* name;
        std::uintptr_t first;
        std::uintptr_t step; // 0: random
    };
    const SShape shapes[] = {
        {"consecutive 16-byte blocks", 0x10000, 16},
        {"strings of one array", 0x7f0000, 32},
        {"a stride of 64 KiB", 0x100000, 0x10000},
        {"random", 0, 0},
    };
    for (const SShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::mt19937_64 random(7);
        CAddressTable<long long> table;
        std::unordered_map<const void*, long long> model;
        std::vector<const void*> addresses;
        for (int i = 0; i < 20000; ++i)
            addresses.push_back(AddressAt(shape.step ? shape.first + shape.step * std::uintptr_t(i)
                                                     : std::uintptr_t(random() | 16) & ~15ull));
        // Grows through all, then drops a random half, adds them back, and drops them all.
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            if (model.count(addresses[i]))
                continue;
            table.Add(addresses[i], static_cast<long long>(i));
            model[addresses[i]] = static_cast<long long>(i);
        }
        std::vector<const void*> order = addresses;
        std::shuffle(order.begin(), order.end(), random);
        const auto dropAndCheck = [&](std::size_t count) {
            for (std::size_t i = 0; i < count; ++i) {
                auto* entry = table.Find(order[i]);
                ASSERT_EQ(entry != nullptr, model.count(order[i]) == 1);
                if (entry) {
                    table.Erase(entry);
                    model.erase(order[i]);
                }
            }
            ASSERT_EQ(table.Size(), model.size());
            for (const void* address : addresses) {
                const auto* entry = table.Find(address);
                const auto found = model.find(address);
                ASSERT_EQ(entry != nullptr, found != model.end());
                if (entry) {
                    ASSERT_EQ(entry->value, found->second);
                }
            }
        };
        dropAndCheck(order.size() / 2);
        for (std::size_t i = 0; i < order.size() / 2; ++i) {
            if (!model.count(order[i])) {
                table.Add(order[i], -1);
                model[order[i]] = -1;
            }
        }
        dropAndCheck(order.size());
        EXPECT_EQ(table.Size(), 0u);
        // Its room went back as it emptied.
        EXPECT_LE(table.Capacity(), 64u);
        EXPECT_EQ(table.Find(addresses.front()), nullptr);
    }
}

} // namespace
