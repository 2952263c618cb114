#include "core/record/event_links.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>

namespace qvaro {

namespace {

enum class Channel : std::uint8_t { HandOver, Copy, Request, Announcement, Proposal, Final, None };

struct LinkKey {
    Channel channel = Channel::None;
    int user = 0;
    std::uint64_t seq = 0;
    int attempt = 0;
    bool operator<(const LinkKey& other) const {
        return std::tie(channel, user, seq, attempt) <
               std::tie(other.channel, other.user, other.seq, other.attempt);
    }
};

// The channel a send puts its message on.
Channel sendChannel(EventKind kind) {
    switch (kind) {
        case EventKind::HandOver:
            return Channel::HandOver;
        case EventKind::CopySent:
        case EventKind::CopyResent:
            return Channel::Copy;
        case EventKind::ResendRequested:
            return Channel::Request;
        case EventKind::LastSeqSent:
            return Channel::Announcement;
        case EventKind::ProposalSent:
            return Channel::Proposal;
        case EventKind::FinalSent:
            return Channel::Final;
        default:
            return Channel::None;
    }
}

// The channel an event takes its message from (a lost copy included).
Channel takeChannel(EventKind kind) {
    switch (kind) {
        case EventKind::Sequenced:
            return Channel::HandOver;
        case EventKind::Displayed:
        case EventKind::HeldBack:
        case EventKind::DuplicateIgnored:
        case EventKind::CopyLost:
            return Channel::Copy;
        case EventKind::ResendRequestReceived:
            return Channel::Request;
        case EventKind::LastSeqReceived:
            return Channel::Announcement;
        case EventKind::ProposalReceived:
            return Channel::Proposal;
        case EventKind::FinalReceived:
            return Channel::Final;
        default:
            return Channel::None;
    }
}

// The user at a link's user end: a copy, announcement or final goes to a
// user, a request or proposal comes from one. The event names that user in
// its task when the user logged it, and in its `user` field otherwise (a
// message's sender may be a user too, so the task alone does not tell).
int userEnd(Channel channel, bool send, const RunEvent& event) {
    const bool towardsUser =
        channel == Channel::Copy || channel == Channel::Announcement || channel == Channel::Final;
    const bool loggedByThatUser = towardsUser != send;
    return loggedByThatUser ? eventUser(event) : event.user;
}

LinkKey keyOf(Channel channel, bool send, const RunEvent& event) {
    switch (channel) {
        case Channel::HandOver:
            // A message is known by its line where the run tells it: a user's
            // message gets its number only when it reaches the sequencer.
            return {channel, 0, event.line != 0 ? event.line : event.seq, 0};
        case Channel::Copy:
        case Channel::Request:
        case Channel::Proposal:
        case Channel::Final:
            return {channel, userEnd(channel, send, event), event.seq, event.attempt};
        case Channel::Announcement:
            return {channel, userEnd(channel, send, event), 0, 0};
        case Channel::None:
            break;
    }
    return {};
}

}  // namespace

bool isSendEvent(EventKind kind) { return sendChannel(kind) != Channel::None; }

bool isReceiveEvent(EventKind kind) {
    return takeChannel(kind) != Channel::None && kind != EventKind::CopyLost;
}

int eventUser(const RunEvent& event) {
    const int fromTask = userOfTask(event.task);
    return fromTask != 0 ? fromTask : event.user;
}

std::vector<std::ptrdiff_t> matchingSends(const RunRecord& record) {
    const auto& events = record.events;
    std::map<LinkKey, std::vector<std::ptrdiff_t>> sends;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Channel channel = sendChannel(events[i].kind);
        if (channel != Channel::None) {
            sends[keyOf(channel, true, events[i])].push_back(static_cast<std::ptrdiff_t>(i));
        }
    }

    // Receives and losses of a key are counted separately: a lost copy and a
    // received copy never share a sending, but each kind takes sends in order.
    std::map<std::pair<LinkKey, bool>, std::size_t> taken;
    std::vector<std::ptrdiff_t> match(events.size(), NoEvent);
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Channel channel = takeChannel(events[i].kind);
        if (channel == Channel::None) continue;
        const LinkKey key = keyOf(channel, false, events[i]);
        const auto found = sends.find(key);
        if (found == sends.end()) continue;
        std::size_t& n = taken[{key, events[i].kind == EventKind::CopyLost}];
        // More receives than sends (a malformed record): the last send stands for the rest.
        match[i] = found->second[std::min(n, found->second.size() - 1)];
        ++n;
    }
    return match;
}

std::vector<std::ptrdiff_t> holdBackReleases(const RunRecord& record) {
    const auto& events = record.events;
    std::vector<std::ptrdiff_t> release(events.size(), NoEvent);
    // Held-back copies still waiting, by task and seq.
    std::map<std::pair<TaskIndex, std::uint64_t>, std::vector<std::ptrdiff_t>> waiting;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const RunEvent& event = events[i];
        if (event.kind == EventKind::HeldBack) {
            waiting[{event.task, event.seq}].push_back(static_cast<std::ptrdiff_t>(i));
        } else if (event.kind == EventKind::DisplayedFromBuffer) {
            const auto found = waiting.find({event.task, event.seq});
            if (found == waiting.end() || found->second.empty()) continue;
            release[static_cast<std::size_t>(found->second.front())] =
                static_cast<std::ptrdiff_t>(i);
            found->second.erase(found->second.begin());
        }
    }
    return release;
}

}  // namespace qvaro
