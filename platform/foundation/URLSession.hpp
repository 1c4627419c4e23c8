// URL sessions: requests loaded in the background, each task's completion
// called once, later, with the body, the response and the error.
//
// A session runs its transfers on a thread of its own over one libcurl multi
// handle, so connections to the same server are kept alive and reused
// between requests. Completions run on a second thread of the session, one
// at a time in the order the transfers finish, never on the thread that
// started the task; a completion that waits for another task of the same
// session therefore waits for ever. Redirects are followed, certificates
// always verified.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Object.hpp"
#include "platform/foundation/URLLoading.hpp"
#include "platform/foundation/URLRequest.hpp"

namespace ns {

class Data;
class Error;
class HTTPURLResponse;
class URL;

struct URLSessionConfiguration {
    // Seconds a request waits for a connection, or between two bytes, before
    // it fails with NSURLErrorTimedOut (whole seconds, at least one).
    double timeoutIntervalForRequest = kDefaultURLRequestTimeoutInterval;
    // A body is kept in memory whole; a larger one fails the request with
    // NSURLErrorDataLengthExceedsMaximum.
    std::size_t largestBody = kLargestHTTPBody;
};

// The body (absent when the request failed), the response (absent likewise)
// and the error (absent when a response came, whatever its status).
using URLSessionCompletion =
    std::function<void(const Ref<Data>& body, const Ref<HTTPURLResponse>& response, const Ref<Error>& error)>;

class URLSessionDataTask;

class URLSession final : public Object {
public:
    // The process-wide session with the default configuration; it lives as
    // long as the process.
    static const Ref<URLSession>& sharedSession();
    static Ref<URLSession> sessionWithConfiguration(const URLSessionConfiguration& configuration);
    // Tasks already started finish and deliver; a task started once the
    // session is gone fails with NSURLErrorCancelled.
    ~URLSession() override;

    // A GET of url, with the configuration's time-out.
    Ref<URLSessionDataTask> dataTaskWithURL(const Ref<URL>& url, URLSessionCompletion completion);
    // The request as it is (method, header fields, body), with the shorter of
    // its time-out and the configuration's.
    Ref<URLSessionDataTask> dataTaskWithRequest(const Ref<URLRequest>& request, URLSessionCompletion completion);

    std::string_view className() const override;

    // Public for make_shared; use the factories.
    class Engine;
    explicit URLSession(std::shared_ptr<Engine> engine);

private:
    std::shared_ptr<Engine> engine_;
};

class URLSessionDataTask final : public Object {
public:
    // Starts the task; later calls do nothing. A request that cannot be
    // sent (no URL, another scheme) fails with NSURLErrorUnsupportedURL,
    // through the completion like any other failure.
    void resume();
    const Ref<URLRequest>& originalRequest() const noexcept { return request_; }

    std::string_view className() const override;

    // Public for make_shared; use the session's factories.
    URLSessionDataTask(std::shared_ptr<URLSession::Engine> engine, Ref<URLRequest> request, double timeout,
                       URLSessionCompletion completion);

private:
    std::shared_ptr<URLSession::Engine> engine_;
    Ref<URLRequest> request_;
    double timeout_;
    URLSessionCompletion completion_;
    bool resumed_ = false;
};

}  // namespace ns
