// What "codesign -d" reports about signed code: the main executable's
// absolute path; the platform's description lines of the signature, each at
// the verbosity it appears at; the entitlements exactly as signed; and the
// internal requirements as text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/CodeImages.hpp"
#include "platform/codesign/TrustPolicy.hpp"
#include "platform/codesign/Verdict.hpp"

namespace ns::codesign {

// What to describe: only what is asked for is read, so that showing the
// entitlements alone costs no more than reading them.
struct DisplayOptions {
    std::optional<Architecture> architecture;  // default: the running machine's, else the first slice
    bool allArchitectures = false;
    int verbosity = 4;                          // the description's lines up to this verbosity; 0 for none
    bool requirements = true;                   // the internal requirements as text
    bool entitlements = true;                   // the entitlements
    TrustPolicy policy = TrustPolicy::apple();  // which timestamps are believed
};

struct DisplayLine {
    int verbosity = 1;  // printed from this many -v on
    std::string text;
};

struct DisplayedImage {
    std::string architecture;
    std::vector<DisplayLine> lines;              // what follows Executable=, in the platform's order
    std::optional<std::string> entitlementsXml;  // the XML blob's text, or the DER blob's content as XML
    std::optional<Bytes> entitlementsBlob;       // the blob itself, header included
    // "designated => ..." per requirement; "# designated => ..." for one only implied.
    std::vector<std::string> requirementLines;
    std::optional<Bytes> requirementsBlob;  // the requirement set as signed
};

struct DisplayedCode {
    Verdict problem = Verdict::Valid;  // NoSuchFile, BundleFormatUnrecognized, NotSigned, ... when it cannot tell
    std::string reason;
    std::string architecture;            // the slice at fault, for universal files
    std::string executable;              // absolute; the bundle itself when it has no code
    std::vector<DisplayedImage> images;  // one, or every slice with allArchitectures
};

DisplayedCode displayCode(const std::string& path, const DisplayOptions& options = {});

}  // namespace ns::codesign
