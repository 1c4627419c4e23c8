// A small certificate hierarchy made at test time, shaped like Developer ID:
// a root (the anchor tests trust in place of Apple's), an intermediate with
// the Developer ID marker extension, a leaf with its own marker and a team
// in its subject OU, and a timestamp authority. Keys are P-256 so making
// them is quick.
#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "platform/codesign/Certificate.hpp"
#include "platform/codesign/CmsSigner.hpp"
#include "platform/codesign/TrustPolicy.hpp"

namespace fixtures {

struct Validity {
    std::time_t notBefore;
    std::time_t notAfter;
};

struct IssuedCertificate {
    ns::codesign::Certificate certificate;
    std::shared_ptr<EVP_PKEY> key;
};

class TestPki {
public:
    // leafValidity lets a test make an expired or not-yet-valid leaf.
    explicit TestPki(Validity leafValidity = defaultValidity());

    static Validity defaultValidity();
    static std::time_t at(int year, int month, int day);

    const IssuedCertificate& root() const { return root_; }
    const IssuedCertificate& intermediate() const { return intermediate_; }
    const IssuedCertificate& leaf() const { return leaf_; }
    const std::string& team() const { return team_; }

    // Trusts this hierarchy's root as if it were Apple's.
    ns::codesign::TrustPolicy policy() const;
    // The leaf's identity, chain included.
    ns::codesign::SigningIdentity identity(std::optional<std::time_t> signingTime = std::nullopt) const;
    // Adds RFC 3161 timestamps from this hierarchy's timestamp authority at the given time.
    void stampAt(ns::codesign::SigningIdentity& identity, std::time_t time) const;

private:
    std::string team_ = "TEAM123456";
    IssuedCertificate root_;
    IssuedCertificate intermediate_;
    IssuedCertificate leaf_;
    IssuedCertificate timestampAuthority_;
};

}  // namespace fixtures
