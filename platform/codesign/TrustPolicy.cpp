// Chain building and checking with OpenSSL's verifier, anchored only at the
// recognised roots.
#include "platform/codesign/TrustPolicy.hpp"

#include <algorithm>
#include <memory>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "platform/codesign/Crypto.hpp"

namespace ns::codesign {

namespace {

// Apple Root CA.
constexpr std::uint8_t kAppleRootCa[32] = {
    0xb0, 0xb1, 0x73, 0x0e, 0xcb, 0xc7, 0xff, 0x45, 0x05, 0x14, 0x2c, 0x49, 0xf1, 0x29, 0x5e, 0x6e,
    0xda, 0x6b, 0xca, 0xed, 0x7e, 0x2c, 0x68, 0xc5, 0xbe, 0x91, 0xb5, 0xa1, 0x10, 0x01, 0xf0, 0x24,
};

constexpr int kMaximumChainDepth = 10;
constexpr std::string_view kAppleArc = "1.2.840.113635.";

// Apple marks its code-signing certificates with critical extensions of
// its own that a general verifier does not know; their meaning is judged
// by the code requirement, not by the chain check.
bool onlyAppleCriticalExtensionsUnhandled(X509* certificate) {
    for (int index = 0; index < X509_get_ext_count(certificate); ++index) {
        X509_EXTENSION* extension = X509_get_ext(certificate, index);
        if (!X509_EXTENSION_get_critical(extension) || X509_supported_extension(extension)) {
            continue;
        }
        char dotted[128];
        OBJ_obj2txt(dotted, sizeof dotted, X509_EXTENSION_get_object(extension), 1);
        if (std::string_view(dotted).substr(0, kAppleArc.size()) != kAppleArc) {
            return false;
        }
    }
    return true;
}

int acceptAppleExtensions(int ok, X509_STORE_CTX* context) {
    if (!ok && X509_STORE_CTX_get_error(context) == X509_V_ERR_UNHANDLED_CRITICAL_EXTENSION &&
        onlyAppleCriticalExtensionsUnhandled(X509_STORE_CTX_get_current_cert(context))) {
        X509_STORE_CTX_set_error(context, X509_V_OK);
        return 1;
    }
    return ok;
}

TrustProblem problemOf(int verifyError) {
    switch (verifyError) {
        case X509_V_ERR_CERT_HAS_EXPIRED: return TrustProblem::Expired;
        case X509_V_ERR_CERT_NOT_YET_VALID: return TrustProblem::NotYetValid;
        default: return TrustProblem::NotTrusted;
    }
}

struct StoreDeleter {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
    void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
    void operator()(STACK_OF(X509) * stack) const { sk_X509_pop_free(stack, X509_free); }
};

}  // namespace

TrustPolicy TrustPolicy::apple() { return TrustPolicy{{Bytes(std::begin(kAppleRootCa), std::end(kAppleRootCa))}}; }

bool TrustPolicy::isAnchor(const Certificate& certificate) const {
    const Bytes fingerprint = certificate.sha256Fingerprint();
    return std::find(anchorFingerprints.begin(), anchorFingerprints.end(), fingerprint) != anchorFingerprints.end();
}

ChainJudgement judgeChain(const Certificate& leaf, const std::vector<Certificate>& pool, const TrustPolicy& policy,
                          std::time_t time) {
    prepareCmsAlgorithms();
    ChainJudgement judgement;
    const auto refuse = [&judgement](TrustProblem problem, std::string reason) {
        judgement.problem = problem;
        judgement.reason = std::move(reason);
        return std::move(judgement);
    };
    std::unique_ptr<X509_STORE, StoreDeleter> store(X509_STORE_new());
    std::unique_ptr<STACK_OF(X509), StoreDeleter> untrusted(sk_X509_new_null());
    std::unique_ptr<X509_STORE_CTX, StoreDeleter> context(X509_STORE_CTX_new());
    if (!store || !untrusted || !context) {
        return refuse(TrustProblem::NotTrusted, "out of memory");
    }
    for (const auto& certificate : pool) {
        if (policy.isAnchor(certificate)) {
            X509_STORE_add_cert(store.get(), certificate.get());
        } else {
            X509_up_ref(certificate.get());
            sk_X509_push(untrusted.get(), certificate.get());
        }
    }
    X509_STORE_set_verify_cb(store.get(), acceptAppleExtensions);
    if (X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), untrusted.get()) != 1) {
        return refuse(TrustProblem::NotTrusted, "cannot start the chain check");
    }
    X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(context.get());
    X509_VERIFY_PARAM_set_time(parameters, time);
    X509_VERIFY_PARAM_set_depth(parameters, kMaximumChainDepth);
    if (X509_verify_cert(context.get()) != 1) {
        const int error = X509_STORE_CTX_get_error(context.get());
        return refuse(problemOf(error), X509_verify_cert_error_string(error));
    }
    STACK_OF(X509)* built = X509_STORE_CTX_get0_chain(context.get());
    for (int index = 0; index < sk_X509_num(built); ++index) {
        judgement.chain.push_back(Certificate::retaining(sk_X509_value(built, index)));
    }
    if (judgement.chain.empty() || !policy.isAnchor(judgement.chain.back())) {
        return refuse(TrustProblem::NotTrusted, "the chain does not end at a recognised anchor");
    }
    return judgement;
}

}  // namespace ns::codesign
