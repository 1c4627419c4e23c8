// Reading thin and universal Mach-O headers, and refusing hostile ones.
#include <functional>

#include <gtest/gtest.h>

#include "platform/codesign/MachO.hpp"
#include "platform/codesign/TinyMachO.hpp"
#include "platform/codesign/UniversalBinary.hpp"

using namespace ns::codesign;

namespace {

Bytes tiny(std::uint32_t cpuType = macho::kCpuX86_64) {
    TinyMachOOptions options;
    options.cpuType = cpuType;
    return buildTinyMachO(options);
}

void putLittle32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    for (int index = 0; index < 4; ++index) {
        bytes.at(offset + static_cast<std::size_t>(index)) = static_cast<std::uint8_t>(value >> (8 * index));
    }
}

void putBig32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    for (int index = 0; index < 4; ++index) {
        bytes.at(offset + static_cast<std::size_t>(index)) = static_cast<std::uint8_t>(value >> (24 - 8 * index));
    }
}

}  // namespace

TEST(MachOReader, ReadsSegmentsSectionsAndArchitecture) {
    const Bytes image = tiny(macho::kCpuArm64);
    const auto parsed = parseMachOImage(image, image.size());
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->is64);
    EXPECT_FALSE(parsed->bigEndian);
    EXPECT_EQ(parsed->fileType, macho::kFileTypeExecute);
    EXPECT_EQ(architectureName(parsed->cpuType, parsed->cpuSubtype), "arm64");
    ASSERT_NE(parsed->segment("__TEXT"), nullptr);
    ASSERT_NE(parsed->segment("__LINKEDIT"), nullptr);
    EXPECT_EQ(parsed->segment("__LINKEDIT")->fileOffset + parsed->segment("__LINKEDIT")->fileSize, image.size());
    ASSERT_NE(parsed->section("__TEXT", "__text"), nullptr);
    EXPECT_EQ(parsed->section("__TEXT", "__text")->fileOffset, parsed->firstContentOffset());
    EXPECT_FALSE(parsed->codeSignature);
}

TEST(MachOReader, CommandsExtentComesFromTheHeaderAlone) {
    const Bytes image = tiny();
    const auto extent = machOCommandsExtent(ByteView(image).first(32));
    ASSERT_TRUE(extent);
    const auto parsed = parseMachOImage(image, image.size());
    EXPECT_EQ(*extent, parsed->headerSize + parsed->commandsSize);
    EXPECT_FALSE(machOCommandsExtent(viewOf("not a Mach-O header at all......")));
}

TEST(MachOReader, RefusesHostileHeaders) {
    const auto parsed = parseMachOImage(tiny(), tiny().size());
    const std::size_t firstCommand = parsed->headerSize;
    const std::size_t textCommand = parsed->segment("__TEXT")->commandOffset;
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        {"command count beyond the command area", [](Bytes& b) { putLittle32(b, 16, 0x7fffffff); }},
        {"command area beyond the file", [](Bytes& b) { putLittle32(b, 20, 0x00ffffff); }},
        {"command area beyond any believable size", [](Bytes& b) { putLittle32(b, 20, 0xffffffff); }},
        {"command of size zero", [&](Bytes& b) { putLittle32(b, firstCommand + 4, 0); }},
        {"command size not a multiple of four", [&](Bytes& b) { putLittle32(b, firstCommand + 4, 73); }},
        {"command running past the command area", [&](Bytes& b) { putLittle32(b, firstCommand + 4, 0x10000); }},
        {"segment file range past the image", [&](Bytes& b) { putLittle32(b, textCommand + 48, 0x7fffffff); }},
        {"more sections than the command holds", [&](Bytes& b) { putLittle32(b, textCommand + 64, 1000); }},
        {"32-bit segment in a 64-bit image", [&](Bytes& b) { putLittle32(b, textCommand, macho::kCommandSegment32); }},
    };
    for (const auto& each : cases) {
        Bytes image = tiny();
        each.damage(image);
        EXPECT_FALSE(parseMachOImage(image, image.size())) << each.name;
    }
}

TEST(MachOReader, RefusesTruncatedImages) {
    const Bytes image = tiny();
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{3}, std::size_t{31}, std::size_t{100}, std::size_t{400}}) {
        const ByteView cut = ByteView(image).first(length);
        EXPECT_FALSE(parseMachOImage(cut, cut.size())) << length;
    }
}

TEST(MachOReader, RefusesACodeSignatureOutsideTheImage) {
    Bytes image = tiny();
    const auto parsed = parseMachOImage(image, image.size());
    // Turn the symbol table command into a signature command pointing past the end.
    const std::size_t at = parsed->headerSize + parsed->commandsSize - 24 - 80 - 24;
    putLittle32(image, at, macho::kCommandCodeSignature);
    putLittle32(image, at + 8, static_cast<std::uint32_t>(image.size()));
    putLittle32(image, at + 12, 16);
    EXPECT_FALSE(parseMachOImage(image, image.size()));
    putLittle32(image, at + 8, static_cast<std::uint32_t>(image.size() - 16));
    const auto signedImage = parseMachOImage(image, image.size());
    ASSERT_TRUE(signedImage);
    ASSERT_TRUE(signedImage->codeSignature);
    EXPECT_EQ(signedImage->codeSignature->dataOffset, image.size() - 16);
}

TEST(UniversalBinary, ReadsThinAndBothFatHeaderWidths) {
    const Bytes intel = tiny();
    const Bytes arm = tiny(macho::kCpuArm64);
    const auto thin = readSliceTable(intel, intel.size());
    ASSERT_TRUE(thin);
    EXPECT_EQ(thin->kind, BinaryKind::Thin);
    EXPECT_EQ(thin->slices.size(), 1u);
    for (const bool wide : {false, true}) {
        const Bytes universal = buildUniversalBinary({intel, arm}, wide);
        const auto table = readSliceTable(universal, universal.size());
        ASSERT_TRUE(table) << wide;
        EXPECT_EQ(table->kind, BinaryKind::Universal);
        EXPECT_EQ(table->wideHeader, wide);
        ASSERT_EQ(table->slices.size(), 2u);
        EXPECT_EQ(table->slices[1].cpuType, macho::kCpuArm64);
        EXPECT_EQ(table->slices[1].size, arm.size());
        EXPECT_EQ(table->slices[1].offset % (1u << 14), 0u);
        const ByteView second = ByteView(universal).subspan(table->slices[1].offset, table->slices[1].size);
        EXPECT_TRUE(std::equal(second.begin(), second.end(), arm.begin(), arm.end()));
    }
}

TEST(UniversalBinary, TellsOtherFilesApartAndRefusesLyingTables) {
    const Bytes universal = buildUniversalBinary({tiny(), tiny(macho::kCpuArm64)});
    const std::size_t firstEntry = fat::kHeaderSize;
    const std::size_t secondEntry = fat::kHeaderSize + fat::kArch32Size;
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        bool stillUniversal;  // false: not a universal file at all (for example a Java class file)
    };
    const Case cases[] = {
        {"slice past the end of the file", [&](Bytes& b) { putBig32(b, secondEntry + 12, 0x7fffffff); }, true},
        {"slice overlapping the header", [&](Bytes& b) { putBig32(b, firstEntry + 8, 4); }, true},
        {"slices overlapping each other", [&](Bytes& b) { putBig32(b, secondEntry + 8, 0x4000 + 16); }, true},
        {"empty slice", [&](Bytes& b) { putBig32(b, secondEntry + 12, 0); }, true},
        {"alignment beyond any shift", [&](Bytes& b) { putBig32(b, firstEntry + 16, 200); }, true},
        {"count of a Java class file", [](Bytes& b) { putBig32(b, 4, 0x00000034 << 16); }, false},
        {"no slices", [](Bytes& b) { putBig32(b, 4, 0); }, false},
    };
    for (const auto& each : cases) {
        Bytes damaged = universal;
        each.damage(damaged);
        const auto table = readSliceTable(damaged, damaged.size());
        if (each.stillUniversal) {
            EXPECT_FALSE(table) << each.name;
        } else {
            ASSERT_TRUE(table) << each.name;
            EXPECT_EQ(table->kind, BinaryKind::NotMachO) << each.name;
        }
    }
    const auto text = readSliceTable(viewOf("#!/bin/sh\necho hello\n"), 21);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->kind, BinaryKind::NotMachO);
}
