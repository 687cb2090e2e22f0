#include "cam/nestingupdate.hpp"

namespace zorv::cam {

WorkStepReply createTwoDimRepresentation(const WorkStep &step, const WorkStepUpdateInput<WorkStepType::sheet> &)
{
    WorkStepReply reply;
    reply.status = 1;
    reply.workStep = step;
    return reply;
}

} // namespace zorv::cam
