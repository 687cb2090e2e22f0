// A body of a STEP model: made by the translator module, used by the kit (both link this).

#include "solidinternal.hpp"

namespace brepkit {

StepBody::StepBody() = default;
StepBody::~StepBody() = default;
StepBody::StepBody(const StepBody &) = default;
StepBody::StepBody(StepBody &&) noexcept = default;
StepBody &StepBody::operator=(const StepBody &) = default;
StepBody &StepBody::operator=(StepBody &&) noexcept = default;

bool StepBody::hasFaces() const
{
    return impl && impl->faceCount > 0;
}

std::uint32_t StepBody::faceCount() const
{
    return impl ? impl->faceCount : 0;
}

} // namespace brepkit
