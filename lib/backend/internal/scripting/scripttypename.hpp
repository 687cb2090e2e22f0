/*
 * Composes the type texts as compile-time string views, passing the constants themselves as
 * template arguments. The plain names are views of literals; the variable templates at the end
 * wrap or join them with the pieces in detail, and Joined copies the characters into one static
 * array for each distinct sequence of pieces. A composed text is again such a constant, so it can
 * serve as a piece in turn, as listOfLists does with list<Element>. Nothing is built or allocated
 * at run time, and every view stays valid until the program ends.
 */
#pragma once

// The type texts that the help's signatures show for script function parameters. Each
// native value type has one text: a script type name, or a list or choice of them joined
// from constant pieces when the program is built.

#include <algorithm>
#include <array>
#include <string_view>

namespace zorv::backend::scripttype {

namespace detail {

// The pieces joined with nothing between them, in static storage.
template <const std::string_view &...Pieces>
struct Joined
{
    // The characters need a static member of their own because value only points at them. The
    // lambda runs at once, during compilation, and lets auto take the array type, whose length
    // depends on the pieces.
    static constexpr auto storage = [] {
        // The length is the sum without a terminating zero: list<documentItem> gives 1 + 12 + 3 =
        // 16. The trailing 0 keeps the fold valid for an empty pack.
        std::array<char, (Pieces.size() + ... + 0)> text{};
        // Each std::copy returns the position after its last character, where the next piece
        // starts. The comma fold runs from left to right, so the pieces land in the order of the
        // template arguments.
        auto out = text.begin();
        ((out = std::copy(Pieces.begin(), Pieces.end(), out)), ...);
        return text;
    }();
    // Must stay below storage, which its initializer reads. The size is given explicitly because
    // no zero ends the array, so data() alone must not be used as a C string.
    static constexpr std::string_view value{storage.data(), storage.size()};
};

// A string literal cannot be a template argument, so even the punctuation needs named constants
// that a reference can bind to.
inline constexpr std::string_view readonlyOpen = "readonly Readonly<";
inline constexpr std::string_view readonlyClose = ">[]";
// The parentheses hold a choice together: list<anyOf<polygon, assembly>> gives
// "(Polygon|Assembly)[]", while "Polygon|Assembly[]" would mean one Polygon or an array of
// Assembly.
inline constexpr std::string_view listOpen = "(";
inline constexpr std::string_view listClose = ")[]";
inline constexpr std::string_view choice = "|";

// First stands apart from Rest so that no bar precedes it; an empty choice therefore does not
// compile.
template <const std::string_view &First, const std::string_view &...Rest>
struct Alternatives
{
    // Every later type is first joined with its own bar: "Polygon", "|InnerOuterPolygon" and
    // "|Assembly" make 7 + 18 + 9 = 34 characters. A single type comes out unchanged, and a type
    // given twice appears twice.
    static constexpr std::string_view value = Joined<First, Joined<choice, Rest>::value...>::value;
};

} // namespace detail

// Being inline, each constant is one object in the whole program, so a template given it names the
// same specialization in every source file.
inline constexpr std::string_view number = "number";
inline constexpr std::string_view string = "string";
inline constexpr std::string_view boolean = "boolean";
inline constexpr std::string_view arrayBuffer = "ArrayBuffer";

inline constexpr std::string_view assembly = "Assembly";
inline constexpr std::string_view assemblyPath = "AssemblyPath";
inline constexpr std::string_view brep = "Brep";
inline constexpr std::string_view camera3 = "Camera3";
inline constexpr std::string_view coordinateSystem2 = "CoordinateSystem2";
inline constexpr std::string_view coordinateSystem3 = "CoordinateSystem3";
inline constexpr std::string_view fileType = "FileType";
inline constexpr std::string_view geometryEntity = "GeometryEntity";
inline constexpr std::string_view vector3 = "Vector3";

inline constexpr std::string_view point2 = "Point2";
inline constexpr std::string_view segment = "Segment";
inline constexpr std::string_view polygon = "Polygon";
inline constexpr std::string_view innerOuterPolygon = "InnerOuterPolygon";
inline constexpr std::string_view layered = "Layered";
inline constexpr std::string_view scene = "Scene";
inline constexpr std::string_view sceneSceneData = "SceneSceneData";
inline constexpr std::string_view sceneStyle = "SceneStyle";
inline constexpr std::string_view sceneLabel = "SceneLabel";
inline constexpr std::string_view sceneObjectData = "SceneObjectData";
inline constexpr std::string_view bendLineData = "BendLineData";
inline constexpr std::string_view renderSceneSettings = "RenderSceneSettings";

inline constexpr std::string_view twoDimRepresentation = "TwoDimRepresentation";
inline constexpr std::string_view bendDeduction = "BendDeduction";
inline constexpr std::string_view upperDieGroup = "UpperDieGroup";
inline constexpr std::string_view lowerDieGroup = "LowerDieGroup";
inline constexpr std::string_view dieGroupPriority = "DieGroupPriority";
inline constexpr std::string_view dieSelectorQuery = "DieSelectorQuery";
inline constexpr std::string_view bendDieAffectDistanceEntry = "BendDieAffectDistanceEntry";
inline constexpr std::string_view lstCreationParameters = "LstCreationParameters";
inline constexpr std::string_view camNestorInput = "CamNestorInput";
inline constexpr std::string_view camNestorConfig = "CamNestorConfig";
inline constexpr std::string_view nest3InputBin = "Nest3InputBin";
inline constexpr std::string_view nest3Part = "Nest3Part";

inline constexpr std::string_view documentItem = "DocumentItem";
inline constexpr std::string_view documentFormat = "DocumentFormat";

inline constexpr std::string_view unknown = "unknown";
inline constexpr std::string_view stringIndexedInterface = "StringIndexedInterface";

inline constexpr std::string_view vertex = "Vertex";
inline constexpr std::string_view graphNodeId = "GraphNodeId";
inline constexpr std::string_view graphNodeRootId = "GraphNodeRootId";
inline constexpr std::string_view workStepType = "WorkStepType";
inline constexpr std::string_view processType = "ProcessType";
inline constexpr std::string_view joining = "Joining";
inline constexpr std::string_view sheetFilter = "SheetFilter";
inline constexpr std::string_view articleAttributes = "ArticleAttributes";
inline constexpr std::string_view input = "Input";
inline constexpr std::string_view vertexWithMultiplicity = "VertexWithMultiplicity";
inline constexpr std::string_view vertexWithUserData = "VertexWithUserData";
inline constexpr std::string_view vertexWithProcessTypeData = "VertexWithProcessTypeData";
inline constexpr std::string_view dieChoiceMapEntry = "DieChoiceMapEntry";
inline constexpr std::string_view camCommand = "CamCommand";

inline constexpr std::string_view tableType = "TableType";
// One fixed name, not a choice composed with anyOf.
inline constexpr std::string_view anyTable = "AnyTable";
inline constexpr std::string_view connectionProperties = "ConnectionProperties";
inline constexpr std::string_view widgetConfig = "WidgetConfig";
inline constexpr std::string_view privateGuiData = "PrivateGuiData";

// The handles of running tasks that `getFutureResult` waits for.
inline constexpr std::string_view arrayBufferFuture = "ArrayBufferFuture";
inline constexpr std::string_view measurementScenesFuture = "MeasurementScenesFuture";
inline constexpr std::string_view booleanFuture = "BooleanFuture";
inline constexpr std::string_view polygonFuture = "PolygonFuture";
inline constexpr std::string_view nest3ResultFuture = "Nest3ResultFuture";
inline constexpr std::string_view twoDimRepOptionalFuture = "TwoDimRepOptionalFuture";

// An array that the function only reads: "readonly Readonly<Segment>[]".
template <const std::string_view &Element>
inline constexpr std::string_view readonlyList =
    detail::Joined<detail::readonlyOpen, Element, detail::readonlyClose>::value;

// An array of values of one kind: "(DocumentItem)[]".
template <const std::string_view &Element>
inline constexpr std::string_view list = detail::Joined<detail::listOpen, Element, detail::listClose>::value;

// An array of such arrays: "((Segment)[])[]".
template <const std::string_view &Element>
inline constexpr std::string_view listOfLists = detail::Joined<detail::listOpen, list<Element>, detail::listClose>::value;

// One of several types: "Polygon|InnerOuterPolygon|Assembly".
template <const std::string_view &...Types>
inline constexpr std::string_view anyOf = detail::Alternatives<Types...>::value;

} // namespace zorv::backend::scripttype
