#pragma once
// A run told as one story in run time. Every timed step (a message sent, a
// message reaching the sequencer, a copy, announcement, request, proposal or
// final priority arriving, a resend timeout running out) waits in one queue
// ordered by instant, and each task's part in a step is a plain function of its
// state, asked of the run's order of delivery. A reply is sent its pause after
// its user displays the message it answers. At one instant, crash and restart
// lines go first, then the messages due (scenario lines and replies, by line),
// then what arrives. The story ends with its last step: the step in which the
// last message is displayed, or a later crash or restart line; when nothing
// more can happen before that but repeats (the sequencer telling its last
// number again, users asking a down sequencer again for what they asked it),
// the users still waiting say so at the instant of the last step, and each reply
// that was never sent says why. Nothing here waits or draws: the live run paces the steps and shows
// their lines, a computation takes them as fast as it can, and both tell the
// same story.

#include <cstdint>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/scenario/messages.h"
#include "core/story/effects.h"
#include "core/story/network.h"
#include "core/story/orders/order.h"

namespace qvaro {

class Story {
public:
    Story(const std::vector<MessagesQueue>& messages, StoryPlan plan);

    bool over() const { return over_; }
    // The run-time instant of the next step (while not over).
    std::int64_t nextInstant() const;
    // Takes the next step; `wallSeconds` is the wall-clock second its lines
    // carry when the plan does not have them carry run time. Returns the lines
    // it logged, in order.
    std::vector<BoardLine> step(std::int64_t wallSeconds);
    // The same, appending the lines to `lines`.
    void step(std::int64_t wallSeconds, std::vector<BoardLine>& lines);
    // The instant of the last step taken: the end of the run once it is over.
    std::int64_t lastInstant() const { return lastAt_; }

private:
    enum class Kind : std::uint8_t {
        Fault,  // a crash or restart line: taken from the scenario, never queued
        Send,
        Uplink,
        Request,
        Copy,
        Announcement,
        Timer,
        Proposal,
        Final,
        Quiet,
        Feed,      // what the standby hears from the sequencer
        Takeover,  // a message of a standby's takeover
        Watch      // the standby's timers: after what arrives at their instant
    };
    // A step as the queue orders it; what travels waits in parcels_, so that
    // keeping the queue in order moves only these few numbers.
    struct Step {
        std::int64_t at = 0;
        Kind kind = Kind::Copy;  // at one instant, steps go in this order
        // The sequencer's number for its copies, announcements, requests, timers
        // and quiet spells; the message's line for sends, uplinks, proposals and
        // finals, and for copies under the orders without a sequencer.
        std::uint64_t key = 0;
        int user = 0;
        int attempt = 0;
        std::uint64_t order = 0;  // the order of queueing breaks the last ties
        std::size_t parcel = 0;   // into parcels_, for every kind but Send
        // A timer's or a reply's: how many times its process had crashed when it
        // started. A crash loses it.
        std::uint32_t epoch = 0;
        bool operator>(const Step& other) const;
    };

    void push(Step step);
    // Whether the step is what the standby hears or its timer.
    static bool watches(const Step& step);
    void push(Step step, Outgoing parcel);
    // Whether the message at `index` (line - 1) is a reply, sent after a display.
    bool isReply(std::size_t index) const;
    // Whether the next scenario send goes before the queue's first step.
    bool sendIsNext() const;
    // The step of timed_'s entry `index`: a message's line - 1, or past the
    // messages, a fault.
    Step sendStep(std::size_t index) const;
    // Whether nothing but repeats of what every task knows could happen next.
    bool endsNow() const;
    // Ends the story: the users still waiting say what for, and the replies
    // that were never sent say why.
    void finish(std::string_view stamp, std::vector<BoardLine>& lines);
    // The replies never sent, each saying why.
    void tellUnsent(std::vector<BoardLine>& lines) const;
    // Whether every message sent is displayed everywhere and no more will be sent.
    bool complete() const;
    void take(const Step& step, std::string_view stamp, std::vector<BoardLine>& lines);
    // The user's request can only be asked again in vain: its waits for that
    // number only repeat.
    void askedInVain(const Outgoing& request);
    // The random part drawn for a copy or uplink, on the event that receives it.
    static void markDrawn(const Outgoing& parcel, Effects& effects);
    // A crash or restart line.
    void takeFault(const ProcessFault& fault, std::string_view stamp,
                   std::vector<BoardLine>& lines);
    // The line `line` will never be sent, nor the replies to it: the order learns so.
    void neverSent(std::uint64_t line, const OrderInput& input, std::vector<BoardLine>& lines);
    // Where a parcel is taken in: a user, SequencerProcess, or -1 for Main.
    int destination(const Outgoing& parcel) const;
    bool isDown(int process) const { return order_->isDown(process); }
    std::uint32_t epochOf(int process) const {
        return process >= 0 && static_cast<std::size_t>(process) < epochs_.size()
                   ? epochs_[static_cast<std::size_t>(process)]
                   : 0;
    }
    // The line of what reached a down process.
    BoardLine lostAtDown(int process, const Outgoing& parcel, std::string_view stamp,
                         std::int64_t at) const;
    // Queues what a task sent at `at`, and keeps its lines; queues the replies
    // its displays call for.
    void follow(Effects effects, std::int64_t at, std::vector<BoardLine>& lines);

    const std::vector<MessagesQueue>& messages_;
    StoryPlan plan_;
    std::unique_ptr<Order> order_;
    std::vector<std::int64_t> sendsAt_;   // the scenario's send instants, by line - 1
    std::vector<std::int64_t> faultsAt_;  // the instants of the crash and restart lines
    // What happens at its place in the scenario, in order: the lines (- 1) sent
    // then, and past messages_.size(), the faults.
    std::vector<std::size_t> timed_;
    std::size_t nextSend_ = 0;  // into timed_
    // The replies by what they answer: (line answered, user) to the reply's line.
    std::multimap<std::pair<std::uint64_t, int>, std::uint64_t> replies_;
    std::priority_queue<Step, std::vector<Step>, std::greater<>> queue_;
    std::vector<Outgoing> parcels_;         // what the queued steps carry
    std::vector<std::size_t> freeParcels_;  // places in parcels_ free again
    std::uint64_t queued_ = 0;
    std::size_t quietQueued_ = 0;          // Quiet steps in the queue
    std::size_t announcementsQueued_ = 0;  // Announcement steps in the queue
    // Feed steps and the standby's silence timers in the queue: while the
    // sequencer is up, they only repeat what the standby knows.
    std::size_t watchQueued_ = 0;
    bool crashed_ = false;           // a process has crashed
    std::size_t repliesQueued_ = 0;  // Send steps in the queue
    // Timer and Request steps in the queue, by (user, number waited for); the
    // waits whose request was lost at the down sequencer; the steps queued for those.
    std::map<std::pair<int, std::uint64_t>, std::size_t> waitsQueued_;
    std::set<std::pair<int, std::uint64_t>> askedInVain_;
    std::size_t vainQueued_ = 0;
    std::vector<bool> sent_;     // by line - 1
    std::vector<bool> dropped_;  // by line - 1: due while its user was down
    // By process (SequencerProcess, then the users): how many times it crashed.
    // Who is down the order keeps.
    std::vector<std::uint32_t> epochs_;
    std::uint64_t sentCount_ = 0;
    std::uint64_t displays_ = 0;
    // With a standby: the (task, line) pairs displayed, each counted once in displays_.
    std::set<std::pair<TaskIndex, std::uint64_t>> shownOnce_;
    bool begun_ = false;
    std::int64_t lastAt_ = 0;
    bool over_ = false;
    // The stamp of the last step taken and what it was made of, for the steps
    // that share its instant (or second).
    std::string stamp_;
    std::int64_t stampOf_ = 0;
    bool stamped_ = false;
};

// The whole story without waiting or drawing: the events of every line, each
// line stamped as the plan says, in wall-clock seconds startSeconds plus its
// instant in whole seconds.
std::vector<RunEvent> computeStory(const std::vector<MessagesQueue>& messages,
                                   const StoryPlan& plan, std::int64_t startSeconds = 0);

// The decimals of the run time that the story's lines carry: the fewest that
// write every instant of the whole story exactly (told once without them).
int storyDecimals(const std::vector<MessagesQueue>& messages, const StoryPlan& plan);

// The whole story with its lines in run time: computeStory with storyDecimals.
std::vector<RunEvent> computeRunTimeStory(const std::vector<MessagesQueue>& messages,
                                          StoryPlan plan);

}  // namespace qvaro
