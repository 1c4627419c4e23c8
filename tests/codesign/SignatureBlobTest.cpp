// The super blob and code directory layouts: what the signer writes reads
// back, older layout versions read, and hostile blobs are refused.
#include <gtest/gtest.h>

#include "platform/codesign/CodeDirectory.hpp"
#include "platform/codesign/SuperBlob.hpp"

using namespace ns::codesign;

namespace {

CodeDirectoryContents sampleContents(HashType type = HashType::Sha256) {
    CodeDirectoryContents contents;
    contents.identifier = "com.example.sample";
    contents.hashType = type;
    contents.codeLimit = 4096 * 2 + 100;
    contents.specialSlots = {Bytes(digestLength(type), 0x11), Bytes(digestLength(type), 0x22)};
    for (int page = 0; page < 3; ++page) {
        contents.codeSlots.emplace_back(digestLength(type), static_cast<std::uint8_t>(0xa0 + page));
    }
    contents.executableSegmentLimit = 4096;
    contents.executableSegmentFlags = directory::kExecutableSegmentMainBinary;
    return contents;
}

// A hand-made directory of an older layout version: header, identifier, then hashes.
Bytes olderDirectory(std::uint32_t version, std::size_t headerSize) {
    Bytes out;
    appendBigEndian32(out, blob::kCodeDirectory);
    appendBigEndian32(out, 0);  // length, set below
    appendBigEndian32(out, version);
    appendBigEndian32(out, 0);
    const std::size_t identifierOffset = headerSize;
    const std::size_t hashOffset = identifierOffset + 4 + 20;  // "old\0", then one special slot
    appendBigEndian32(out, static_cast<std::uint32_t>(hashOffset));
    appendBigEndian32(out, static_cast<std::uint32_t>(identifierOffset));
    appendBigEndian32(out, 1);     // special slots
    appendBigEndian32(out, 1);     // code slots
    appendBigEndian32(out, 1000);  // code limit
    out.insert(out.end(), {20, 1, 0, 12});
    out.resize(headerSize, 0);
    append(out, viewOf(std::string_view("old\0", 4)));
    out.resize(out.size() + 20, 0x55);
    out.resize(out.size() + 20, 0x66);
    writeBigEndian32(out, 4, static_cast<std::uint32_t>(out.size()));
    return out;
}

void putBig32(Bytes& bytes, std::size_t offset, std::uint32_t value) { writeBigEndian32(bytes, offset, value); }

}  // namespace

TEST(CodeDirectory, WhatIsBuiltReadsBack) {
    const CodeDirectoryContents contents = sampleContents();
    const Bytes built = buildCodeDirectory(contents);
    EXPECT_EQ(built.size(), codeDirectorySize(contents.identifier, contents.hashType, 2, 3));
    const auto directory = parseCodeDirectory(built);
    ASSERT_TRUE(directory);
    EXPECT_EQ(directory->version, directory::kExecutableSegmentVersion);
    EXPECT_EQ(directory->identifier, "com.example.sample");
    EXPECT_TRUE(directory->isAdhoc());
    EXPECT_EQ(directory->hashType, HashType::Sha256);
    EXPECT_EQ(directory->codeLimit, contents.codeLimit);
    EXPECT_EQ(directory->pageSize(), 4096u);
    EXPECT_EQ(directory->codeSlotCount, directory->expectedCodeSlotCount());
    EXPECT_EQ(Bytes(directory->specialSlot(1).begin(), directory->specialSlot(1).end()), contents.specialSlots[0]);
    EXPECT_EQ(Bytes(directory->specialSlot(2).begin(), directory->specialSlot(2).end()), contents.specialSlots[1]);
    EXPECT_TRUE(directory->specialSlot(3).empty());
    EXPECT_EQ(Bytes(directory->codeSlot(2).begin(), directory->codeSlot(2).end()), contents.codeSlots[2]);
    EXPECT_EQ(directory->executableSegmentFlags, directory::kExecutableSegmentMainBinary);
    EXPECT_EQ(directory->truncatedHash().size(), 20u);
    const Bytes fullHash = directory->hash();
    EXPECT_EQ(Bytes(fullHash.begin(), fullHash.begin() + 20), directory->truncatedHash());
}

TEST(CodeDirectory, CodeLimitsBeyondFourGigabytesUseTheWideField) {
    CodeDirectoryContents contents = sampleContents();
    contents.codeLimit = (std::uint64_t{5} << 30) + 1;
    const auto directory = parseCodeDirectory(buildCodeDirectory(contents));
    ASSERT_TRUE(directory);
    EXPECT_EQ(directory->codeLimit, contents.codeLimit);
}

TEST(CodeDirectory, ReadsEveryLayoutVersionInUse) {
    const std::pair<std::uint32_t, std::size_t> versions[] = {
        {0x20001, 44}, {0x20100, 48}, {0x20200, 52}, {0x20300, 64}, {0x20400, 88}, {0x20500, 96}, {0x20600, 108},
    };
    for (const auto& [version, headerSize] : versions) {
        const Bytes bytes = olderDirectory(version, headerSize);
        const auto directory = parseCodeDirectory(bytes);
        ASSERT_TRUE(directory) << std::hex << version;
        EXPECT_EQ(directory->identifier, "old");
        EXPECT_EQ(directory->hashType, HashType::Sha1);
        EXPECT_EQ(directory->specialSlot(1)[0], 0x55);
        EXPECT_EQ(directory->codeSlot(0)[0], 0x66);
        EXPECT_EQ(directory->codeLimit, 1000u);
    }
}

TEST(CodeDirectory, RefusesHostileDirectories) {
    const Bytes good = buildCodeDirectory(sampleContents());
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"length beyond the blob", 4, 0x7fffffff},       {"version of another major number", 8, 0x30000},
        {"version before the first", 8, 0x10000},        {"hashes beyond the blob", 16, 0x7ffffff0},
        {"special slots before the header", 24, 60},     {"special slot count beyond reason", 24, 1000},
        {"page hashes beyond the blob", 28, 0x00ffffff}, {"identifier beyond the blob", 20, 0x7fffffff},
    };
    for (const auto& each : cases) {
        Bytes bytes = good;
        putBig32(bytes, each.offset, each.value);
        EXPECT_FALSE(parseCodeDirectory(bytes)) << each.name;
    }
    Bytes wrongHashSize = good;
    wrongHashSize[36] = 20;  // a SHA-256 directory claiming 20-byte hashes
    EXPECT_FALSE(parseCodeDirectory(wrongHashSize));
    Bytes unknownHash = good;
    unknownHash[37] = 9;
    EXPECT_FALSE(parseCodeDirectory(unknownHash));
    Bytes unterminated = good;
    unterminated.resize(90);  // cut inside the identifier
    putBig32(unterminated, 4, 90);
    EXPECT_FALSE(parseCodeDirectory(unterminated));
}

TEST(SuperBlob, WhatIsBuiltReadsBackInOrder) {
    const Bytes directory = buildCodeDirectory(sampleContents());
    const Bytes alternate = buildCodeDirectory(sampleContents(HashType::Sha1));
    const Bytes wrapper = makeBlob(blob::kWrapper, {});
    const Bytes built = buildSuperBlob({{slot::kCodeDirectory, directory},
                                        {slot::kFirstAlternateCodeDirectory, alternate},
                                        {slot::kSignature, wrapper}});
    const auto parsed = parseSuperBlob(built);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->entries.size(), 3u);
    const auto directories = parsed->codeDirectories();
    ASSERT_EQ(directories.size(), 2u);
    EXPECT_EQ(directories[0]->type, slot::kCodeDirectory);
    EXPECT_EQ(directories[1]->type, slot::kFirstAlternateCodeDirectory);
    EXPECT_EQ(parsed->find(slot::kSignature)->bytes.size(), blob::kHeaderSize);
    EXPECT_EQ(parsed->find(slot::kRequirements), nullptr);
}

TEST(SuperBlob, RefusesHostileSuperBlobs) {
    const Bytes built = buildSuperBlob({{slot::kCodeDirectory, buildCodeDirectory(sampleContents())},
                                        {slot::kRequirements, makeBlob(blob::kRequirementSet, Bytes{0, 0, 0, 0})}});
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"wrong magic", 0, 0xfade0c01},
        {"length beyond the area", 4, 0x7fffffff},
        {"length inside its own header", 4, 4},
        {"count beyond the index room", 8, 0x10000000},
        {"blob offset inside the index", 16, 8},
        {"blob offset beyond the end", 16, 0x7fffffff},
        {"slot named twice", 20, slot::kCodeDirectory},
    };
    for (const auto& each : cases) {
        Bytes bytes = built;
        putBig32(bytes, each.offset, each.value);
        EXPECT_FALSE(parseSuperBlob(bytes)) << each.name;
    }
    Bytes blobTooLong = built;
    const std::uint32_t secondBlob = ByteReader(built).u32(24).value();
    putBig32(blobTooLong, secondBlob + 4, 0x1000);
    EXPECT_FALSE(parseSuperBlob(blobTooLong));
    EXPECT_FALSE(parseSuperBlob(ByteView(built).first(10)));
}
