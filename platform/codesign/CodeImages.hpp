// The signed images of located code, each read when asked for: every slice
// of a Mach-O file; the one signature of a file that is not Mach-O, kept in
// its extended attributes; or that of a bundle without code, kept in its
// _CodeSignature folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/codesign/BinaryFile.hpp"
#include "platform/codesign/CodeLocation.hpp"
#include "platform/codesign/DetachedSignature.hpp"
#include "platform/codesign/SignedImage.hpp"

namespace ns::codesign {

enum class CodeFormat { MachOThin, MachOUniversal, Generic, NoCode };

// An architecture as -a names it: "arm64", "x86_64h", or a CPU type number
// with an optional subtype ("16777228" or "16777228,2").
struct Architecture {
    std::uint32_t cpuType = 0;
    std::optional<std::uint32_t> cpuSubtype;

    static Result<Architecture> named(const std::string& name);
    bool matches(const Slice& slice) const;
};

class CodeImages {
public:
    // The images of the code at location, whose file (absent for a bundle
    // without code) is already open; fails when a universal header lies.
    static Result<CodeImages> of(const CodeLocation& location, std::optional<BinaryFile> file);
    // The same for the code in the file at executablePath, of the bundle
    // whose signature folder is given (empty for code outside a bundle).
    static Result<CodeImages> of(std::string executablePath, std::string signatureFolder,
                                 std::optional<BinaryFile> file);

    CodeFormat format() const { return format_; }
    std::size_t count() const { return slices_.size(); }
    const Slice& slice(std::size_t index) const { return slices_[index]; }
    // The architecture's name of a Mach-O slice; empty otherwise.
    std::string architecture(std::size_t index) const;
    // The index of the slice for the architecture this program runs on, else the first.
    std::size_t nativeIndex() const;
    ImageReading read(std::size_t index) const;
    const BinaryFile* file() const { return file_ ? &*file_ : nullptr; }
    // Where a detached signature is kept; only for Generic and NoCode.
    DetachedSignature detachedSignature() const;
    // Whether a universal file's header is the 64-bit one.
    bool wideHeader() const { return wideHeader_; }
    // "Mach-O thin (x86_64)", "Mach-O universal (x86_64 arm64)", "generic", or empty for no code.
    std::string description() const;

private:
    CodeImages() = default;

    CodeFormat format_ = CodeFormat::NoCode;
    bool wideHeader_ = false;
    std::optional<BinaryFile> file_;
    std::vector<Slice> slices_;
    std::string executablePath_;
    std::string signatureFolder_;
};

// How the platform names code's format: "app bundle with Mach-O universal
// (x86_64 arm64)", "bundle with generic", "Mach-O thin (arm64)", "generic".
std::string formatDescription(const std::optional<BundleLayout>& bundle, const CodeImages& images);

}  // namespace ns::codesign
