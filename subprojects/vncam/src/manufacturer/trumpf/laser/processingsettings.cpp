/*
 * Writes the microjoint and dissection settings into one program block as identifiers 0 to 15 of
 * table 0. The writer counts the identifiers itself, so the order of the calls in
 * writeProcessingSettings must follow the name table: the fifth call gets number 4,
 * MACHINEMICROJOINTS. The name VERSION occurs at 0 and at 9, once for each settings group, and
 * only the number tells the two apart.
 */
#include "manufacturer/trumpf/laser/processingsettings.hpp"

#include <array>

namespace vncam::manufacturer::trumpf {

namespace {

// The names of the identifiers, by number.
const std::array<const char *, 16> settingNames{
    "VERSION",         "KEEPOUTERMICROJOINTS", "KEEPINNERMICROJOINTS", "FRAGMENTING",
    "MACHINEMICROJOINTS", "SHEETBENDUSERFACTOR", "TIMEPERFRAGMENTING", "HOLDERSDISTANCE",
    "HOLDERPEAKSDISTANCE", "VERSION",           "MODE",                "DISSECTION",
    "SIZEX",           "SIZEY",                "DISSECTINSIDE",       "CONTOURDISTANCE",
};

} // namespace

void SettingsIdentifierWriter::write(const program::Value &value, char type)
{
    // A number beyond the name table makes at() throw before anything is stored, so a new setting
    // needs its name in the table as well.
    program.setIdentifier(block, {number, settingNames.at(number), "", type}, value, 0);
    ++number;
}

void SettingsIdentifierWriter::writeText(const std::string &value)
{
    write(value, 'T');
}

void SettingsIdentifierWriter::writeFlag(bool value)
{
    // Flags are stored as the integers 1 and 0.
    write(value ? 1 : 0, 'Z');
}

void SettingsIdentifierWriter::writeInt(int value)
{
    write(value, 'Z');
}

void SettingsIdentifierWriter::writeDouble(double value)
{
    // Integers and doubles share the type letter Z; the kind of number is kept only in the stored
    // value.
    write(value, 'Z');
}

void writeProcessingSettings(Program &program, const std::string &block, const ProcessingSettings &settings)
{
    SettingsIdentifierWriter writer{0, program, block};
    const MicrojointSettings &m = settings.microjoints;
    writer.writeText(m.version);
    writer.writeFlag(m.keepOuterMicrojoints);
    writer.writeFlag(m.keepInnerMicrojoints);
    writer.writeInt(m.fragmenting);
    writer.writeFlag(m.machineMicrojoints);
    writer.writeDouble(m.sheetBendUserFactor);
    writer.writeDouble(m.timePerFragmenting);
    writer.writeDouble(m.holdersDistance);
    writer.writeDouble(m.holderPeaksDistance);
    const DissectionSettings &d = settings.dissection;
    writer.writeText(d.version);
    writer.writeText(d.mode);
    writer.writeFlag(d.dissection);
    writer.writeDouble(d.sizeX);
    writer.writeDouble(d.sizeY);
    writer.writeFlag(d.dissectInside);
    writer.writeDouble(d.contourDistance);
}

} // namespace vncam::manufacturer::trumpf
