/*
 * Checks a Base64 codec in both directions: bytes to padded text, bytes to an unpadded name form,
 * and text back to bytes. Small helpers wrap the calls that return arrays, so the tests compare
 * plain strings. Decoding turns out strict about length but lenient about content: a
 * three-character text is refused, while foreign characters and a stray '=' still yield bytes.
 */
#include "serialization/Base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Tovik::Serialization;

namespace {

std::string Encode(const std::string& bytes) {
    // Takes ownership of the returned array and frees it once the text is copied out. The copy
    // stops at the terminating zero, so the encoder has to write one.
    std::unique_ptr<char[]> text(EncodeBase64(bytes.data(), bytes.size()));
    return text.get();
}

std::string EncodeName(const std::vector<unsigned char>& bytes) {
    std::unique_ptr<char[]> text(EncodeBase64Name(bytes.data(), bytes.size()));
    return text.get();
}

// The decoded bytes, or "<null>" when the decoder refused the text.
std::string Decode(const char* text) {
    // An arbitrary start value: if it is still there after a refusal, the decoder left the size
    // alone.
    std::size_t size = 12345;
    std::unique_ptr<char[]> block(static_cast<char*>(DecodeBase64(text, size)));
    if (!block)
        return size == 12345 ? "<null>" : "<null, size changed>";
    return std::string(block.get(), size);
}

std::vector<unsigned char> Pattern(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    // The unsigned subtraction wraps and the cast keeps the low byte: i = 36 gives 251 - 252 = -1,
    // stored as 255.
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(251 - i * 7); // hits '+' and '/' positions too
    return bytes;
}

} // namespace

TEST(Base64, EncodesAndDecodesTheRfc4648Vectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Encode(plain), encoded) << plain;
        EXPECT_EQ(Decode(encoded), plain) << encoded;
        EXPECT_EQ(GetBase64DecodedSize(encoded, std::strlen(encoded)), std::strlen(plain));
    }
}

TEST(Base64, EncodesBinaryBytes) {
    // The explicit length is needed because the literal starts with a zero byte, which would
    // otherwise end the string at once.
    EXPECT_EQ(Encode(std::string("\x00\x01\x02", 3)), "AAEC");
    EXPECT_EQ(Encode(std::string("\x00", 1)), "AA==");
    EXPECT_EQ(Encode("\xFB\xFF\xBF"), "+/+/");
}

TEST(Base64, NameFormUsesDotAndUnderscoreWithoutPadding) {
    // The counts leave remainders 0, 2, 1 and 0 modulo 3, so every group ending and the empty
    // input are covered.
    for (std::size_t count : {45u, 44u, 43u, 0u}) {
        const auto bytes = Pattern(count);
        std::string expected = Encode(std::string(bytes.begin(), bytes.end()));
        for (char& c : expected)
            c = c == '+' ? '.' : c == '/' ? '_' : c;
        // For an empty text the search returns npos, and npos + 1 wraps to 0, so the erase is
        // still valid.
        expected.erase(expected.find_last_not_of('=') + 1);
        const std::string name = EncodeName(bytes);
        EXPECT_EQ(name, expected) << count;
        EXPECT_EQ(name.size(), 4 * (count / 3) + (count % 3 == 0 ? 0 : count % 3 + 1));
    }
    EXPECT_EQ(EncodeName(Pattern(45)).size(), 60u);
    EXPECT_EQ(EncodeName(Pattern(44)).size(), 59u);
    EXPECT_NE(EncodeName(Pattern(45)).find_first_of("._"), std::string::npos);
}

TEST(Base64, DecodedSizeExaminesEveryGroup) {
    EXPECT_EQ(GetBase64DecodedSize("AAE=", 4), 2u);
    EXPECT_EQ(GetBase64DecodedSize("AA==", 4), 1u);
    EXPECT_EQ(GetBase64DecodedSize("AAE", 3), 0u);
    EXPECT_EQ(GetBase64DecodedSize(nullptr, 4), 0u);
    // Padding shortens its own group even when another follows: 1 + 3 = 4 bytes.
    EXPECT_EQ(GetBase64DecodedSize("AA==AAAA", 8), 4u);
    EXPECT_EQ(Decode("AA==AAAA"), std::string("\x00\x00\x00\x00", 4));
}

TEST(Base64, DecodingHandlesPaddingAndRefusesBadLengths) {
    EXPECT_EQ(Decode("AA=="), std::string("\x00", 1));
    EXPECT_EQ(Decode("AA=A"), std::string("\x00\x00\x00", 3)); // '=' inside a group counts as 'A'
    EXPECT_EQ(Decode(""), "");
    EXPECT_EQ(Decode("AAE"), "<null>");
    EXPECT_EQ(Decode(nullptr), "<null>");

    // Unlike the std::size_t form, this one resets the size to 0 on refusal.
    int size = 99;
    EXPECT_EQ(DecodeBase64WithIntSize("AAE", size), nullptr);
    EXPECT_EQ(size, 0);
    std::unique_ptr<char[]> block(static_cast<char*>(DecodeBase64WithIntSize("AAEC", size)));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 3);
}

TEST(Base64, CharactersOutsideTheAlphabetDecodeAsTheLastDigit) {
    // Bytes from 0x80 up lie outside the decoding table: they count as '/' like any other
    // foreign character, and the table is never read out of bounds.
    EXPECT_EQ(Decode("\x80\xFF\xC3\xA9"), Decode("////"));
    EXPECT_EQ(Decode("@!*~"), Decode("////"));
    EXPECT_EQ(Decode("Zm9v\xE2\x82\xAC="), Decode("Zm9v///="));
}

TEST(Base64, DecodesIntoTheCallersBuffer) {
    // Two groups hold at most six bytes, and the one '=' leaves five. The call passes no capacity,
    // so the caller must provide enough room.
    char buffer[6] = {};
    EXPECT_EQ(DecodeBase64IntoBuffer(buffer, "Zm9vYmE="), 5u);
    EXPECT_EQ(std::string(buffer, 5), "fooba");
    EXPECT_EQ(DecodeBase64IntoBuffer(buffer, "Zm9"), 0u);
    EXPECT_EQ(DecodeBase64IntoBuffer(buffer, nullptr), 0u);
    EXPECT_EQ(DecodeBase64IntoBuffer(nullptr, "Zm9v"), 0u);
}
