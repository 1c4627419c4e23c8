// Entitlements in the two forms a signature carries them: the XML property
// list blob (kept byte for byte, since that text is what gets printed) and
// the DER encoding newer systems read. Converts between the DER form and
// property lists.
#pragma once

#include <optional>
#include <string>

#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/Plist.hpp"

namespace ns::codesign {

namespace der {
inline constexpr std::uint8_t kEntitlementsEnvelope = 0x70;  // [APPLICATION 16], constructed
inline constexpr std::uint8_t kDictionary = 0xb0;            // [CONTEXT 16], constructed
inline constexpr std::int64_t kEntitlementsVersion = 1;
}  // namespace der

// The payload of an entitlements blob (the property-list text), or of a DER
// entitlements blob; nothing when the blob header is wrong.
std::optional<ByteView> entitlementsPayload(ByteView blobBytes, std::uint32_t expectedMagic);

Bytes makeEntitlementsBlob(std::string_view xml);
Bytes makeDerEntitlementsBlob(ByteView der);

// The DER encoding of an entitlements dictionary; nothing when it holds a
// kind of value the DER form has no place for (data, dates, reals).
std::optional<Bytes> derFromEntitlements(plist_t entitlements);
// The dictionary a DER encoding describes; null when it is malformed.
Plist entitlementsFromDer(ByteView der);

}  // namespace ns::codesign
