// URL sessions over a libcurl multi handle. Each session has an engine with
// two threads, started with its first task: one drives the transfers, one
// calls the completions, so that a slow completion never stalls a transfer.
// The threads keep the engine alive and end once the session is gone and
// every task it started has delivered.
#include "platform/foundation/URLSession.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/foundation/CurlTransfer.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/HTTPURLResponse.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URLError.hpp"

namespace ns {

namespace {

// How long the transfer thread sleeps when nothing happens; a new task wakes
// it at once.
constexpr int kIdlePollMilliseconds = 10000;
// As the platform's default configuration: more requests to one host wait
// for one of these connections.
constexpr long kMostConnectionsPerHost = 6;

struct PendingTransfer {
    Ref<URLRequest> request;
    double timeout;
    URLSessionCompletion completion;
};

}  // namespace

class URLSession::Engine : public std::enable_shared_from_this<Engine> {
public:
    explicit Engine(const URLSessionConfiguration& configuration)
        : configuration_(configuration), multi_(CurlTransfer::startLibcurl() ? curl_multi_init() : nullptr) {
        if (multi_) curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, kMostConnectionsPerHost);
    }
    ~Engine() {
        if (multi_) curl_multi_cleanup(multi_);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const URLSessionConfiguration& configuration() const noexcept { return configuration_; }

    void submit(PendingTransfer pending) {
        std::unique_lock lock(mutex_);
        if (invalidated_ || !multi_) {
            lock.unlock();
            cancel(std::move(pending.completion));
            return;
        }
        incoming_.push_back(std::move(pending));
        if (!threadsStarted_) startThreads();
        lock.unlock();
        curl_multi_wakeup(multi_);
    }

    void invalidate() {
        {
            std::lock_guard lock(mutex_);
            invalidated_ = true;
            if (!threadsStarted_) return;
        }
        curl_multi_wakeup(multi_);
    }

private:
    struct ActiveTransfer {
        std::unique_ptr<CurlTransfer> transfer;
        URLSessionCompletion completion;
    };

    // The session is gone: the completion still runs once, and never on the
    // caller's thread.
    static void cancel(URLSessionCompletion completion) {
        std::thread([completion = std::move(completion)] {
            completion(nullptr, nullptr,
                       Error::errorWithDescription(NSURLErrorDomain, NSURLErrorCancelled, u"cancelled"_s));
        }).detach();
    }

    void startThreads() {
        threadsStarted_ = true;
        std::thread([engine = shared_from_this()] { engine->runTransfers(); }).detach();
        std::thread([engine = shared_from_this()] { engine->runDeliveries(); }).detach();
    }

    void runTransfers() {
        for (;;) {
            std::vector<PendingTransfer> arrived;
            {
                std::lock_guard lock(mutex_);
                arrived.swap(incoming_);
                if (arrived.empty() && active_.empty() && invalidated_) {
                    transfersStopped_ = true;
                    deliveriesReady_.notify_all();
                    return;
                }
            }
            for (auto& pending : arrived) start(std::move(pending));
            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (const CURLMsg* message = curl_multi_info_read(multi_, &left))
                if (message->msg == CURLMSG_DONE) complete(message->easy_handle, message->data.result);
            curl_multi_poll(multi_, nullptr, 0, kIdlePollMilliseconds, nullptr);
        }
    }

    void start(PendingTransfer pending) {
        auto transfer = CurlTransfer::make(*pending.request, {pending.timeout, configuration_.largestBody});
        if (!transfer) {
            fail(std::move(pending.completion), NSURLErrorUnsupportedURL, transfer.reason());
            return;
        }
        CURL* handle = (*transfer)->handle();
        if (curl_multi_add_handle(multi_, handle) != CURLM_OK) {
            fail(std::move(pending.completion), NSURLErrorUnknown, "libcurl took no more transfers");
            return;
        }
        active_.emplace(handle, ActiveTransfer{std::move(*transfer), std::move(pending.completion)});
    }

    void complete(CURL* handle, CURLcode code) {
        const auto found = active_.find(handle);
        if (found == active_.end()) return;
        ActiveTransfer finished = std::move(found->second);
        active_.erase(found);
        curl_multi_remove_handle(multi_, handle);
        auto response = finished.transfer->finish(code);
        if (!response) {
            deliver([completion = std::move(finished.completion), error = CurlTransfer::errorFor(code)] {
                completion(nullptr, nullptr, error);
            });
            return;
        }
        auto answer = HTTPURLResponse::responseWithURL(finished.transfer->responseURL(), response->statusCode);
        deliver([completion = std::move(finished.completion), body = std::move(response->body),
                 answer = std::move(answer)] { completion(body, answer, nullptr); });
    }

    void fail(URLSessionCompletion completion, long code, const std::string& reason) {
        deliver([completion = std::move(completion),
                 error = Error::errorWithDescription(NSURLErrorDomain, code, String::withUTF8Lossy(reason))] {
            completion(nullptr, nullptr, error);
        });
    }

    void deliver(std::function<void()> call) {
        {
            std::lock_guard lock(mutex_);
            deliveries_.push_back(std::move(call));
        }
        deliveriesReady_.notify_one();
    }

    void runDeliveries() {
        std::unique_lock lock(mutex_);
        for (;;) {
            deliveriesReady_.wait(lock, [this] { return !deliveries_.empty() || transfersStopped_; });
            if (deliveries_.empty()) return;
            auto call = std::move(deliveries_.front());
            deliveries_.pop_front();
            lock.unlock();
            call();
            call = nullptr;  // what the completion holds goes before the next one runs
            lock.lock();
        }
    }

    const URLSessionConfiguration configuration_;
    CURLM* const multi_;

    std::mutex mutex_;
    std::condition_variable deliveriesReady_;
    std::vector<PendingTransfer> incoming_;
    std::deque<std::function<void()>> deliveries_;
    bool invalidated_ = false;
    bool threadsStarted_ = false;
    bool transfersStopped_ = false;

    // The transfer thread's own.
    std::unordered_map<CURL*, ActiveTransfer> active_;
};

URLSession::URLSession(std::shared_ptr<Engine> engine) : engine_(std::move(engine)) {}

URLSession::~URLSession() { engine_->invalidate(); }

const Ref<URLSession>& URLSession::sharedSession() {
    // Never destroyed: its threads may still run while the process exits.
    static const auto* session = new Ref<URLSession>(sessionWithConfiguration({}));
    return *session;
}

Ref<URLSession> URLSession::sessionWithConfiguration(const URLSessionConfiguration& configuration) {
    return std::make_shared<URLSession>(std::make_shared<Engine>(configuration));
}

Ref<URLSessionDataTask> URLSession::dataTaskWithURL(const Ref<URL>& url, URLSessionCompletion completion) {
    return std::make_shared<URLSessionDataTask>(engine_, URLRequest::requestWithURL(url),
                                                engine_->configuration().timeoutIntervalForRequest,
                                                std::move(completion));
}

Ref<URLSessionDataTask> URLSession::dataTaskWithRequest(const Ref<URLRequest>& request,
                                                        URLSessionCompletion completion) {
    const auto copy = request ? cast<URLRequest>(request->copy()) : URLRequest::requestWithURL(nullptr);
    const double timeout = std::min(copy->timeoutInterval(), engine_->configuration().timeoutIntervalForRequest);
    return std::make_shared<URLSessionDataTask>(engine_, copy, timeout, std::move(completion));
}

std::string_view URLSession::className() const { return "NSURLSession"; }

URLSessionDataTask::URLSessionDataTask(std::shared_ptr<URLSession::Engine> engine, Ref<URLRequest> request,
                                       double timeout, URLSessionCompletion completion)
    : engine_(std::move(engine)), request_(std::move(request)), timeout_(timeout), completion_(std::move(completion)) {}

void URLSessionDataTask::resume() {
    if (std::exchange(resumed_, true)) return;
    engine_->submit({request_, timeout_, std::move(completion_)});
}

std::string_view URLSessionDataTask::className() const { return "NSURLSessionDataTask"; }

}  // namespace ns
