// The text form of a B-rep:
//
//   brepkit-text 1
//   tolerance <the B-rep's tolerance as a hexadecimal floating-point number>
//   bytes <n> checksum <FNV-1a 64 of the bytes, 16 hexadecimal digits>
//   <Open CASCADE's binary form of the shape, n bytes in base64, 76 characters a line>
//   end
//
// The binary form keeps every number bit for bit (the text form of Open CASCADE rounds
// parts of the topology to 15 digits); base64 keeps the result plain ASCII, so that it
// survives storage as a string. The checksum catches damaged texts before Open CASCADE
// reads them.

#include "brepkitinternal.hpp"
#include "shapebytes.hpp"
#include "textcodec.hpp"

#include <BRep_CurveRepresentation.hxx>
#include <ElCLib.hxx>
#include <Precision.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_TFace.hxx>
#include <BinTools.hxx>
#include <BinTools_Curve2dSet.hxx>
#include <BinTools_CurveSet.hxx>
#include <BinTools_OStream.hxx>
#include <BinTools_SurfaceSet.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Geom_Surface.hxx>
#include <TopExp.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Compound.hxx>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>
#include <type_traits>
#include <unordered_map>

namespace brepkit {

using Internal::Access;

namespace {

bool readLine(std::istream &stream, std::string &line)
{
    if (!std::getline(stream, line)) {
        return false;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return true;
}

Error textError(const std::string &what)
{
    return Error{"B-rep text: " + what};
}

std::string binaryOf(const TopoDS_Shape &shape)
{
    std::ostringstream binary(std::ios::out | std::ios::binary);
    BinTools::Write(shape, binary, Standard_False, Standard_False, BinTools_FormatVersion_CURRENT);
    if (!binary) {
        throw Standard_Failure("the shape could not be written");
    }
    return std::move(binary).str();
}

TopoDS_Shape shapeOf(const std::string &bytes)
{
    return Internal::readShapeBytes(bytes);
}

} // namespace

namespace {

// The whole shape through its bytes until they settle.
TopoDS_Shape settledShape(const TopoDS_Shape &shape)
{
    std::string bytes = binaryOf(shape);
    for (int round = 0; round < 8; ++round) {
        TopoDS_Shape next = shapeOf(bytes);
        std::string nextBytes = binaryOf(next);
        if (nextBytes == bytes) {
            return round == 0 ? shape : next;
        }
        bytes = std::move(nextBytes);
    }
    throw Standard_Failure("the shape's numbers do not settle under reading");
}

bool sameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool sameBits(const gp_XYZ &a, const gp_XYZ &b)
{
    return sameBits(a.X(), b.X()) && sameBits(a.Y(), b.Y()) && sameBits(a.Z(), b.Z());
}

// Whether a trimmed line or circle holds every number of the other bit for bit (then
// both write the same bytes); false for other kinds, which are compared by their bytes.
bool sameNumbers(const Handle(Geom_Curve) &a, const Handle(Geom_Curve) &b)
{
    const auto ta = Handle(Geom_TrimmedCurve)::DownCast(a);
    const auto tb = Handle(Geom_TrimmedCurve)::DownCast(b);
    if (ta.IsNull() || tb.IsNull() || !sameBits(ta->FirstParameter(), tb->FirstParameter()) ||
        !sameBits(ta->LastParameter(), tb->LastParameter())) {
        return false;
    }
    const Handle(Geom_Curve) &ba = ta->BasisCurve();
    const Handle(Geom_Curve) &bb = tb->BasisCurve();
    if (ba.IsNull() || bb.IsNull() || ba->DynamicType() != bb->DynamicType()) {
        return false;
    }
    if (ba->DynamicType() == STANDARD_TYPE(Geom_Line)) {
        const gp_Ax1 &pa = Handle(Geom_Line)::DownCast(ba)->Position();
        const gp_Ax1 &pb = Handle(Geom_Line)::DownCast(bb)->Position();
        return sameBits(pa.Location().XYZ(), pb.Location().XYZ()) && sameBits(pa.Direction().XYZ(), pb.Direction().XYZ());
    }
    if (ba->DynamicType() == STANDARD_TYPE(Geom_Circle)) {
        const auto ca = Handle(Geom_Circle)::DownCast(ba);
        const auto cb = Handle(Geom_Circle)::DownCast(bb);
        const gp_Ax2 &pa = ca->Position();
        const gp_Ax2 &pb = cb->Position();
        return sameBits(ca->Radius(), cb->Radius()) && sameBits(pa.Location().XYZ(), pb.Location().XYZ()) &&
               sameBits(pa.Direction().XYZ(), pb.Direction().XYZ()) && sameBits(pa.XDirection().XYZ(), pb.XDirection().XYZ()) &&
               sameBits(pa.YDirection().XYZ(), pb.YDirection().XYZ());
    }
    return false;
}

template <typename Other>
bool sameNumbers(const Other &, const Other &)
{
    return false;
}

// A direction as Open CASCADE's reader rebuilds it from its three numbers: normalised.
gp_Dir readDirection(const gp_Dir &d)
{
    return gp_Dir(d.X(), d.Y(), d.Z());
}

} // namespace

// The reader rebuilds a line from its point and direction, a circle from its centre,
// normal and x-direction (the frame's y-direction made anew from them) and its radius,
// and a trimmed curve by trimming the basis curve again at the two parameters. Where that
// gives back every number, the curve's bytes read back to the curve itself, and the
// write and read that settling would otherwise do are left out.
bool Internal::readsBackAsItIs(const Handle(Geom_Curve) &curve)
{
    const auto trimmed = Handle(Geom_TrimmedCurve)::DownCast(curve);
    if (trimmed.IsNull()) {
        return false;
    }
    const Handle(Geom_Curve) &basis = trimmed->BasisCurve();
    if (basis.IsNull()) {
        return false;
    }
    if (basis->DynamicType() == STANDARD_TYPE(Geom_Line)) {
        const gp_Dir &d = Handle(Geom_Line)::DownCast(basis)->Position().Direction();
        if (!sameBits(readDirection(d).XYZ(), d.XYZ())) {
            return false;
        }
    } else if (basis->DynamicType() == STANDARD_TYPE(Geom_Circle)) {
        const gp_Ax2 &frame = Handle(Geom_Circle)::DownCast(basis)->Position();
        const gp_Ax2 rebuilt(frame.Location(), readDirection(frame.Direction()), readDirection(frame.XDirection()));
        if (!sameBits(rebuilt.Direction().XYZ(), frame.Direction().XYZ()) ||
            !sameBits(rebuilt.XDirection().XYZ(), frame.XDirection().XYZ()) ||
            !sameBits(rebuilt.YDirection().XYZ(), frame.YDirection().XYZ())) {
            return false;
        }
    } else {
        return false;
    }
    // Trimming a periodic curve brings the parameters into its period as AdjustPeriodic
    // does; a line keeps them.
    const double first = trimmed->FirstParameter(), last = trimmed->LastParameter();
    double u1 = first, u2 = last;
    if (basis->IsPeriodic()) {
        ElCLib::AdjustPeriodic(basis->FirstParameter(), basis->LastParameter(),
                               std::min(std::abs(u2 - u1) / 2, Precision::PConfusion()), u1, u2);
    }
    return sameBits(u1, first) && sameBits(u2, last);
}

namespace {

// The geometry, or the copy its bytes read back to once they settle; memoised, since
// many edges share one curve. Its two streams serve every geometry in turn: a stream made
// anew for each of the thousands of curves of a region cost as much as the writing.
template <typename Geometry>
class Settler
{
public:
    Handle(Geometry) settled(const Handle(Geometry) &g)
    {
        if (g.IsNull()) {
            return g;
        }
        // Told from the curve's numbers alone: asking again costs less than remembering.
        if constexpr (std::is_same_v<Geometry, Geom_Curve>) {
            if (Internal::readsBackAsItIs(g)) {
                return g;
            }
        }
        const auto found = memo.find(g.get());
        if (found != memo.end()) {
            return found->second;
        }
        Handle(Geometry) result = g;
        std::string bytes = bytesOf(g);
        for (int round = 0;; ++round) {
            if (round == 8) {
                throw Standard_Failure("geometry whose numbers do not settle under reading");
            }
            Handle(Geometry) next = geometryOf(bytes);
            if (round == 0 && sameNumbers(g, next)) {
                break; // its bytes again
            }
            std::string nextBytes = bytesOf(next);
            if (nextBytes == bytes) {
                result = round == 0 ? g : next;
                break;
            }
            bytes = std::move(nextBytes);
        }
        memo.emplace(g.get(), result);
        return result;
    }

private:
    std::string bytesOf(const Handle(Geometry) &g)
    {
        out.str(std::string());
        out.clear();
        BinTools_OStream stream(out);
        if constexpr (std::is_same_v<Geometry, Geom_Curve>) {
            BinTools_CurveSet::WriteCurve(g, stream);
        } else if constexpr (std::is_same_v<Geometry, Geom2d_Curve>) {
            BinTools_Curve2dSet::WriteCurve2d(g, stream);
        } else {
            BinTools_SurfaceSet::WriteSurface(g, stream);
        }
        return out.str();
    }

    Handle(Geometry) geometryOf(const std::string &bytes)
    {
        in.str(bytes);
        in.clear();
        Handle(Geometry) g;
        if constexpr (std::is_same_v<Geometry, Geom_Curve>) {
            BinTools_CurveSet::ReadCurve(in, g);
        } else if constexpr (std::is_same_v<Geometry, Geom2d_Curve>) {
            BinTools_Curve2dSet::ReadCurve2d(in, g);
        } else {
            BinTools_SurfaceSet::ReadSurface(in, g);
        }
        return g;
    }

    std::unordered_map<const Geometry *, Handle(Geometry)> memo;
    std::ostringstream out{std::ios::out | std::ios::binary};
    std::istringstream in{std::ios::in | std::ios::binary};
};

// Every sub-shape of the shape once (the shape first, then depth first, as
// TopExp::MapShapes orders them); false, and the walk stops, at a sub-shape placed at a
// location.
bool collectUnlocated(const TopoDS_Shape &shape, std::unordered_set<const void *> &seen, std::vector<TopoDS_Shape> &all)
{
    if (!seen.insert(shape.TShape().get()).second) {
        return true;
    }
    all.push_back(shape);
    for (TopoDS_Iterator it(shape); it.More(); it.Next()) {
        if (!it.Value().Location().IsIdentity() || !collectUnlocated(it.Value(), seen, all)) {
            return false;
        }
    }
    return true;
}

} // namespace

// Open CASCADE's reader builds directions anew, normalising them, which can move their
// last bit; a shape as an algorithm left it may then not read back bit for bit. The
// reader itself is the cure: each curve and surface is taken through its own bytes until
// they settle, and an edge or face whose geometry changed gets the settled copy. Only
// fresh edges carry unsettled geometry (what the kit keeps is settled), so nothing shared
// changes. Shapes with locations go through their bytes as a whole.
TopoDS_Shape Internal::canonical(const TopoDS_Shape &shape)
{
    return canonical(shape, {});
}

TopoDS_Shape Internal::canonical(const TopoDS_Shape &shape, const std::unordered_set<const void *> &settledEdges)
{
    std::vector<TopoDS_Shape> all;
    std::unordered_set<const void *> seen;
    if (!shape.Location().IsIdentity() || !collectUnlocated(shape, seen, all)) {
        return settledShape(shape);
    }
    Settler<Geom_Curve> curves;
    Settler<Geom2d_Curve> curves2d;
    Settler<Geom_Surface> surfaces;
    for (const TopoDS_Shape &s : all) {
        if (s.ShapeType() == TopAbs_FACE) {
            const auto face = Handle(BRep_TFace)::DownCast(s.TShape());
            if (surfaces.settled(face->Surface()) != face->Surface()) {
                return settledShape(shape); // pcurves refer to the surface as well
            }
            continue;
        }
        if (s.ShapeType() != TopAbs_EDGE || settledEdges.count(s.TShape().get()) != 0) {
            continue;
        }
        const auto edge = Handle(BRep_TEdge)::DownCast(s.TShape());
        for (const Handle(BRep_CurveRepresentation) &representation : edge->ChangeCurves()) {
            if (!representation->Location().IsIdentity()) {
                return settledShape(shape);
            }
            if (representation->IsCurve3D()) {
                const Handle(Geom_Curve) settled = curves.settled(representation->Curve3D());
                if (settled != representation->Curve3D()) {
                    representation->Curve3D(settled);
                }
            } else if (representation->IsCurveOnSurface()) {
                if (surfaces.settled(representation->Surface()) != representation->Surface()) {
                    return settledShape(shape);
                }
                const Handle(Geom2d_Curve) settled = curves2d.settled(representation->PCurve());
                if (settled != representation->PCurve()) {
                    representation->PCurve(settled);
                }
                if (representation->IsCurveOnClosedSurface()) {
                    const Handle(Geom2d_Curve) second = curves2d.settled(representation->PCurve2());
                    if (second != representation->PCurve2()) {
                        representation->PCurve2(second);
                    }
                }
            }
        }
    }
    return shape;
}

Status Brep::write(std::ostream &stream) const
{
    return Internal::guarded("B-rep text", [&]() -> Status {
        const std::string bytes = binaryOf(Access::shape(*this));
        char tolerance[64];
        std::snprintf(tolerance, sizeof tolerance, "%a", impl->tolerance);
        stream << brepTextHeader << '\n'
               << "tolerance " << tolerance << '\n'
               << "bytes " << bytes.size() << " checksum " << Internal::checksumText(bytes) << '\n';
        std::string text;
        Internal::appendBase64Lines(bytes, text);
        text += "end\n";
        stream.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!stream) {
            return textError("the output stream failed");
        }
        return {};
    });
}

Result<Brep> Brep::read(std::istream &stream)
{
    return Internal::guarded("B-rep text", [&]() -> Result<Brep> {
        std::string line;
        if (!readLine(stream, line)) {
            return textError("the text is empty");
        }
        if (line != brepTextHeader) {
            return textError("the first line is not \"" + std::string(brepTextHeader) + "\"");
        }
        if (!readLine(stream, line) || line.rfind("tolerance ", 0) != 0) {
            return textError("the tolerance line is missing");
        }
        char *end = nullptr;
        const std::string toleranceText = line.substr(10);
        const double tolerance = std::strtod(toleranceText.c_str(), &end);
        if (end == toleranceText.c_str() || *end != '\0' || !(tolerance >= 0) || !std::isfinite(tolerance)) {
            return textError("the tolerance \"" + toleranceText + "\" is not a length");
        }
        if (!readLine(stream, line)) {
            return textError("the size line is missing");
        }
        std::istringstream sizeLine(line);
        std::string bytesWord, checksumWord, checksum;
        std::size_t size = 0;
        if (!(sizeLine >> bytesWord >> size >> checksumWord >> checksum) || bytesWord != "bytes" ||
            checksumWord != "checksum" || checksum.size() != 16) {
            return textError("the size line is broken");
        }
        std::string encoded;
        bool ended = false;
        while (readLine(stream, line)) {
            if (line == "end") {
                ended = true;
                break;
            }
            encoded += line;
        }
        if (!ended) {
            return textError("the text ends before its end line");
        }
        std::string bytes;
        if (!Internal::appendBase64(encoded, bytes)) {
            return textError("the data is not base64");
        }
        if (bytes.size() != size) {
            return textError("the data holds " + std::to_string(bytes.size()) + " bytes instead of " +
                             std::to_string(size));
        }
        if (Internal::checksumText(bytes) != checksum) {
            return textError("the checksum does not match the data");
        }
        bool vouched = false;
        const TopoDS_Shape shape = Internal::readShapeBytes(bytes, nullptr, &vouched);
        if (shape.IsNull()) {
            return textError("the data holds no shape");
        }
        // Bytes that the shape read from them writes back to exactly are settled: the
        // reader is deterministic, so the shape survives any further write and read bit
        // for bit and settling it would change nothing. That is the common case (the
        // program writes settled shapes); the kit's reader sees it as it reads, and one
        // write checks it where the reader cannot tell, where settling writes, reads and
        // writes every curve and surface.
        if (vouched || binaryOf(shape) == bytes) {
            return Access::settledBrep(shape, tolerance);
        }
        return Access::brep(shape, tolerance);
    });
}

} // namespace brepkit
