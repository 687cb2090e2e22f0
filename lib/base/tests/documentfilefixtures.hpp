#pragma once

// Graphs and archives for the document file tests.

#include "archivefile.hpp"

#include "zorvbase/graph/documentfile.hpp"
#include "zorvbase/graph/graphnode.hpp"

#include "zorvbase/data/binaryarchive.hpp"

#include "vngeo3d/d3/assembly.hpp"

#include <cereal/archives/portable_binary.hpp>


#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>
#include <memory>
#include <sstream>
#include <string>

namespace docfiletest {

using zorv::cam::WorkStepType;

inline std::string fileOf(const zorv::DocumentGraph &graph)
{
    const auto bytes = zorv::documentFileBytes(graph);
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(std::string());
}

inline std::shared_ptr<zorv::GraphNode> node(WorkStepType type)
{
    auto n = zorv::GraphNode::create();
    n->workStep().type = type;
    n->workStep().data = zorv::cam::initialWorkStepData(type);
    n->setProcessingStateField(zorv::GraphNodeProcessingState::Finished);
    return n;
}

// The user data of the fixtures: nesting, texts beyond ASCII, null and integers up to 2^53.
inline zorv::UserData richUserData()
{
    return {{"name", QStringLiteral("Zürich ✓")},
            {"list", QVariantList{1, QVariantMap{{"a", QVariant::fromValue(nullptr)}, {"b", "x"}}}},
            {"big", qint64(9007199254740992)},
            {"negative", -5},
            {"flag", true}};
}

inline zorv::cam::joining::JoiningStep joiningStep(bool withCamera, std::string comment)
{
    zorv::cam::joining::JoiningStep step;
    if (withCamera) {
        step.cameraOrientation = zorv::cam::joining::CameraOrientation{1, 2, 3, 0, 0, 1, 0, 1, 0, -1, 0, 0};
    }
    step.comment = std::move(comment);
    return step;
}

// A graph without parts, assemblies and representations, as far as the independent reader
// follows: a sheet and its cut part of one article, a joining node on two vertices, a
// bending, a packaging, a transform and a tube node; arcs with empty individual sources.
inline zorv::DocumentGraph plainGraph()
{
    const auto article = std::make_shared<const zorv::ArticleAttributes>(zorv::ArticleAttributes{{{"price", 12.5}}});
    auto sheet = node(WorkStepType::sheet);
    sheet->workStep().data = zorv::cam::WorkStepDataContent<WorkStepType::sheet>{2.5};
    sheet->setWorkStepSpecificData(
        zorv::WorkStepSpecificContent<WorkStepType::sheet>{{{QStringLiteral("S1"), QStringLiteral("Blech ä")}}});
    sheet->setUserData(richUserData());
    sheet->setDeducedData({{"deduced", 1}});
    sheet->setImportGraphNodeAttributes(zorv::ImportGraphNodeAttributes{4});
    sheet->setInitialGraphNodeAttributes(zorv::InitialGraphNodeAttributes{{true, false, WorkStepType::sheet}});
    sheet->setArticleAttributes(article);
    sheet->setProcessId(QStringLiteral("p-1"));
    sheet->setGraphNodeAttributes({static_cast<zorv::ProcessType>(3), QStringLiteral("forced")});
    sheet->stateValue(zorv::GraphNodeProcessingState::UpdateWorkStep) = 1;
    sheet->stateData(zorv::GraphNodeProcessingState::UpdateWorkStep) =
        zorv::cam::singleIndicator(WorkStepType::sheetBending, 4, {3, 7});
    sheet->stateData(zorv::GraphNodeProcessingState::UpdateWorkStep)[WorkStepType::sheetBending]->indicators = {3};

    auto cut = node(WorkStepType::sheetCutting);
    cut->setArticleAttributes(article);
    cut->setWorkStepSpecificData(zorv::WorkStepSpecificContent<WorkStepType::sheetCutting>{});

    auto joining = node(WorkStepType::joining);
    joining->setWorkStepSpecificData(zorv::WorkStepSpecificContent<WorkStepType::joining>{
        {joiningStep(true, "näht"), joiningStep(false, "")}});

    auto bending = node(WorkStepType::sheetBending);
    bending->workStep().data = zorv::cam::WorkStepDataContent<WorkStepType::sheetBending>{{{1.5, 2.25}, {-0.5, 3}}};
    zorv::BendDieChoice choice{{0.25, 1.5}, QStringLiteral("upper"), QStringLiteral(""), 2, zorv::BendDieChoiceType::neutralAxis, 0.75};
    bending->setWorkStepSpecificData(zorv::WorkStepSpecificContent<WorkStepType::sheetBending>{{{0, choice}, {1, choice}}});

    auto packaging = node(WorkStepType::packaging);
    packaging->workStep().data = zorv::cam::WorkStepDataContent<WorkStepType::packaging>{2, {1.5, 2.5}};

    auto transform = node(WorkStepType::transform);
    zorv::cam::CommandContent<zorv::cam::CommandType::setColor> colour;
    colour.entities = {{vngeo::d3::AssemblyPath{{0, 2}}, vngeo::d3::FaceDescriptor(4)},
                       {vngeo::d3::AssemblyPath{{}}, vngeo::d3::EdgeDescriptor{7}}};
    colour.color = {0.25, 0.5, 1};
    transform->workStep().data = zorv::cam::WorkStepDataContent<WorkStepType::transform>{{colour}};
    transform->setWorkStepSpecificData(zorv::WorkStepSpecificContent<WorkStepType::transform>{});

    auto tube = node(WorkStepType::tube);
    zorv::cam::TubeNestingResult nesting{1200, {{{vngeo::CoordinateSystem<double, 3>{}}, 3}}};
    nesting.nestings[0].transformations[0].origin.entries = {1, 2, 3};
    tube->workStep().data = zorv::cam::WorkStepDataContent<WorkStepType::tube>{nesting};

    zorv::DocumentGraph g;
    g.addVertex(sheet);
    g.addVertex(cut);
    g.addVertex(joining);
    g.addVertex(joining);
    g.addVertex(bending);
    g.addVertex(packaging);
    g.addVertex(transform);
    g.addVertex(tube);
    g.addArc(0, 1, {});
    g.addArc(1, 4, zorv::ArcData{{{nullptr}}});
    g.graphData() = zorv::GraphData(richUserData());
    return g;
}

// A file around an archive that a test writes itself (with the archive library over plain
// values): signature, gzip member, the byte-order flag and then what `write` writes.
inline std::string fileWith(const std::function<void(cereal::PortableBinaryOutputArchive &)> &write)
{
    std::string archive;
    {
        std::ostringstream out;
        {
            cereal::PortableBinaryOutputArchive ar(out);
            write(ar);
        }
        archive = out.str();
    }
    return fileAround(archive);
}

// Writes records of old layouts: a type's class version at its first value only, and new
// shared-pointer ids from the archive's own counter, so that real records written beside
// them (bend graphs, assemblies) get ids of their own.
class OldWriter
{
public:
    explicit OldWriter(cereal::PortableBinaryOutputArchive &archive)
        : ar(archive)
    {
    }
    void version(const std::string &type, std::uint32_t value)
    {
        if (seen.insert(type).second) {
            ar(value);
        }
    }
    template <typename... T>
    void operator()(const T &...values)
    {
        ar(values...);
    }
    // The id of a pointer to a new object, whose record follows.
    std::uint32_t newPointer()
    {
        held.push_back(std::make_shared<int>());
        const std::uint32_t id = ar.registerSharedPointer(held.back());
        ar(id);
        return id & 0x7fffffffu;
    }
    cereal::PortableBinaryOutputArchive &archive() { return ar; }

private:
    cereal::PortableBinaryOutputArchive &ar;
    std::set<std::string> seen;
    std::vector<std::shared_ptr<const void>> held;
};

// A document whose graph body (from the counts on, after the graph's class version) the
// test writes: the file header is today's.
inline std::string oldDocument(const std::function<void(OldWriter &)> &graphBody)
{
    return fileWith([&](cereal::PortableBinaryOutputArchive &ar) {
        OldWriter w(ar);
        w.version("FileHeader", 1);
        w.version("Bitmap", 0);
        w(std::int32_t(0), std::int32_t(0), cereal::size_type(0));
        w.version("DocumentGraph", 0);
        graphBody(w);
    });
}

// The graph data of class version 3: no user data, structure version 2.
inline void graphData(OldWriter &w, std::int32_t structure = 2)
{
    w.version("GraphData", 3);
    w(std::string("{}"), structure);
}

// A work step without geometry and with the empty data content, in the layout of `version`.
inline void plainWorkStep(OldWriter &w, WorkStepType type, std::uint32_t version = 3)
{
    w.version("WorkStep", version);
    w(static_cast<std::int32_t>(type));
    if (version == 0) {
        w(std::int32_t(0));
    }
    w(std::uint32_t(0), std::uint32_t(0));
    if (version >= 2) {
        w(true);
    }
    w(std::uint32_t(0), std::uint32_t(0), std::int32_t(0));
    w.version("InternalWorkStepDetails", 2);
    w(std::uint32_t(0), std::uint32_t(0));
    w.version("CreateWorkStepOptions", 3);
    w(false, false);
}

} // namespace docfiletest
