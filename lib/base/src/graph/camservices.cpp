#include "graph/camservices.hpp"

namespace zorv::cam {

namespace {
Services &current()
{
    static Services s = defaultServices();
    return s;
}
} // namespace

Services defaultServices()
{
    Services s;
    s.createWorkStep = [](const WorkStep &input, WorkStepType, const std::optional<CreateWorkStepOptions> &) {
        WorkStepReply reply;
        reply.workStep = input;
        reply.workStep.type = WorkStepType::undefined;
        return reply;
    };
    s.mergeReplyStateIndicators = [](const ReplyStateIndicatorMap &first, const ReplyStateIndicatorMap &second) {
        ReplyStateIndicatorMap merged = first;
        for (std::size_t i = 0; i < merged.entries.size(); ++i) {
            const auto &b = second.entries[i];
            if (!b) {
                continue;
            }
            auto &a = merged.entries[i];
            if (!a) {
                a = b;
            } else {
                a->indicators.insert(a->indicators.end(), b->indicators.begin(), b->indicators.end());
            }
        }
        return merged;
    };
    s.isEmpty = [](const TwoDimRepresentation &) { return true; };
    s.isEquivalent = [](const TwoDimRepresentation &a, const TwoDimRepresentation &b) {
        return a.bendLineCount == b.bendLineCount && a.bendZoneCount == b.bendZoneCount;
    };
    s.sheetThickness = [](const WorkStep &) { return std::optional<double>(); };
    s.twoDimRepTransformation = [](const WorkStep &) { return std::optional<vngeo::CoordinateSystem<double, 3>>(); };
    return s;
}

const Services &services()
{
    return current();
}

Services setServices(Services replacement)
{
    Services previous = current();
    Services &s = current();
    if (replacement.createWorkStep) {
        s.createWorkStep = std::move(replacement.createWorkStep);
    }
    if (replacement.mergeReplyStateIndicators) {
        s.mergeReplyStateIndicators = std::move(replacement.mergeReplyStateIndicators);
    }
    if (replacement.isEmpty) {
        s.isEmpty = std::move(replacement.isEmpty);
    }
    if (replacement.isEquivalent) {
        s.isEquivalent = std::move(replacement.isEquivalent);
    }
    if (replacement.sheetThickness) {
        s.sheetThickness = std::move(replacement.sheetThickness);
    }
    if (replacement.twoDimRepTransformation) {
        s.twoDimRepTransformation = std::move(replacement.twoDimRepTransformation);
    }
    return previous;
}

} // namespace zorv::cam
