/*
 * Turns a B-rep or a sample file into the first sheet part detected in it, and supplies two
 * parallel loops that run the same bodies in unusual orders. A null part means that there was no
 * B-rep or no sheet, so callers check it before use.
 */
#include "sampleparts.hpp"

#include "vncad/partdetection.hpp"

#include "d3support.hpp"

#include <thread>
#include <utility>

namespace sampletest {

std::shared_ptr<const vncad::Part> detectedPart(const std::shared_ptr<const vngeo::d3::Brep> &brep)
{
    if (!brep) {
        return nullptr;
    }
    vncad::PartList parts = vncad::detectSheetParts(*brep, false);
    if (parts.empty()) {
        return nullptr;
    }
    return std::make_shared<const vncad::Part>(std::move(parts.front()));
}

std::shared_ptr<const vncad::Part> samplePart(const char *file)
{
    return detectedPart(d3test::onlyBrep(d3test::readFile(d3test::stepSample(file))));
}

const std::vector<vnstd::ParallelLoop> &lentLoops()
{
    static const std::vector<vnstd::ParallelLoop> loops{
        [](std::size_t count, const std::function<void(std::size_t)> &body) {
            // The test comes before the decrement: a count of 3 runs 2, 1, 0, and a count of 0
            // runs nothing.
            for (std::size_t i = count; i-- > 0;) {
                body(i);
            }
        },
        [](std::size_t count, const std::function<void(std::size_t)> &body) {
            std::vector<std::thread> running;
            for (std::size_t i = 0; i < count; ++i) {
                // The index is copied because the loop goes on changing it; the body can be
                // referenced since every thread is joined before returning.
                running.emplace_back([&body, i] { body(i); });
            }
            for (auto &t : running) {
                t.join();
            }
        },
    };
    return loops;
}

} // namespace sampletest
