/*
 * Exercises an in-memory message log by writing messages with a type, a text and a level, then
 * reading back counts and the stored list. Texts reduces that list to its strings, so one
 * comparison covers both content and order. Each test builds its own log, and its later
 * expectations depend on the calls before them.
 */
#include "core/log/MemMessageLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Tovik::CoreUtilities::CMemMessageLog;

namespace {

std::vector<std::string> Texts(const CMemMessageLog& log) {
    std::vector<std::string> texts;
    for (const CMemMessageLog::Message& message : log.GetMessages())
        texts.emplace_back(message.text);
    return texts;
}

} // namespace

TEST(MemMessageLog, CountsPerTypeAndClearsOneTypeKeepingOrder) {
    CMemMessageLog log;
    Tovik::Core::IMessageLog& writer = log;
    writer.LogMessage(0, "error", 0);
    // This level is above 2147483647, so a signed 32-bit level could not hold it.
    writer.LogMessage(1, "warning 1", 4000000000u);
    writer.LogMessage(2, "info", 1);
    writer.LogMessage(1, "warning 2", 0);
    writer.LogMessage(5, "custom", 0);

    EXPECT_EQ(log.GetMessagesCount(0), 1u);
    EXPECT_EQ(log.GetMessagesCount(1), 2u);
    EXPECT_EQ(log.GetMessagesCount(2), 1u);
    EXPECT_EQ(log.GetMessagesCount(), 5u); // the type-5 message counts only here

    log.ClearMessages(1);
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"error", "info", "custom"}));
    EXPECT_EQ(log.GetMessages()[1].type, 2);
    EXPECT_EQ(log.GetMessages()[1].level, 1u);

    log.Clear();
    EXPECT_EQ(log.GetMessagesCount(), 0u);
    EXPECT_TRUE(log.GetMessages().empty());
}

TEST(MemMessageLog, MaximumLevelDropsAndHidesDeeperMessages) {
    CMemMessageLog log;
    log.LogMessage(0, "deep", 7);
    // The limit is inclusive: a later message at level 3 is stored and one at level 4 is not.
    log.SetMaxLevel(3);
    log.LogMessage(0, "too deep", 4);
    log.LogMessage(0, "shallow", 3);
    log.LogMessage(0, nullptr, 0);
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"deep", "shallow", ""}));
    EXPECT_EQ(log.GetMessagesCount(0), 2u); // "deep" is kept but above the limit now
    EXPECT_EQ(log.GetMessagesCount(), 2u);
}
