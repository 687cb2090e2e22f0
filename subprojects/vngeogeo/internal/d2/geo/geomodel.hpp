/*
 * Holds a drawing as a tree of plain data objects that is built from the leaves up and read from
 * the root down. A builder fills point tables and elements first, gathers them into contours,
 * bendings, subparts and parts, and hands the finished header and part list to a TcGeoFile. A
 * consumer starts at header() and parts(), follows the shared pointers downwards and tells the
 * element kinds apart through a TiElementVisitor. Elements refer to points and attribute records
 * by number, so a number has a meaning only together with the tables of the part or subpart it
 * came from. The helper macros that generate the classes are undefined at the end, while the field
 * lists stay defined for code that includes this header.
 */
#pragma once

// The in-memory model of one GEO drawing file: a header and its parts, each part with its
// numbered points, free elements, contours, bendings, subparts, placed copies, key/value
// texts and attribute records.
//
// Every entity is a pair: an interface Ti... with one const getter per field, and an
// implementation Tc... that stores the fields and adds one setter per field. Readers of a
// model see the interfaces only; builders fill implementation objects and then share them
// as std::shared_ptr to the const interface. A shared object is never changed again. The
// model checks nothing: point numbers, attribute numbers and counts are stored as given.
//
// The fields of each class are listed once, in getter order (which is also their order in
// the file), by the TNGEO_..._FIELDS lists below; every list entry is
// X(kind, Type, getter, SetterSuffix), kind V for fields returned by value and R for
// fields returned by const reference. Generic code (the model comparison) walks the same
// lists.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace TnGeo {

// A plain value used both for positions (boxMin, centroid) and for directions (normal), so the
// context decides which one is meant. It is an aggregate whose left-out members become 0:
// Point3{3, 4} is (3, 4, 0).
struct Point3
{
    double x = 0;
    double y = 0;
    double z = 0;

    // Compares the three doubles exactly, without a tolerance: an x of 0.1 + 0.2 differs from an x
    // of 0.3, -0.0 equals 0.0, and a point holding a NaN is unequal even to itself. Comparing two
    // PointTable objects with == relies on this operator for the mapped values.
    friend bool operator==(const Point3 &, const Point3 &) = default;
};

// Sixteen values of a 4 x 4 transformation in file order: four lines of four values.
// A default matrix is all zero, not the identity.
using Matrix4 = std::array<double, 16>;

// These names are declared ahead because the containers below point to entities that are defined
// further down, and a std::shared_ptr member may name a type that is still incomplete. The vectors
// keep the order in which entries were added, whereas the maps iterate in ascending key order and
// hold one entry per key, so the order of insertion is lost there. Using == on a vector of these
// pointers compares addresses and not contents; a comparison of models has to follow the pointers.
class TiElement;
class TiContour;
class TiPartCopy;
class TiBending;
class TiSubpart;
class TiAttribute;
class TiPart;

using PointTable = std::map<int, Point3>;
using TextInfo = std::map<std::string, std::string>;
using Elements = std::vector<std::shared_ptr<const TiElement>>;
using Contours = std::vector<std::shared_ptr<const TiContour>>;
using PartCopies = std::vector<std::shared_ptr<const TiPartCopy>>;
using Bendings = std::vector<std::shared_ptr<const TiBending>>;
using Subparts = std::vector<std::shared_ptr<const TiSubpart>>;
using AttributeTable = std::map<int, std::shared_ptr<const TiAttribute>>;
using Parts = std::vector<std::shared_ptr<const TiPart>>;
using IntList = std::vector<int>;
using TextLines = std::vector<std::string>;

// The kind letter of a list entry is pasted onto TNGEO_RETURN_ to choose the return type: V yields
// Type, R yields const Type &. A Type in a list must not contain a bare comma, because the
// preprocessor would split it into two arguments. That is why the lists say PointTable and Matrix4
// and not std::map<int, Point3> or std::array<double, 16>.
#define TNGEO_RETURN_V(Type) Type
// The reference points into the object that was asked, so it is valid only while that object
// lives, and it shows the new value after a later call of the setter. A caller that needs the
// value for longer has to copy it.
#define TNGEO_RETURN_R(Type) const Type &
// Turns a list entry into a pure virtual getter. The setter suffix is not used here, but the
// parameter has to be present because the lists pass four arguments to whatever macro they are
// given.
#define TNGEO_GETTER(kind, Type, name, Name) [[nodiscard]] virtual TNGEO_RETURN_##kind(Type) name() const = 0;
// Produces the getter, the setter and the storage of one entry. X(V, int, partCount, PartCount)
// becomes int partCount() const, void setPartCount(int value) and int m_partCount{}. The empty
// braces matter: without them numbers and flags of a new object would be indeterminate, with them
// they start as 0 and false. The setter takes its argument by value and moves it, so a caller can
// pass a container with std::move and avoid a copy. The text ends in a private section, so a
// member written after it in a class needs its own public label.
#define TNGEO_FIELD(kind, Type, name, Name)                                                                       \
public:                                                                                                           \
    [[nodiscard]] TNGEO_RETURN_##kind(Type) name() const override { return m_##name; }                          \
    void set##Name(Type value) { m_##name = std::move(value); }                                                  \
                                                                                                                  \
private:                                                                                                          \
    Type m_##name{};
// Copies one field through the getter of the interface, so the source may be any implementation of
// it. It runs in the constructor body, after the braces in TNGEO_FIELD have given the members
// their defaults, and writes to the members directly. Since it walks the same list as the storage,
// a field added to a list is copied without further work.
#define TNGEO_COPY(kind, Type, name, Name) m_##name = other.name();

// Declares the interface Ti<Class> and the implementation Tc<Class> of one field list.
// The implementation can also be made from any object of the interface, copying every
// field (a copied container of shared pointers shares the same sub-objects).
#define TNGEO_ENTITY(Class, FIELDS)                                                                               \
    class Ti##Class                                                                                               \
    {                                                                                                             \
    public:                                                                                                       \
        virtual ~Ti##Class() = default;                                                                           \
        FIELDS(TNGEO_GETTER)                                                                                      \
    };                                                                                                            \
    class Tc##Class final : public Ti##Class                                                                      \
    {                                                                                                             \
    public:                                                                                                       \
        Tc##Class() = default;                                                                                    \
        explicit Tc##Class(const Ti##Class &other) { FIELDS(TNGEO_COPY) }                                        \
        FIELDS(TNGEO_FIELD)                                                                                       \
    };

// ---- header ----------------------------------------------------------------------------

// The general block (version to partCount), then the info block. The last seven fields
// exist in files of version 1.03 and later only.
#define TNGEO_HEADER_FIELDS(X)                                                                                    \
    X(V, double, version, Version)                                                                                \
    X(V, int, intValue1, IntValue1)                                                                               \
    X(R, std::string, date, Date)                                                                                 \
    X(V, Point3, boxMin, BoxMin)                                                                                  \
    X(V, Point3, boxMax, BoxMax)                                                                                  \
    X(V, double, area, Area)                                                                                      \
    X(V, int, intValue2, IntValue2)                                                                               \
    X(V, double, realValue1, RealValue1)                                                                          \
    X(V, int, intValue3, IntValue3)                                                                               \
    X(V, int, partCount, PartCount)                                                                               \
    X(R, std::string, name, Name)                                                                                 \
    X(R, std::string, text1, Text1)                                                                               \
    X(R, std::string, text2, Text2)                                                                               \
    X(R, std::string, text3, Text3)                                                                               \
    X(R, std::string, text4, Text4)                                                                               \
    X(R, std::string, material, Material)                                                                         \
    X(V, double, thickness, Thickness)                                                                            \
    X(R, std::string, text5, Text5)                                                                               \
    X(R, std::string, text6, Text6)                                                                               \
    X(R, std::string, text7, Text7)                                                                               \
    X(V, int, intValue4, IntValue4)                                                                               \
    X(V, int, intValue5, IntValue5)                                                                               \
    X(V, int, intValue6, IntValue6)                                                                               \
    X(V, int, intValue7, IntValue7)                                                                               \
    X(V, int, intValue8, IntValue8)                                                                               \
    X(V, int, intValue9, IntValue9)                                                                               \
    X(V, int, intValue10, IntValue10)                                                                             \
    X(V, int, intValue11, IntValue11)                                                                             \
    X(V, int, intValue12, IntValue12)                                                                             \
    X(R, std::string, text8, Text8)
// Fields that a builder does not set stay 0 or empty, so the model cannot tell a field that was
// absent from one that was present with the value 0 or an empty text; code that cares has to look
// at version(). The stored partCount is independent of the part list in TcGeoFile, and nothing
// here keeps the two equal.
TNGEO_ENTITY(Header, TNGEO_HEADER_FIELDS)

// ---- attribute records ---------------------------------------------------------------------

#define TNGEO_ATTRIBUTE_FIELDS(X)                                                                                 \
    X(V, int, number, Number)                                                                                     \
    X(V, int, type, Type)                                                                                         \
    X(R, TextLines, values, Values)
TNGEO_ENTITY(Attribute, TNGEO_ATTRIBUTE_FIELDS)

// ---- elements ----------------------------------------------------------------------------------

class TiArcSegment;
// The visitor needs the names of the element interfaces before they are defined, and those
// interfaces derive from TiElement, whose accept() needs the visitor. Declaring the names first
// breaks this circle, since references to incomplete types are enough for the signatures.
class TiArrowElement;
class TiCircleElement;
class TiConstructionCircleElement;
class TiConstructionLineElement;
class TiLineSegment;
class TiPointElement;
class TiQuadElement;
class TiTextElement;

// Sends code to the right element kind without casts. Calling accept() on an element pointer runs
// the override in the implementation class, which calls visit(*this); there the static type is
// known, and a TcArcSegment converts to TiArcSegment but to none of the other overloads, as the
// kind interfaces are siblings. Results have to be collected in the visitor, because visit()
// returns nothing. A new kind needs a forward declaration, a field list, its TNGEO_ELEMENT_KIND
// line and an overload here; as the overloads are pure virtual, concrete visitors do not compile
// as usable classes until they handle it.
class TiElementVisitor
{
public:
    virtual ~TiElementVisitor() = default;
    // Also receives fillets: they have no kind of their own and differ from other arcs only in
    // isFillet(). A visitor that has to tell them apart must ask for the flag.
    virtual void visit(const TiArcSegment &element) = 0;
    virtual void visit(const TiArrowElement &element) = 0;
    virtual void visit(const TiCircleElement &element) = 0;
    // Has the same fields as a circle element but is a separate type, so a visitor can treat
    // construction geometry differently without testing a flag.
    virtual void visit(const TiConstructionCircleElement &element) = 0;
    virtual void visit(const TiConstructionLineElement &element) = 0;
    // Also receives chamfers, which are line segments with isChamfer() set.
    virtual void visit(const TiLineSegment &element) = 0;
    virtual void visit(const TiPointElement &element) = 0;
    virtual void visit(const TiQuadElement &element) = 0;
    // Called once for the whole text, however many lines it has, so the visitor works out the
    // place of each line itself. With height 5 and lineGap 2 the lines lie 0, 7, 14 and so on
    // below the anchor, and this offset has to be turned by the angle as well. An empty lines()
    // leaves nothing to draw.
    virtual void visit(const TiTextElement &element) = 0;
};

// What every element kind has: its pen (colour 0 to 7, line type 0 solid, 1 dashed,
// 2 dotted, 3 dash-dot) and the numbers of the part's attribute records that apply to it.
#define TNGEO_ELEMENT_FIELDS(X)                                                                                   \
    X(V, int, color, Color)                                                                                       \
    X(V, int, lineType, LineType)                                                                                 \
    X(R, IntList, attributes, Attributes)

// The common base through which the Elements lists hold mixed kinds. It offers getters but no
// storage: each implementation derives from its own kind interface and generates the pen and
// attribute members again from TNGEO_ELEMENT_FIELDS. A field added to that list therefore reaches
// all kinds at once, including their copying constructors.
class TiElement
{
public:
    // The kind interfaces declare no destructor and rely on this virtual one, so that deleting an
    // element through a pointer to any of its interfaces destroys the implementation with its
    // attribute list.
    virtual ~TiElement() = default;
    TNGEO_ELEMENT_FIELDS(TNGEO_GETTER)
    virtual void accept(TiElementVisitor &visitor) const = 0;
};

// One element kind: its interface derives from TiElement and adds the kind's own getters;
// its implementation stores the common fields and its own ones.
#define TNGEO_ELEMENT_KIND(Class, FIELDS)                                                                         \
    class Ti##Class : public TiElement                                                                            \
    {                                                                                                             \
    public:                                                                                                       \
        FIELDS(TNGEO_GETTER)                                                                                      \
    };                                                                                                            \
    class Tc##Class final : public Ti##Class                                                                      \
    {                                                                                                             \
    public:                                                                                                       \
        Tc##Class() = default;                                                                                    \
        explicit Tc##Class(const Ti##Class &other) { TNGEO_ELEMENT_FIELDS(TNGEO_COPY) FIELDS(TNGEO_COPY) }       \
        void accept(TiElementVisitor &visitor) const override { visitor.visit(*this); }                          \
        TNGEO_ELEMENT_FIELDS(TNGEO_FIELD)                                                                         \
        FIELDS(TNGEO_FIELD)                                                                                       \
    };

// Point fields are point numbers of the enclosing part or subpart.
#define TNGEO_ARC_FIELDS(X)                                                                                       \
    X(V, int, centerPoint, CenterPoint)                                                                           \
    X(V, int, startPoint, StartPoint)                                                                             \
    X(V, int, endPoint, EndPoint)                                                                                 \
    X(V, int, direction, Direction) /* +1 counter-clockwise, -1 clockwise */                                     \
    X(V, bool, isFillet, Fillet)
// The two ends are keys into the point table of the enclosing part or subpart, not coordinates.
// The same key in a subpart and in its part can stand for two different points, so the element has
// to be resolved against the table of its own owner.
#define TNGEO_ARROW_FIELDS(X)                                                                                     \
    X(V, int, firstPoint, FirstPoint)                                                                             \
    X(V, int, secondPoint, SecondPoint)                                                                           \
    X(V, double, realValue1, RealValue1)                                                                          \
    X(V, double, realValue2, RealValue2)
// Used for circle elements and construction circles alike, so a change here alters both classes.
// The radius is a stored value because there is no point on the circumference to derive it from;
// an arc stores no radius, and it follows there from the distance between the centre and the start
// point. For a centre (0, 0) and a start (3, 4) that is 5.
#define TNGEO_CIRCLE_FIELDS(X)                                                                                    \
    X(V, int, centerPoint, CenterPoint)                                                                           \
    X(V, double, radius, Radius)
#define TNGEO_CONSTRUCTION_LINE_FIELDS(X)                                                                         \
    X(V, int, point, Point)                                                                                       \
    X(V, double, realValue1, RealValue1)                                                                          \
    X(V, double, realValue2, RealValue2)                                                                          \
    X(V, double, realValue3, RealValue3)
// Elements that name the same point number share that point: if one line ends at 2 and the next
// starts at 2, they meet exactly, with no comparison of coordinates. The fourth column of the last
// entry shows why getter and setter names are listed separately: isChamfer() is paired with
// setChamfer().
#define TNGEO_LINE_FIELDS(X)                                                                                      \
    X(V, int, startPoint, StartPoint)                                                                             \
    X(V, int, endPoint, EndPoint)                                                                                 \
    X(V, bool, isChamfer, Chamfer)
#define TNGEO_POINT_FIELDS(X) X(V, int, point, Point)
// The four points are numbers of type int. In the third entry Point3 is merely the setter suffix,
// giving setPoint3(int), and has nothing to do with the struct of that name; in the subpart list
// further down, the entry of the same name does hold coordinates.
#define TNGEO_QUAD_FIELDS(X)                                                                                      \
    X(V, int, point1, Point1)                                                                                     \
    X(V, int, point2, Point2)                                                                                     \
    X(V, int, point3, Point3)                                                                                     \
    X(V, int, point4, Point4)                                                                                     \
    X(V, int, intValue1, IntValue1)                                                                               \
    X(V, int, intValue2, IntValue2)
// The anchor of the first line is `position`; lines are drawn top line first, each
// height + lineGap below the one before, turned by `angle` degrees.
#define TNGEO_TEXT_FIELDS(X)                                                                                      \
    X(V, int, position, Position)                                                                                 \
    X(V, double, height, Height)                                                                                  \
    X(V, double, realValue1, RealValue1)                                                                          \
    X(V, double, realValue2, RealValue2)                                                                          \
    X(V, double, lineGap, LineGap)                                                                                \
    X(V, double, angle, Angle)                                                                                    \
    X(V, int, intValue1, IntValue1)                                                                               \
    X(V, int, intValue2, IntValue2)                                                                               \
    X(R, TextLines, lines, Lines)

// Each line defines an interface and its implementation, for instance TiArcSegment and
// TcArcSegment with setters from setColor() to setFillet(). A new element has point numbers of 0
// and a new arc has direction 0, which is neither of its two turning senses, so a builder has to
// set these fields before it shares the element.
TNGEO_ELEMENT_KIND(ArcSegment, TNGEO_ARC_FIELDS)
TNGEO_ELEMENT_KIND(ArrowElement, TNGEO_ARROW_FIELDS)
TNGEO_ELEMENT_KIND(CircleElement, TNGEO_CIRCLE_FIELDS)
TNGEO_ELEMENT_KIND(ConstructionCircleElement, TNGEO_CIRCLE_FIELDS)
TNGEO_ELEMENT_KIND(ConstructionLineElement, TNGEO_CONSTRUCTION_LINE_FIELDS)
TNGEO_ELEMENT_KIND(LineSegment, TNGEO_LINE_FIELDS)
TNGEO_ELEMENT_KIND(PointElement, TNGEO_POINT_FIELDS)
TNGEO_ELEMENT_KIND(QuadElement, TNGEO_QUAD_FIELDS)
TNGEO_ELEMENT_KIND(TextElement, TNGEO_TEXT_FIELDS)

// ---- contours, bendings, copies, subparts ----------------------------------------------------------

#define TNGEO_CONTOUR_FIELDS(X)                                                                                   \
    X(R, std::string, identifier, Identifier)                                                                     \
    X(V, int, number, Number)                                                                                     \
    X(V, int, type, Type) /* 24 closed, 25 open */                                                                \
    X(V, int, intValue1, IntValue1)                                                                               \
    X(V, int, intValue2, IntValue2)                                                                               \
    X(V, Point3, normal, Normal)                                                                                  \
    X(V, Point3, boxMin, BoxMin)                                                                                  \
    X(V, Point3, boxMax, BoxMax)                                                                                  \
    X(V, Point3, centroid, Centroid)                                                                              \
    X(V, double, area, Area)                                                                                      \
    X(V, int, intValue3, IntValue3)                                                                               \
    X(R, Elements, elements, Elements)                                                                            \
    X(R, Elements, additionalElements, AdditionalElements)
TNGEO_ENTITY(Contour, TNGEO_CONTOUR_FIELDS)

#define TNGEO_BENDING_FIELDS(X)                                                                                   \
    X(V, int, kind, Kind)                                                                                         \
    X(V, int, kindParameter, KindParameter)                                                                       \
    X(V, int, kindFlag, KindFlag)                                                                                 \
    X(V, double, angle, Angle) /* degrees */                                                                      \
    X(V, double, kindAngle, KindAngle)                                                                            \
    X(V, double, innerRadius, InnerRadius)                                                                        \
    X(V, double, realValue, RealValue)                                                                            \
    X(V, double, sharpDeduction, SharpDeduction)                                                                  \
    X(R, std::string, upperDieGroup, UpperDieGroup)                                                               \
    X(R, std::string, lowerDieGroup, LowerDieGroup)                                                               \
    X(R, IntList, attributes, Attributes)                                                                         \
    X(R, Elements, elements, Elements)
TNGEO_ENTITY(Bending, TNGEO_BENDING_FIELDS)

#define TNGEO_PART_COPY_FIELDS(X)                                                                                 \
    X(R, std::string, name, Name)                                                                                 \
    X(V, int, number, Number)                                                                                     \
    X(V, Matrix4, transformation, Transformation)                                                                 \
    X(R, TextInfo, textInfo, TextInfo)
TNGEO_ENTITY(PartCopy, TNGEO_PART_COPY_FIELDS)

// A subpart numbers its own points; its elements and contours refer to them.
#define TNGEO_SUBPART_FIELDS(X)                                                                                   \
    X(R, std::string, name, Name)                                                                                 \
    X(R, std::string, technology, Technology)                                                                     \
    X(R, std::string, text, Text)                                                                                 \
    X(V, Point3, point1, Point1)                                                                                  \
    X(V, Point3, point2, Point2)                                                                                  \
    X(V, Point3, point3, Point3)                                                                                  \
    X(V, double, realValue, RealValue)                                                                            \
    X(V, int, intValue, IntValue)                                                                                 \
    X(R, PointTable, points, Points)                                                                              \
    X(R, Elements, elements, Elements)                                                                            \
    X(R, Elements, additionalElements, AdditionalElements)                                                        \
    X(R, Contours, contours, Contours)
TNGEO_ENTITY(Subpart, TNGEO_SUBPART_FIELDS)

// ---- parts and the file --------------------------------------------------------------------------

// The part block, then the part's containers. `contourCount` is the number of contours
// that the writer of the file declared.
#define TNGEO_PART_FIELDS(X)                                                                                      \
    X(R, std::string, name, Name)                                                                                 \
    X(R, std::string, technology, Technology)                                                                     \
    X(R, std::string, text, Text)                                                                                 \
    X(V, Point3, normal, Normal)                                                                                  \
    X(V, Matrix4, transformation, Transformation)                                                                 \
    X(V, Point3, boxMin, BoxMin)                                                                                  \
    X(V, Point3, boxMax, BoxMax)                                                                                  \
    X(V, Point3, centroid, Centroid)                                                                              \
    X(V, double, area, Area)                                                                                      \
    X(V, int, contourCount, ContourCount)                                                                         \
    X(V, int, intValue2, IntValue2)                                                                               \
    X(V, int, intValue3, IntValue3)                                                                               \
    X(V, int, intValue4, IntValue4)                                                                               \
    X(V, int, intValue5, IntValue5)                                                                               \
    X(R, PointTable, points, Points)                                                                              \
    X(R, Elements, elements, Elements)                                                                            \
    X(R, Contours, contours, Contours)                                                                            \
    X(R, PartCopies, partCopies, PartCopies)                                                                      \
    X(R, Bendings, bendings, Bendings)                                                                            \
    X(R, Subparts, subparts, Subparts)                                                                            \
    X(R, TextInfo, textInfo, TextInfo)                                                                            \
    X(R, AttributeTable, attributes, Attributes)                                                                  \
    X(R, AttributeTable, bendAttributes, BendAttributes)
TNGEO_ENTITY(Part, TNGEO_PART_FIELDS)

class TiGeoFile
{
public:
    virtual ~TiGeoFile() = default;
    // Returns a reference and not a pointer, so a file has a header from the start, if only one
    // with default values. The reference is tied to the lifetime of the file object.
    [[nodiscard]] virtual const TiHeader &header() const = 0;
    // The list belongs to the file object, but its parts are shared: a copied pointer keeps its
    // part, with everything below it, alive after the file object is gone.
    [[nodiscard]] virtual const Parts &parts() const = 0;
};

// Written out by hand because the header is stored as TcHeader but returned as TiHeader, while
// TNGEO_ENTITY uses a single type for the member and its getter. Copying such an object copies the
// header fields but only the pointers to the parts, so both files then share the same part
// objects.
class TcGeoFile final : public TiGeoFile
{
public:
    [[nodiscard]] const TiHeader &header() const override { return m_header; }
    [[nodiscard]] const Parts &parts() const override { return m_parts; }
    // Takes the implementation type by value and moves it in. The constructor of TcHeader from the
    // interface is explicit, so the header of another file has to be passed as
    // TcHeader(other.header()). That is also the way to change a single field of a header that can
    // only be read: copy it, call the setter, then set the copy here.
    void setHeader(TcHeader header) { m_header = std::move(header); }
    // Replaces the whole list and gives up this file's share in the former parts; a part that
    // nobody else holds is destroyed, and iterators into the old list become invalid. The
    // partCount of the header is left as it was, so a builder that goes from two parts to three
    // has to set it to 3 itself.
    void setParts(Parts parts) { m_parts = std::move(parts); }

private:
    TcHeader m_header;
    Parts m_parts;
};

// The one failure of the reader: the message and the number of the line (from 1) at which
// it stopped. what() is "ERROR in line " + number + ": " + message.
class TcReadException : public std::runtime_error
{
public:
    TcReadException(std::string text, std::uint64_t lineNumber);

    // The bare message without the line prefix that what() carries, for callers that present the
    // line number in their own way. The reference ends with the exception object, so a handler
    // that keeps the text has to copy it.
    [[nodiscard]] const std::string &text() const { return m_text; }
    [[nodiscard]] std::uint64_t lineNumber() const { return m_lineNumber; }

private:
    // Kept beside the string of std::runtime_error, which holds the combined message and gives
    // access to it only through what(); without this member text() would have to cut the prefix
    // off again.
    std::string m_text;
    std::uint64_t m_lineNumber;
};

// A coordinate of the file beyond the reach of models: the text is well formed, and its
// drawing cannot be used. text() names the entity, its line and the coordinate.
class TcReachException : public TcReadException
{
public:
    using TcReadException::TcReadException;
};

#undef TNGEO_ENTITY
#undef TNGEO_ELEMENT_KIND
#undef TNGEO_FIELD
#undef TNGEO_GETTER
#undef TNGEO_COPY
#undef TNGEO_RETURN_V
#undef TNGEO_RETURN_R

} // namespace TnGeo
