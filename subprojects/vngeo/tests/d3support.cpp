/*
 * Builds, reads and looks up the solids that the 3-D tests work on. The helpers that yield a solid
 * or a tree report failure as a null pointer, not as a test failure, so a caller has to check the
 * pointer before using it. STEP text goes through finishedAssembly to onlyBrep, and readBack sends
 * a solid out through the writer and back along that same path.
 */
#include "d3support.hpp"

#include "testsupport.hpp"

#include <fstream>
#include <sstream>

namespace d3test {

using namespace vngeo::d3;

std::shared_ptr<const Brep> brepOf(const brepkit::Result<brepkit::Solid> &solid)
{
    if (!solid) {
        return nullptr;
    }
    return Brep::fromTopology(std::make_shared<BrepSharedData>(std::make_unique<vngeo::d3::detail::BrepTopology>(solid.value())));
}

std::shared_ptr<Assembly> finishedAssembly(const std::string &stepText)
{
    auto result = assemblyFromStep(stepText);
    if (!result.ok) {
        return nullptr;
    }
    // This has to run before the tree is handed out, because onlyBrep counts the solids of the
    // tree as it stands afterwards.
    result.assembly->removeEmptySubAssemblies(nullptr);
    return result.assembly;
}

std::shared_ptr<const Brep> onlyBrep(const std::string &stepText)
{
    const auto tree = finishedAssembly(stepText);
    if (!tree) {
        return nullptr;
    }
    const auto breps = collectBreps(*tree);
    // A text with two solids gives null just as one with none does; the first is not picked
    // silently.
    return breps.size() == 1 ? breps.front() : nullptr;
}

std::shared_ptr<const Brep> readBack(const std::shared_ptr<const Brep> &brep, std::ostream &messages)
{
    auto root = Assembly::create();
    // The node refers to its parent only weakly, so `root` must stay alive until writeStep
    // returns. The solid is set first because the move below empties `node`.
    auto node = Assembly::create(std::weak_ptr<Assembly>(root));
    node->setBrep(brep);
    root->addSubAssembly(std::move(node));
    const auto text = writeStep({}, root, messages);
    return text ? onlyBrep(*text) : nullptr;
}

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::filesystem::path stepSample(const std::string &file)
{
    return zorvtest::samplePath("step/" + file);
}

std::vector<std::filesystem::path> occtSampleModels()
{
    std::vector<std::filesystem::path> result;
    for (const char *name : {"/usr/share/opencascade/data/step/screw.step", "/usr/share/opencascade/data/step/linkrods.step"}) {
        if (std::filesystem::exists(name)) {
            result.emplace_back(name);
        }
    }
    return result;
}

vngeo::CoordinateSystem<double, 3> at(double x, double y, double z)
{
    vngeo::CoordinateSystem<double, 3> cs;
    cs.origin = vngeo::Vector<double, 3>(x, y, z);
    return cs;
}

vngeo::d3::FaceDescriptor faceAt(const vngeo::d3::Brep &brep, const vngeo::Point<double, 3> &p)
{
    using vngeo::d3::FaceDescriptor;
    // Face 0 is the candidate to beat, so the solid needs at least one face: with none the loop is
    // skipped and descriptor 0 comes back all the same.
    unsigned best = 0;
    for (unsigned f = 1; f < brep.faceCount(); ++f) {
        if (squaredDistance(brep.facePoint(FaceDescriptor(f), 0.5, 0.5), p) <
            squaredDistance(brep.facePoint(FaceDescriptor(best), 0.5, 0.5), p)) {
            best = f;
        }
    }
    return FaceDescriptor(best);
}

} // namespace d3test
