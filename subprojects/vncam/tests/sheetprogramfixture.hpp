#pragma once

// A nested sheet ready for its laser program: the part handler of a few contours, the
// approach planner and microjoint widths of one technology, and the program builder.

#include "sheetcontours.hpp"

#include "vncam/manufacturer/trumpf/laser/approach.hpp"
#include "manufacturer/trumpf/laser/sheetprogrambuilder.hpp"
#include "vncam/manufacturer/trumpf/laser/fragmenting.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace sheetprogramtest {

namespace laser = vncam::manufacturer::trumpf::laser;
using vncam::manufacturer::trumpf::CutTechnology;
using vncam::manufacturer::trumpf::LaserGas;
using vncam::manufacturer::trumpf::LaserMaterial;
using vncam::manufacturer::trumpf::LaserTechnology;

// One technology "T": every contour size pierces on the contour (approach kind 1) with
// lead-ins of 2 to 5 mm.
inline CutTechnology cutTechnology(LaserGas gas = LaserGas::O2, int approachKind = 1)
{
    CutTechnology t;
    t.name = "T";
    t.gas = gas;
    t.nozzle = "EAU25";
    for (auto &entry : t.contourData) {
        entry.approachValue1 = 2;
        entry.approachValue2 = 5;
        entry.approachValue3 = 0;
        entry.approachValue4 = 2;
        entry.approachKind = static_cast<std::uint32_t>(approachKind);
    }
    t.kerfs = {0.2, 0.25, 0.3};
    return t;
}

inline LaserTechnology sheetTechnology(double thickness, CutTechnology cut = cutTechnology(), double width = 1000,
                                       double height = 500)
{
    LaserTechnology t;
    t.sheet.dimX = width;
    t.sheet.dimY = height;
    t.sheet.thickness = thickness;
    t.sheet.material = LaserMaterial::mildSteel;
    t.machine.machine = "L41";
    t.cutTechnologies = {std::move(cut)};
    return t;
}

// The sheet's contours, processed, with their contour codes; the joints and labels can be
// set before the builder is made.
struct SheetProgram
{
    sheettest::Sheet contours;
    std::shared_ptr<laser::PartHandler> handler;
    std::unique_ptr<laser::Fragmenting> fragmenting;
    std::shared_ptr<laser::Approach> approach;
    LaserTechnology technology;
    std::ostringstream log;
    std::unique_ptr<laser::SheetProgramBuilder> builder;

    explicit SheetProgram(const std::vector<sheettest::Contour> &shapes, LaserTechnology technology_ = sheetTechnology(1))
        : contours(shapes), technology(std::move(technology_))
    {
        handler = std::shared_ptr<laser::PartHandler>(std::move(contours.handler));
        EXPECT_TRUE(handler->process()) << contours.errors.str();
        handler->assignContourCodes(technology.sheet.thickness);
        handler->machineCode = technology.machine.machine;
        laser::FragmentingSettings settings;
        settings.fixedFragmentSize = 10;
        settings.retractWidth = 1;
        fragmenting = std::make_unique<laser::Fragmenting>(*handler, settings);
        approach = std::make_shared<laser::Approach>();
        approach->sheetWidth = technology.sheet.dimX;
        approach->sheetHeight = technology.sheet.dimY;
        approach->sheetThickness = technology.sheet.thickness;
        approach->machineCode = technology.machine.machine;
        approach->technologies = technology.cutTechnologies;
        approach->sheetData = handler.get();
        approach->fragmenting = fragmenting.get();
        approach->suppressedSampleCount = 20;
        approach->recutSampleCount = 10;
    }

    // The builder over the sheet as it is now.
    laser::SheetProgramBuilder &build(std::shared_ptr<const laser::AuxiliaryInput> auxiliary = nullptr,
                                      std::shared_ptr<const laser::ContourAnalyser> analyser = nullptr)
    {
        auto joints = std::make_shared<laser::Microjoint>();
        joints->machineCode = technology.machine.machine;
        joints->sheetThickness = technology.sheet.thickness;
        joints->technologies = technology.cutTechnologies;
        builder = std::make_unique<laser::SheetProgramBuilder>(approach, technology, joints, std::move(auxiliary),
                                                               handler, std::move(analyser), log);
        return *builder;
    }
};

// One action a line, as the sheet's dump writes them.
inline std::string dumped(const std::vector<laser::Action> &actions, std::size_t first = 0)
{
    std::ostringstream out;
    for (std::size_t i = first; i < actions.size(); ++i) {
        out << actions[i] << '\n';
    }
    return out.str();
}

} // namespace sheetprogramtest
