#include "sheetparts.hpp"

#include "handlerhooks.hpp"

#include "zorvbase/cam/twodimrep.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/polygon.hpp"

#include <cmath>
#include <limits>

namespace zorv::backend {

namespace {

// The contours of a part's flat part; null without one.
const std::vector<vngeo::d2::InnerOuterPolygon> *flatContours(const GraphNode &part)
{
    const auto &representation = part.workStep().twoDimRep;
    if (!representation || representation->isNesting() || representation->innerOuterPolygons.empty()) {
        return nullptr;
    }
    return &representation->innerOuterPolygons;
}

// The list of a user data entry as the script sees it: a list of values or of texts.
std::optional<QVariantList> scriptList(const QVariant &value)
{
    const int type = value.userType();
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        return value.toList();
    }
    return std::nullopt;
}

} // namespace

std::vector<vngraph::Vertex> sheetCuttingTargets(const DocumentGraph &graph, vngraph::Vertex vertex)
{
    std::vector<vngraph::Vertex> parts;
    for (const vngraph::Vertex t : graph.targets(vertex)) {
        if (graph.node(t).workStepType() == cam::WorkStepType::sheetCutting) {
            parts.push_back(t);
        }
    }
    return parts;
}

const vngeo::d2::InnerOuterPolygon *nestedContour(const GraphNode &part)
{
    const auto *contours = flatContours(part);
    if (!contours) {
        return nullptr;
    }
    const auto *largest = &contours->front();
    double area = largest->area();
    for (const auto &contour : *contours) {
        if (const double a = contour.area(); a > area) {
            area = a;
            largest = &contour;
        }
    }
    return largest;
}

std::optional<double> largestContourArea(const GraphNode &part)
{
    const auto *contours = flatContours(part);
    if (!contours) {
        return std::nullopt;
    }
    double largest = -std::numeric_limits<double>::infinity();
    for (const auto &contour : *contours) {
        const double a = contour.area();
        if (std::isnan(a)) {
            return a;
        }
        largest = std::max(largest, a);
    }
    return largest;
}

vngeo::Box2d outerContoursBox(const cam::TwoDimRepresentation &representation)
{
    vngeo::Box2d box; // empty: the neutral start of a union
    for (const auto &contour : representation.innerOuterPolygons) {
        box = vngeo::united(box, contour.outerPolygon.boundingBox());
    }
    return box;
}

std::optional<std::pair<double, double>> flatPartSize(const GraphNode &part)
{
    const auto &representation = part.workStep().twoDimRep;
    if (!representation || representation->isNesting()) {
        return std::nullopt;
    }
    const vngeo::Box2d box = outerContoursBox(*representation);
    if (!(box.lower.x() <= box.upper.x())) {
        return std::nullopt;
    }
    return std::pair(box.upper.x() - box.lower.x(), box.upper.y() - box.lower.y());
}

std::vector<double> fixedRotationsOf(const UserData &data)
{
    std::vector<double> rotations;
    if (const auto list = scriptList(data.value(QStringLiteral("fixedRotations")))) {
        for (const QVariant &r : *list) {
            if (isScriptNumber(r) && std::isfinite(r.toDouble())) {
                rotations.push_back(r.toDouble());
            }
        }
    }
    return rotations;
}

QStringList sheetSelectionOf(const UserData &data)
{
    QStringList ids;
    if (const auto list = scriptList(data.value(QStringLiteral("sheetFilterSheetIds")))) {
        for (const QVariant &id : *list) {
            if (id.userType() == QMetaType::QString) {
                ids.push_back(id.toString());
            }
        }
    }
    return ids;
}

} // namespace zorv::backend
