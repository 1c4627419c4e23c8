// Entitlements in the two forms a signature carries them: the XML property
// list blob (kept byte for byte, since that text is what gets printed) and
// the DER encoding newer systems read. Converts between the DER form and
// property lists.
#pragma once

#include <string>

#include "platform/base/Result.hpp"
#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/Plist.hpp"

namespace ns::codesign {

namespace der {
inline constexpr std::uint8_t kEntitlementsEnvelope = 0x70;  // [APPLICATION 16], constructed
inline constexpr std::uint8_t kDictionary = 0xb0;            // [CONTEXT 16], constructed
inline constexpr std::int64_t kEntitlementsVersion = 1;
}  // namespace der

// The payload of an entitlements blob (the property-list text), or of a DER
// entitlements blob; fails when the blob header is wrong.
Result<ByteView> entitlementsPayload(ByteView blobBytes, std::uint32_t expectedMagic);

Bytes makeEntitlementsBlob(std::string_view xml);
Bytes makeDerEntitlementsBlob(ByteView der);

// The DER encoding of an entitlements dictionary; fails when it holds a kind
// of value the DER form has no place for (data, dates, reals).
Result<Bytes> derFromEntitlements(plist_t entitlements);
// The dictionary a DER encoding describes; fails when it is malformed.
Result<Plist> entitlementsFromDer(ByteView der);

}  // namespace ns::codesign
