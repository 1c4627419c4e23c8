// Setting up OpenSSL for what this library needs and no more: no
// configuration file is read, and the tables of digest names that a full
// start-up builds are built only when CMS signatures need them. The tool's
// start-up cost is the floor of every examination, so this matters; each
// call is cheap after the first.
#pragma once

namespace ns::codesign {

// Before any other use of OpenSSL.
void prepareCrypto();

// Before CMS signatures and certificates are read, which look digests up by name.
void prepareCmsAlgorithms();

}  // namespace ns::codesign
