// Setting up OpenSSL's EVP interface, which CMS signatures and certificates
// need and digests do not (see Digest.cpp): only when first needed, and
// without reading OpenSSL's configuration file, since nothing configurable
// there applies to checking a signature and reading it costs every process.
#pragma once

namespace ns::codesign {

// Before any use of CMS signatures, certificates or other EVP functions.
void prepareCmsAlgorithms();

}  // namespace ns::codesign
