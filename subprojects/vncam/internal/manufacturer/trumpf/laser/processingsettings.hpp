#pragma once

// Microjoint and dissection settings written into a block of a job as sixteen
// identifiers numbered 0 to 15 (no units), with one value in every row of table 0.

#include "vncam/manufacturer/trumpf/laser/program.hpp"

#include <cstdint>
#include <string>

namespace vncam::manufacturer::trumpf {

struct MicrojointSettings
{
    std::string version;
    bool keepOuterMicrojoints = false;
    bool keepInnerMicrojoints = false;
    int fragmenting = 0;
    bool machineMicrojoints = false;
    double sheetBendUserFactor = 0;
    double timePerFragmenting = 0;
    double holdersDistance = 0;
    double holderPeaksDistance = 0;
};

struct DissectionSettings
{
    std::string version;
    std::string mode;
    bool dissection = false;
    double sizeX = 0;
    double sizeY = 0;
    bool dissectInside = false;
    double contourDistance = 0;
};

struct ProcessingSettings
{
    MicrojointSettings microjoints;
    DissectionSettings dissection;
};

// Writes one settings identifier after the other, numbered from 0 and named from the
// settings' name table; texts are 'T' columns, everything else 'Z' (flags as 0 or 1).
struct SettingsIdentifierWriter
{
    std::uint32_t number = 0;
    Program &program;
    std::string block;

    void writeText(const std::string &value);
    void writeFlag(bool value);
    void writeInt(int value);
    void writeDouble(double value);

private:
    void write(const program::Value &value, char type);
};

void writeProcessingSettings(Program &program, const std::string &block, const ProcessingSettings &settings);

} // namespace vncam::manufacturer::trumpf
