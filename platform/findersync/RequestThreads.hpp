// The threads the extension serves badge requests on. Requests are taken in
// the order they came; a thread takes the next one as soon as it is done
// with one, so quick requests are served one after the other by the
// threads already awake, without waking a thread for each. One more thread
// joins (an idle one, or a new one up to kMaximumThreads), and another
// after each further kStallInterval, while requests wait and either every
// thread has been on its request for kStallInterval (a request may wait for
// a child process for as long as it runs) or the oldest waiting request has
// waited that long (more come than the threads serve). Threads stay for the
// next requests.
//
// The owner calls startThreadIfStalled at least every kStallInterval while
// hasWaiting() (the extension's reading thread does, between reads).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fi {

class RequestThreads {
public:
    using Work = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t kMaximumThreads = 64;
    static constexpr auto kStallInterval = std::chrono::milliseconds(1);

    RequestThreads() = default;
    // Runs what is waiting, then ends the threads.
    ~RequestThreads();
    RequestThreads(const RequestThreads&) = delete;
    RequestThreads& operator=(const RequestThreads&) = delete;

    void submit(std::vector<Work> batch);
    bool hasWaiting();
    void startThreadIfStalled();
    // Drops the work that has not started; answers how much it was.
    std::size_t discardWaiting();

private:
    struct Busy {
        bool busy = false;
        Clock::time_point since;  // when it took its work
    };

    void serve(std::size_t index);
    // One more thread joins: an idle one, else a new one. Called locked.
    void addThread();
    // Whether a thread is about to take work, or took its work recently.
    // Called locked.
    bool isMakingProgress(Clock::time_point now) const;

    std::mutex mutex_;
    std::condition_variable available_;
    struct Waiting {
        Work work;
        Clock::time_point since;  // when it came
    };
    std::deque<Waiting> waiting_;
    std::vector<std::thread> threads_;
    std::vector<Busy> busy_;  // one for each thread
    std::size_t idle_ = 0;
    std::size_t wakeups_ = 0;   // idle threads told to wake that have not yet
    std::size_t starting_ = 0;  // threads made that have not yet begun
    bool ending_ = false;
};

}  // namespace fi
