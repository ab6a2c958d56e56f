#include "tovik-host/StateFile.h"

#include "tovik-host/HostError.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace Tovik::Host;

CChunkList TwoChunks() {
    CChunkList chunks;
    AAX_CChunkBuffer& first = chunks.emplace_back(5);
    first.Record()->id = AAX_FourCC("pval");
    first.Record()->size = 5;
    std::memcpy(AAX_ChunkData(first.Record()), "abcde", 5);
    AAX_CChunkBuffer& second = chunks.emplace_back(0);
    second.Record()->id = AAX_FourCC("gtst");
    std::memcpy(second.Record()->name, "empty", 5);
    return chunks;
}

TEST(StateFileTest, RoundTripsEveryByteOfEveryRecord) {
    const CChunkList chunks = TwoChunks();
    const CChunkList read = DecodeState(EncodeState(chunks), "s");
    ASSERT_EQ(read.size(), 2u);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        ASSERT_EQ(read[i].DataCapacity(), chunks[i].DataCapacity());
        EXPECT_EQ(std::memcmp(read[i].Record(), chunks[i].Record(),
                              sizeof(AAX_SPlugInChunkHeader) + chunks[i].DataCapacity()),
                  0);
    }
}

TEST(StateFileTest, RefusesWhatIsNotAWholeStateFile) {
    const std::vector<char> good = EncodeState(TwoChunks());
    std::vector<std::vector<char>> cases;
    cases.emplace_back();                                // empty
    cases.push_back(EncodeState({}));                    // no chunk
    cases.emplace_back(good.begin(), good.begin() + 10); // inside the heading
    cases.emplace_back(good.begin(), good.end() - 1);    // inside the last chunk
    cases.push_back(good);
    cases.back().push_back('x'); // bytes after the end
    cases.push_back(good);
    cases.back()[0] = 'X'; // not our file
    cases.push_back(good);
    cases.back()[8] = 2; // another version
    cases.push_back(good);
    cases.back()[12] = 3; // one chunk more than there is
    cases.push_back(good);
    cases.back()[16 + 3] = 0x7F; // a huge chunk size
    cases.push_back(good);
    cases.back()[20] = 6; // the header claims a data byte more than the record holds
    cases.push_back(good);
    cases.back()[23] = '\x80'; // the header claims a negative size
    cases.push_back(good);
    cases.back()[24 + 15] = 1; // a reserved word is not zero
    for (std::size_t i = 0; i < cases.size(); ++i) {
        try {
            DecodeState(cases[i], "f.state");
            ADD_FAILURE() << "case " << i << " accepted";
        } catch (const CHostError& error) {
            EXPECT_EQ(error.Status(), EExitStatus::kState) << i;
            EXPECT_NE(std::string(error.what()).find("f.state"), std::string::npos) << i;
        }
    }
}

} // namespace
