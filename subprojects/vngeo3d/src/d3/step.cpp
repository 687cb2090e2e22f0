/*
 * Converts between STEP text and the assembly tree. On import brepkit parses the text,
 * assemblyFromStepEntity turns placed definitions into nodes whose solids are still unfinished
 * PreBreps, and flattenStepAssembly then removes the nodes that carry nothing. On export
 * isomorphic nodes are grouped, and a group becomes one definition that parents refer to by index
 * and placement. Failures are reported through the message stream and an empty result or a status,
 * not by exceptions of this code's own.
 */
#include "vngeo3d/d3/step.hpp"

#include "d3/kitvalues.hpp"
#include "vngeo3d/d3/prebrep.hpp"

#include "brepkit/solid.hpp"

#include <algorithm>
#include <map>
#include <ostream>
#include <sstream>
#include <unordered_map>

namespace vngeo::d3 {

namespace {

// Keeps a tolerance within 1e-8 to 1e-4: 0.01 becomes 1e-4, and 0 becomes 1e-8.
double limited(double tolerance)
{
    return std::max(std::min(tolerance, 1e-4), 1e-8);
}

CoordinateSystem<double, 3> coordinateSystemOf(const brepkit::Placement &p)
{
    const Vector<double, 3> x(p.xAxis.x, p.xAxis.y, p.xAxis.z);
    const Vector<double, 3> y(p.yAxis.x, p.yAxis.y, p.yAxis.z);
    // The third axis is x cross y: (1,0,0) and (0,1,0) give (0,0,1). It has unit length only if
    // the two given axes are perpendicular unit vectors.
    const Vector<double, 3> z(x.y() * y.z() - x.z() * y.y(), x.z() * y.x() - x.x() * y.z(), x.x() * y.y() - x.y() * y.x());
    CoordinateSystem<double, 3> cs;
    cs.origin = Vector<double, 3>(p.origin.x, p.origin.y, p.origin.z);
    cs.unitaryMatrix.entries = {x.x(), x.y(), x.z(), y.x(), y.y(), y.z(), z.x(), z.y(), z.z()};
    return cs;
}

bool isIdentity(const CoordinateSystem<double, 3> &cs)
{
    return cs == CoordinateSystem<double, 3>{};
}

using Cache = std::map<std::uint32_t, std::vector<std::shared_ptr<PreBrep>>>;

// Builds the node of one placed definition and, by recursion, those below it. The cache is keyed
// by definition index, so a part placed four times gets four nodes that share the same PreBreps.
// The parent link is weak; the local node pointer keeps the parent alive while its children are
// built.
std::shared_ptr<Assembly> assemblyFromStepEntity(const brepkit::StepModel &model, const brepkit::StepInstance &instance,
                                                 Cache &cache, std::weak_ptr<Assembly> parent, double tolerance)
{
    auto node = parent.expired() ? Assembly::create() : Assembly::create(std::move(parent));
    node->setCoordinateSystem(coordinateSystemOf(instance.placement));
    const brepkit::StepDefinition &def = model.definitions[instance.definition];
    if (def.hasName) {
        node->setName(def.name);
    }
    auto found = cache.find(instance.definition);
    if (found == cache.end()) {
        found = cache.emplace(instance.definition, std::vector<std::shared_ptr<PreBrep>>{}).first;
        for (const brepkit::StepBody &body : def.bodies) {
            auto source = std::make_unique<PreBrep::Source>();
            source->body = body;
            // A definition's own tolerance wins over the file's; 0 means it states none.
            source->tolerance = limited(def.tolerance != 0 ? def.tolerance : tolerance);
            found->second.push_back(PreBrep::create(std::move(source), static_cast<int>(body.faceCount())));
        }
    }
    const auto &preBreps = found->second;
    // A single body sits on the node itself; several get a child node each, and none adds nothing.
    if (preBreps.size() == 1) {
        node->setPreBrep(preBreps.front());
    } else {
        for (const auto &pre : preBreps) {
            auto child = Assembly::create(std::weak_ptr<Assembly>(node));
            child->setPreBrep(pre);
            node->addSubAssembly(std::move(child));
        }
    }
    for (const brepkit::StepInstance &childInstance : def.children) {
        auto child = assemblyFromStepEntity(model, childInstance, cache, node, tolerance);
        if (!child->isEmpty()) {
            node->addSubAssembly(std::move(child));
        }
    }
    return node;
}

} // namespace

// Works from the bottom up, so a chain of unnamed, unplaced nodes collapses in one pass: the solid
// under two of them ends directly below this node. Only a node with the identity placement may be
// skipped, because its children's placements are relative to it and would shift otherwise. Nodes
// with neither a solid nor children are dropped even when named. The node passed in stays,
// whatever it holds.
void flattenStepAssembly(const std::shared_ptr<Assembly> &node)
{
    std::vector<std::shared_ptr<Assembly>> kept;
    for (const auto &child : node->childList()) {
        flattenStepAssembly(child);
        const bool transparent = child->parent() && child->name().empty() && isIdentity(child->coordinateSystem());
        const bool hasSolid = child->brep() || child->preBrep();
        if (transparent && !hasSolid) {
            for (const auto &grandChild : child->childList()) {
                kept.push_back(grandChild);
            }
        } else if (hasSolid || child->subAssemblyCount() > 0) {
            kept.push_back(child);
        }
    }
    // Children moved up link to this node.
    node->setChildList({});
    for (auto &child : kept) {
        node->addSubAssembly(std::move(child));
    }
}

namespace {

StepImportResult importStep(std::string_view text, StepHeader &header, std::ostream &messages,
                            const brepkit::ParallelFor &parallel = {}, brepkit::StepTranslationPlace place = {})
{
    StepImportResult result;
    auto model = brepkit::readStep(text, messages, parallel, place);
    if (!model) {
        messages << model.error().message << '\n';
        // A failure must not report 0, the status of success, so codes that are not positive
        // become 1.
        result.status = model.error().code > 0 ? model.error().code : 1;
        result.reason = model.error().message;
        return result;
    }
    const brepkit::StepModel &m = model.value();
    for (std::size_t i = 0; i < header.size(); ++i) {
        // Entries the file does not state keep the caller's value.
        if (m.header[i]) {
            header[i] = *m.header[i];
        }
    }
    const double tolerance = limited(m.tolerance);
    Cache cache;
    std::shared_ptr<Assembly> root;
    // A single root becomes the assembly itself; several, or none, are put under a new unnamed
    // node.
    if (m.roots.size() == 1) {
        root = assemblyFromStepEntity(m, m.roots.front(), cache, {}, tolerance);
    } else {
        root = Assembly::create();
        for (const auto &instance : m.roots) {
            auto child = assemblyFromStepEntity(m, instance, cache, root, tolerance);
            if (!child->isEmpty()) {
                root->addSubAssembly(std::move(child));
            }
        }
    }
    flattenStepAssembly(root);
    result.ok = true;
    result.status = 0;
    result.assembly = std::move(root);
    result.warnings = m.warnings;
    return result;
}

} // namespace

std::shared_ptr<Assembly> readStep(std::string_view text, StepHeader &header, std::ostream &messages)
{
    // On failure the assembly was never set, and the reason is in messages only.
    return importStep(text, header, messages).assembly;
}

StepImportResult assemblyFromStep(std::string_view text, const brepkit::ParallelFor &parallel,
                                  brepkit::StepTranslationPlace place)
{
    // The header and the messages are discarded here; callers learn of a failure from the result's
    // status and reason.
    StepHeader header;
    std::ostringstream messages;
    return importStep(text, header, messages, parallel, place);
}

// Gives nullopt, with a message, as soon as one solid cannot be written; no partial text is
// returned. A part used four times is one definition with four references to it.
std::optional<std::string> writeStep(const StepHeader &header, const std::shared_ptr<const Assembly> &root,
                                     std::ostream &messages)
{
    if (!root) {
        messages << "STEP export: no assembly\n";
        return std::nullopt;
    }
    const auto nodes = recursiveSubAssemblies(root);
    const auto groups = groupIsomorphic(nodes);
    std::unordered_map<const Assembly *, std::uint32_t> groupOf;
    for (std::uint32_t g = 0; g < groups.size(); ++g) {
        for (const auto &member : groups[g]) {
            groupOf[member.get()] = g;
        }
    }
    std::vector<brepkit::StepExportDefinition> definitions(groups.size());
    for (std::uint32_t g = 0; g < groups.size(); ++g) {
        const Assembly &representative = *groups[g].front();
        brepkit::StepExportDefinition &def = definitions[g];
        def.name = representative.name();
        for (const auto &child : representative.childList()) {
            // A node's placement goes into its parent's entry, not its own definition. at throws
            // if a child is in no group, so the node list has to cover the whole tree.
            def.children.push_back({groupOf.at(child.get()), detail::kitPlacement(child->coordinateSystem())});
        }
        if (representative.preBrep() && !representative.brep()) {
            messages << "STEP export: the node \"" << representative.name() << "\" holds a solid that is not finished\n";
            return std::nullopt;
        }
        if (const auto &brep = representative.brep()) {
            const auto *data = brep->sharedData();
            if (!data || !data->topology) {
                messages << "STEP export: the node \"" << representative.name() << "\" holds a solid without geometry\n";
                return std::nullopt;
            }
            std::vector<std::optional<brepkit::Rgb>> colors;
            // Faces of the default colour are passed as having none. The list is handed on only if
            // some face has a colour and there is an entry for each face: five colours for six
            // faces drop them all.
            for (unsigned f = 0; f < brep->faceCount() && f < brep->faceColors().size(); ++f) {
                const auto c = brep->faceColor(FaceDescriptor(f));
                colors.push_back(c == defaultFaceColor ? std::nullopt : std::optional(brepkit::Rgb{c.x(), c.y(), c.z()}));
            }
            const bool anyColor = std::any_of(colors.begin(), colors.end(), [](const auto &c) { return c.has_value(); });
            auto solid = data->topology->kitBrep().withFaceColors(anyColor && colors.size() == brep->faceCount()
                                                                       ? std::move(colors)
                                                                       : std::vector<std::optional<brepkit::Rgb>>{});
            if (!solid) {
                messages << solid.error().message << '\n';
                return std::nullopt;
            }
            def.body = std::move(solid).value();
        }
    }
    brepkit::StepHeaderTexts texts;
    // Empty entries 0 and 1 are passed as absent, while 2 to 4 get a fixed word instead.
    texts[0] = header[0].empty() ? std::nullopt : std::optional(header[0]);
    texts[1] = header[1].empty() ? std::nullopt : std::optional(header[1]);
    texts[2] = header[2].empty() ? std::string("VNgeo") : header[2];
    texts[3] = header[3].empty() ? std::string("Unknown") : header[3];
    texts[4] = header[4].empty() ? std::string("Unknown") : header[4];
    auto text = brepkit::writeStep(definitions, groupOf.at(root.get()), texts, messages);
    if (!text) {
        messages << text.error().message << '\n';
        return std::nullopt;
    }
    return std::move(text).value();
}

} // namespace vngeo::d3
