// Telling Mach-O slices from detached signatures, and reading either.
#include "platform/codesign/CodeImages.hpp"

#include <charconv>

namespace ns::codesign {

namespace {

std::uint32_t nativeCpuType() {
#if defined(__aarch64__)
    return macho::kCpuArm64;
#else
    return macho::kCpuX86_64;
#endif
}

std::optional<std::uint32_t> numberOf(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? std::optional(value) : std::nullopt;
}

constexpr std::uint32_t kSubtypeMask = 0x00ffffff;

}  // namespace

Result<Architecture> Architecture::named(const std::string& name) {
    struct Known {
        const char* name;
        std::uint32_t cpuType;
        std::optional<std::uint32_t> cpuSubtype;
    };
    const Known known[] = {
        {"x86_64", macho::kCpuX86_64, 3}, {"x86_64h", macho::kCpuX86_64, 8}, {"i386", macho::kCpuX86, 3},
        {"arm64", macho::kCpuArm64, 0},   {"arm64e", macho::kCpuArm64, 2},   {"armv7", macho::kCpuArm, 9},
        {"ppc", macho::kCpuPowerPC, 0},
    };
    for (const auto& each : known) {
        if (name == each.name) {
            return Architecture{each.cpuType, each.cpuSubtype};
        }
    }
    const auto comma = name.find(',');
    const auto type = numberOf(std::string_view(name).substr(0, comma));
    const auto subtype = comma == std::string::npos ? std::optional<std::uint32_t>()
                                                    : numberOf(std::string_view(name).substr(comma + 1));
    if (!type || (comma != std::string::npos && !subtype)) {
        return fail("unknown architecture " + name);
    }
    return Architecture{*type, subtype};
}

bool Architecture::matches(const Slice& slice) const {
    return slice.cpuType == cpuType &&
           (!cpuSubtype || (slice.cpuSubtype & kSubtypeMask) == (*cpuSubtype & kSubtypeMask));
}

Result<CodeImages> CodeImages::of(const CodeLocation& location, std::optional<BinaryFile> file) {
    return of(location.executablePath, location.bundle ? location.bundle->signatureFolder : std::string(),
              std::move(file));
}

Result<CodeImages> CodeImages::of(std::string executablePath, std::string signatureFolder,
                                  std::optional<BinaryFile> file) {
    CodeImages images;
    images.executablePath_ = std::move(executablePath);
    images.signatureFolder_ = std::move(signatureFolder);
    if (!file) {
        images.slices_.push_back(Slice{});
        return images;
    }
    auto table = readSlices(*file);
    if (!table) {
        return table.failure();
    }
    switch (table->kind) {
        case BinaryKind::Thin: images.format_ = CodeFormat::MachOThin; break;
        case BinaryKind::Universal: images.format_ = CodeFormat::MachOUniversal; break;
        case BinaryKind::NotMachO: images.format_ = CodeFormat::Generic; break;
    }
    if (images.format_ == CodeFormat::Generic) {
        images.slices_.push_back(Slice{0, 0, 0, file->size(), 0});
    } else {
        images.slices_ = std::move(table->slices);
        images.wideHeader_ = table->wideHeader;
    }
    images.file_ = std::move(file);
    return images;
}

std::string CodeImages::architecture(std::size_t index) const {
    const bool machO = format_ == CodeFormat::MachOThin || format_ == CodeFormat::MachOUniversal;
    return machO ? architectureName(slices_[index].cpuType, slices_[index].cpuSubtype) : std::string();
}

std::size_t CodeImages::nativeIndex() const {
    for (std::size_t index = 0; index < slices_.size(); ++index) {
        if (slices_[index].cpuType == nativeCpuType()) {
            return index;
        }
    }
    return 0;
}

DetachedSignature CodeImages::detachedSignature() const {
    if (format_ == CodeFormat::NoCode) {
        return DetachedSignature::inFolder(signatureFolder_);
    }
    return signatureFolder_.empty() ? DetachedSignature::inAttributesOf(executablePath_)
                                    : DetachedSignature::ofBundleExecutable(executablePath_, signatureFolder_);
}

ImageReading CodeImages::read(std::size_t index) const {
    if (format_ == CodeFormat::Generic || format_ == CodeFormat::NoCode) {
        return readDetachedSignature(detachedSignature(), slices_[index]);
    }
    return readSignedImage(*file_, slices_[index]);
}

std::string CodeImages::description() const {
    switch (format_) {
        case CodeFormat::Generic: return "generic";
        case CodeFormat::NoCode: return "";
        case CodeFormat::MachOThin:
        case CodeFormat::MachOUniversal: break;
    }
    std::string architectures;
    for (std::size_t index = 0; index < slices_.size(); ++index) {
        architectures += (architectures.empty() ? "" : " ") + architecture(index);
    }
    return std::string(format_ == CodeFormat::MachOUniversal ? "Mach-O universal (" : "Mach-O thin (") + architectures +
           ")";
}

std::string formatDescription(const std::optional<BundleLayout>& bundle, const CodeImages& images) {
    std::string code = images.description();
    if (!bundle) {
        return code;
    }
    const std::string kind = bundle->isApplication() ? "app bundle" : "bundle";
    return code.empty() ? kind : kind + " with " + code;
}

}  // namespace ns::codesign
