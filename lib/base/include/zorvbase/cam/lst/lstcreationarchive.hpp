#pragma once

// The script form of the LST parameters: an object with all nine keys (others are
// ignored), the texts as strings, the enumerations by their exact names. A value the
// job's text cannot carry fails the load like a missing key.

#include "zorvbase/cam/lst/lstcreation.hpp"

#include <cereal/cereal.hpp>

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <string>

namespace zorv::cam::sheet {

// A text parameter, given as a string only: a number or null would convert to a text
// ("12345", "") that the job then carries as though it were meant.
template <typename Archive>
std::string loadLstText(Archive &ar, const char *name)
{
    QVariant value;
    ar(cereal::make_nvp(name, value));
    if (value.userType() != QMetaType::QString) {
        throw InvalidLstParameters(std::string(name) + " must be a string");
    }
    const QByteArray utf8 = value.toString().toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

template <typename Archive>
void load(Archive &ar, LstCreationParameters &p)
{
    p.programName = loadLstText(ar, "programName");
    p.lttIdentifier = loadLstText(ar, "lttIdentifier");
    p.sheetMaterial = loadLstText(ar, "sheetMaterial");
    ar(cereal::make_nvp("sheetThickness", p.sheetThickness), cereal::make_nvp("measureSheet", p.measureSheet),
       cereal::make_nvp("loadingSystem", p.loadingSystem), cereal::make_nvp("evaporate", p.evaporate),
       cereal::make_nvp("measuringCorner", p.measuringCorner), cereal::make_nvp("sheetMetalStop", p.sheetMetalStop));
    checkLstCreationParameters(p);
}

} // namespace zorv::cam::sheet

CEREAL_CLASS_VERSION(zorv::cam::sheet::LstCreationParameters, 0)
