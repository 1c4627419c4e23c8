// What "codesign -d" reports about signed code: the main executable's
// absolute path, a summary of the signature for -v, and, with
// --entitlements, the entitlements exactly as signed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/Verifier.hpp"

namespace ns::codesign {

struct DisplayedCode {
    Verdict problem = Verdict::Valid;  // NoSuchFile, BundleFormatUnrecognized, NotSigned, ... when it cannot tell
    std::string architecture;          // the slice at fault, for universal files
    std::string executable;            // absolute
    std::optional<std::string> entitlementsXml;  // the XML blob's text, or the DER blob's content as XML
    std::optional<Bytes> entitlementsBlob;       // the blob itself, header included
    // The summary lines -dv prints after the executable: Identifier=, Format=,
    // CodeDirectory ..., Signature ..., TeamIdentifier=.
    std::vector<std::string> summary;
};

// Reads the slice of the running machine's architecture when the file has one,
// else the first slice.
DisplayedCode displayCode(const std::string& path);

}  // namespace ns::codesign
