/*
 * Copies one plan into a separate StoryPlan for each order and computes each story on its own,
 * into a record of its own.
 */
#include "core/story/comparison_runs.h"

#include <string>

#include "core/story/story.h"

namespace qvaro {

std::vector<ComparedRun> compareOrders(const std::vector<MessagesQueue>& messages,
                                       const ComparePlan& plan, const RunInfo& info) {
    std::vector<ComparedRun> runs;
    runs.reserve(plan.orders.size());
    for (const OrderName order : plan.orders) {
        // Fields not set here keep StoryPlan's defaults: loss stays 0, so a copy is lost only
        // where plan.copies marks it Lost.
        StoryPlan story;
        story.seed = plan.seed;
        story.users = plan.users;
        story.copies = plan.copies;
        story.order = order;
        story.recover = plan.recover && order == OrderName::Sequencer;
        story.resendAfter = plan.resendAfter;
        story.faults = plan.faults;
        if (order == OrderName::Sequencer) story.standby = plan.standby;
        ComparedRun run{std::string(orderNameText(order)), RunRecord{info, {}}};
        // The copied info is shared by the whole comparison, so it's overwritten with what this
        // run used: recover reads false under Agreed even when the plan asks for it.
        run.record.info.order = order;
        run.record.info.recover = story.recover;
        run.record.info.standby = story.standby;
        run.record.info.faults = plan.faults;
        run.record.events = computeRunTimeStory(messages, story);
        runs.push_back(std::move(run));
    }
    return runs;
}

}  // namespace qvaro
