#pragma once

// The joining sequence of an assembly: its merge with the sequence the user edited, so
// that the edits survive a recomputation of the placed parts.

#include "zorvbase/graph/workstepspecific.hpp"

#include <vector>

namespace zorv::cam {

// The camera orientation and the comment of `from` copied into `to`; the entries stay.
void copyJoiningStepAnnotations(const joining::JoiningStep &from, joining::JoiningStep &to);

// The fresh sequence with the edits of the stored one: every stored step whose parts
// (compared by isomorphism, as a multiset) are still those of a fresh step keeps its
// place, comment and camera orientation and takes the fresh step's entries; of several
// such fresh steps it takes the last one that no earlier stored step took. When the counts
// are equal and exactly one stored step found none, it takes the first free fresh step.
// Fresh steps that no stored step took come first, stored steps left without one are
// dropped.
[[nodiscard]] std::vector<joining::JoiningStep> mergeJoining(const std::vector<joining::JoiningStep> &stored,
                                                    const std::vector<joining::JoiningStep> &fresh);

} // namespace zorv::cam
