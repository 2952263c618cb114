#pragma once
// An unbuffered channel: a send completes only when a receiver has taken the
// value, and senders that wait at the same time are served in the order in
// which they began to wait.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace qvaro {

template <typename T>
class Channel {
public:
    Channel() = default;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Hands the value over and returns once a receiver has taken it.
    void send(T value) {
        std::unique_lock lock(mutex_);
        Sender sender(&value);
        senders_.push_back(&sender);
        receiverWakeup_.notify_one();
        sender.wakeup.wait(lock, [&] { return sender.taken; });
    }

    // Waits for the longest-waiting sender and takes its value.
    T receive() {
        std::unique_lock lock(mutex_);
        receiverWakeup_.wait(lock, [&] { return !senders_.empty(); });
        Sender* sender = senders_.front();
        senders_.pop_front();
        T value = std::move(*sender->value);
        sender->taken = true;
        // Notified under the lock: the sender cannot return (and destroy its
        // record) before this receiver has let go of the lock.
        sender->wakeup.notify_one();
        return value;
    }

    // Senders waiting for a receiver right now.
    std::size_t waitingSenders() {
        std::lock_guard lock(mutex_);
        return senders_.size();
    }

private:
    // One waiting send; it lives on the sender's stack until the hand-over is done.
    struct Sender {
        explicit Sender(T* v) : value(v) {}
        T* value;
        bool taken = false;
        std::condition_variable wakeup;
    };

    std::mutex mutex_;
    std::condition_variable receiverWakeup_;
    std::deque<Sender*> senders_;  // in the order in which the sends began to wait
};

}  // namespace qvaro
