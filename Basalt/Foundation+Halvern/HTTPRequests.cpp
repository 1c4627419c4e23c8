// HTTP requests through the shared URL session; the blocking forms wait on a
// semaphore for their own completion.
#include "Basalt/Foundation+Halvern/HTTPRequests.hpp"

#include <memory>
#include <semaphore>

#include "Basalt/Basalt/SourceGroups.hpp"
#include "Basalt/Foundation+Halvern/HTTPFormRequest.hpp"
#include "Basalt/Foundation+Halvern/StringConversions.hpp"
#include "Basalt/Foundation+Halvern/URLComposition.hpp"
#include "platform/foundation/Assert.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/foundation/URLSession.hpp"

namespace basalt {

namespace {

ns::URLSessionCompletion bodyOnly(HTTPCompletion completion) {
    return [completion = std::move(completion)](const ns::Ref<ns::Data>& body, const ns::Ref<ns::HTTPURLResponse>&,
                                                const ns::Ref<ns::Error>&) { completion(body); };
}

// What a blocking call waits for; shared with the completion, which may
// still be returning when the caller has its body.
struct Outcome {
    std::binary_semaphore delivered{0};
    ns::Ref<ns::Data> body;
};

ns::Ref<ns::Data> waitFor(void (*perform)(const ns::Ref<ns::URL>&, HTTPCompletion), const ns::Ref<ns::URL>& url) {
    const auto outcome = std::make_shared<Outcome>();
    perform(url, [outcome](const ns::Ref<ns::Data>& body) {
        outcome->body = body;
        outcome->delivered.release();
    });
    outcome->delivered.acquire();
    return outcome->body;
}

}  // namespace

ns::Ref<ns::URLRequest> formRequest(const ns::Ref<ns::URL>& url) {
    auto path = url ? url->path() : nullptr;
    if (path && path->isEmpty()) path = ns::String::withUnits(u"/");
    // A URL of another kind ("mailto:", "urn:") is no HTTP address, whatever
    // the caller meant: its request fails when sent.
    if (!path || !path->hasPrefix(u"/")) return ns::MutableURLRequest::requestWithURL(nullptr);
    const auto port = url->port() ? ns::Number::numberWithInteger(*url->port()) : nullptr;
    const auto target =
        URLWithHost(url->host(), path, nullptr, url->user(), url->password(), url->fragment(), url->scheme(), port);
    auto request = ns::URLRequest::requestWithURL(target)->mutableCopy();
    if (const auto query = url->query()) request->setHTTPBody(data(query));
    request->setHTTPMethod(ns::String::withUnits(u"POST"));
    request->addValue(ns::String::withUnits(u"application/x-www-form-urlencoded"), u"Content-Type");
    return request;
}

void performGET(const ns::Ref<ns::URL>& url, HTTPCompletion completion) {
    NS_ASSERT(completion, "performGET", kFoundationGroup);
    ns::URLSession::sharedSession()->dataTaskWithURL(url, bodyOnly(std::move(completion)))->resume();
}

void performPOST(const ns::Ref<ns::URL>& url, HTTPCompletion completion) {
    NS_ASSERT(completion, "performPOST", kFoundationGroup);
    ns::URLSession::sharedSession()->dataTaskWithRequest(formRequest(url), bodyOnly(std::move(completion)))->resume();
}

ns::Ref<ns::Data> performBlockingGET(const ns::Ref<ns::URL>& url) { return waitFor(performGET, url); }

ns::Ref<ns::Data> performBlockingPOST(const ns::Ref<ns::URL>& url) { return waitFor(performPOST, url); }

}  // namespace basalt
