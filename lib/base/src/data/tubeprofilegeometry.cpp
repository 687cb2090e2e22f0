#include "zorvbase/data/tubeprofilegeometry.hpp"

#include "zorvbase/data/tubeprofilegeometryarchive.hpp"

#include "vnqtbase/qvariantinputarchive.hpp"
#include "vnqtbase/qvariantoutputarchive.hpp"

#include <QJsonDocument>

namespace zorv::api {

QString saveTubeProfileGeometry(const TubeProfileGeometry &geometry)
{
    QVariant value;
    {
        vnqtbase::SharedPtrReferencer<> referencer;
        vnqtbase::VersionedQVariantOutputArchive ar(value, referencer);
        ar(geometry);
    }
    // The JSON writer orders the members of every object by key and writes no white space.
    return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
}

std::optional<TubeProfileGeometry> loadTubeProfileGeometry(const QString &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    // The archive would step into an array and read its first item: only an object is a
    // geometry.
    if (!document.isObject())
        return std::nullopt;
    try {
        const vnqtbase::SharedPtrReferencer<> referencer;
        vnqtbase::PlainQVariantInputArchive ar(document.toVariant(), &referencer);
        TubeProfileGeometry geometry;
        ar(geometry);
        return geometry;
    } catch (const VNexception &) {
        return std::nullopt;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QString tubeProfileGeometryLabel(const TubeProfileGeometry &geometry)
{
    const auto number = [](double value) { return QString::number(value, 'f', 1); };
    const QString shape = detail::translatedTubeShapeName(geometry.type());
    if (const auto *rectangle = std::get_if<RectangularTubeProfile>(&geometry.content)) {
        return shape + QLatin1Char('-') + number(rectangle->dimY) + QLatin1Char('x') + number(rectangle->dimZ) +
               QLatin1Char('x') + number(rectangle->thickness);
    }
    const auto &circle = std::get<CircularTubeProfile>(geometry.content);
    return shape + QLatin1Char('-') + number(circle.outerRadius) + QLatin1Char('x') + number(circle.thickness);
}

TubeProfileGeometry makeTubeProfileGeometry(const TubeOutline &outline, double thickness)
{
    if (const auto *rectangle = std::get_if<RectangularTubeOutline>(&outline))
        return {RectangularTubeProfile{rectangle->dimY, rectangle->dimZ, thickness}};
    return {CircularTubeProfile{std::get<CircularTubeOutline>(outline).outerRadius, thickness}};
}

} // namespace zorv::api
