/*
 * Reconciles a stored joining sequence with a freshly derived one: the entries come from the fresh
 * steps, the camera orientation and comment from the stored steps matched to them by isomorphic
 * parts. Fresh steps without a match come first, in their own order, then the matched ones in
 * stored order. Stored steps that find no match are dropped.
 */
#include "cam/joiningsequence.hpp"

#include "vngeo3d/d3/assembly.hpp"

#include <algorithm>
#include <cstddef>

namespace zorv::cam {

namespace {

constexpr std::ptrdiff_t noMatch = -1;

bool sameParts(const joining::JoiningStep &stored, const joining::JoiningStep &fresh)
{
    const auto isomorphic = [](const joining::JoiningStepEntry &a, const joining::JoiningStepEntry &b) {
        // The comparison below dereferences both assemblies. Two entries without one count as
        // equal, a mixed pair does not.
        if (!a.assembly || !b.assembly) {
            return !a.assembly && !b.assembly;
        }
        return vngeo::d3::isIsomorphic(*a.assembly, *b.assembly);
    };
    return std::is_permutation(stored.entries.begin(), stored.entries.end(), fresh.entries.begin(),
                               fresh.entries.end(), isomorphic);
}

} // namespace

void copyJoiningStepAnnotations(const joining::JoiningStep &from, joining::JoiningStep &to)
{
    if (&from == &to) {
        return;
    }
    to.cameraOrientation = from.cameraOrientation;
    to.comment = from.comment;
}

std::vector<joining::JoiningStep> mergeJoining(const std::vector<joining::JoiningStep> &stored,
                                               const std::vector<joining::JoiningStep> &fresh)
{
    const auto n = static_cast<std::ptrdiff_t>(stored.size());
    const auto m = static_cast<std::ptrdiff_t>(fresh.size());
    std::vector<std::ptrdiff_t> match(stored.size(), noMatch);
    const auto taken = [&](std::ptrdiff_t j) { return std::find(match.begin(), match.end(), j) != match.end(); };

    // A fresh step serves at most one stored step, and moving on to a later match frees the
    // earlier one. With two equal steps on both sides, stored 0 ends with fresh 1, and stored 1
    // then gets fresh 0.
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        for (std::ptrdiff_t j = 0; j < m; ++j) {
            if (taken(j) || stored[i].entries.size() != fresh[j].entries.size()) {
                continue;
            }
            if (sameParts(stored[i], fresh[j])) {
                match[i] = j; // a later qualifying fresh step replaces this one
            }
        }
    }
    if (n == m && std::count(match.begin(), match.end(), noMatch) == 1) {
        // One step whose parts changed, nothing added or removed: it keeps its place.
        std::ptrdiff_t j = 0;
        // With n equal to m and n - 1 different fresh steps taken, exactly one is free, so the
        // loop stops before m.
        while (taken(j)) {
            ++j;
        }
        *std::find(match.begin(), match.end(), noMatch) = j;
    }

    std::vector<joining::JoiningStep> result;
    result.reserve(fresh.size());
    for (std::ptrdiff_t j = 0; j < m; ++j) {
        if (!taken(j)) {
            result.push_back(fresh[j]);
        }
    }
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        if (match[i] != noMatch) {
            joining::JoiningStep step;
            step.entries = fresh[match[i]].entries;
            copyJoiningStepAnnotations(stored[i], step);
            result.push_back(std::move(step));
        }
    }
    return result;
}

} // namespace zorv::cam
