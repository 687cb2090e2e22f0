// The STEP translator: STEP text to a structure of definitions, instances and bodies,
// and back, through Open CASCADE's XCAF translator (names, placements, instances,
// colours; lengths in millimetres).
//
// Built as a module of its own that the kit loads on the first translation: the
// translator's libraries (with the visualisation libraries that XCAF needs) cost more at
// every start of the program than most runs spend, and most runs translate nothing.
//
// The translator keeps global state (its parameters, the default messenger), so every
// translation holds one lock; while it runs, the translator's messages go to the
// caller's stream instead of standard output.

#include "solidinternal.hpp"
#include "shapecheck.hpp"
#include "solidorientation.hpp"
#include "stepexchange.hpp"
#include "steptext.hpp"

#include "brepkit/kitparallel.hpp"

#include "vnstd/vnreach.hpp"

#include <APIHeaderSection_MakeHeader.hxx>
#include <BRep_Tool.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <IFSelect_WorkLibrary.hxx>
#include <Interface_InterfaceModel.hxx>
#include <Interface_Check.hxx>
#include <Interface_CheckIterator.hxx>
#include <Interface_EntityIterator.hxx>
#include <Interface_GTool.hxx>
#include <Interface_GeneralModule.hxx>
#include <Interface_Graph.hxx>
#include <Interface_ReportEntity.hxx>
#include <Interface_HArray1OfHAsciiString.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Controller.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Reader.hxx>
#include <STEPControl_Writer.hxx>
#include <StepBasic_Product.hxx>
#include <StepBasic_ProductDefinition.hxx>
#include <StepBasic_ProductDefinitionFormation.hxx>
#include <StepBasic_NamedUnit.hxx>
#include <StepBasic_UncertaintyMeasureWithUnit.hxx>
#include <StepBasic_Unit.hxx>
#include <STEPConstruct_UnitContext.hxx>
#include <STEPControl_ActorRead.hxx>
#include <StepData_GlobalFactors.hxx>
#include <StepRepr_RepresentationContext.hxx>
#include <StepGeom_CartesianPoint.hxx>
#include <StepGeom_Curve.hxx>
#include <StepGeom_GeometricRepresentationItem.hxx>
#include <StepGeom_Pcurve.hxx>
#include <StepRepr_DefinitionalRepresentation.hxx>
#include <StepRepr_AssemblyComponentUsage.hxx>
#include <StepRepr_ItemDefinedTransformation.hxx>
#include <StepRepr_MappedItem.hxx>
#include <StepRepr_NextAssemblyUsageOccurrence.hxx>
#include <StepRepr_ProductDefinitionShape.hxx>
#include <StepRepr_PropertyDefinitionRepresentation.hxx>
#include <StepRepr_Representation.hxx>
#include <StepRepr_RepresentationMap.hxx>
#include <StepRepr_RepresentationRelationship.hxx>
#include <ShapeAnalysis_Edge.hxx>
#include <StepShape_ContextDependentShapeRepresentation.hxx>
#include <StepShape_Edge.hxx>
#include <StepShape_Face.hxx>
#include <StepShape_OrientedEdge.hxx>
#include <StepShape_Vertex.hxx>
#include <StepShape_ManifoldSolidBrep.hxx>
#include <StepShape_ShapeDefinitionRepresentation.hxx>
#include <StepShape_ShellBasedSurfaceModel.hxx>
#include <StepShape_TopologicalRepresentationItem.hxx>
#include <StepData_Protocol.hxx>
#include <StepData_StepModel.hxx>
#include <StepData_StepWriter.hxx>
#include <TCollection_AsciiString.hxx>
#include <TCollection_ExtendedString.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TDF_Label.hxx>
#include <TDF_LabelMapHasher.hxx>
#include <TDF_LabelSequence.hxx>
#include <NCollection_DataMap.hxx>
#include <TopExp.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_DataMapOfShapeInteger.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <Transfer_FinderProcess.hxx>
#include <Transfer_TransientProcess.hxx>
#include <TransferBRep.hxx>
#include <TransferBRep_ShapeMapper.hxx>
#include <Transfer_Binder.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XSControl_TransferReader.hxx>
#include <XSControl_TransferWriter.hxx>
#include <XSControl_WorkSession.hxx>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace brepkit {

namespace {

using Internal::SolidAccess;

std::mutex &translatorMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Parameters of the translator that every translation uses; set once.
void initTranslator()
{
    static std::once_flag once;
    std::call_once(once, [] {
        STEPCAFControl_Controller::Init();
        Interface_Static::SetCVal("xstep.cascade.unit", "MM");
        Interface_Static::SetCVal("write.step.unit", "MM");
        Interface_Static::SetIVal("write.precision.mode", 2);
        Interface_Static::SetRVal("write.precision.val", 1e-4);
    });
}

class StreamPrinter : public Message_Printer
{
public:
    explicit StreamPrinter(std::ostream &stream) : stream(stream) { SetTraceLevel(Message_Warning); }

protected:
    void send(const TCollection_AsciiString &text, const Message_Gravity gravity) const override
    {
        if (gravity >= myTraceLevel) {
            stream << text.ToCString() << '\n';
        }
    }

private:
    std::ostream &stream;
};

// Sends the default messenger's output to the stream for the lifetime of the object.
class MessageCapture
{
public:
    explicit MessageCapture(std::ostream &stream) : messenger(Message::DefaultMessenger()), printer(new StreamPrinter(stream))
    {
        saved = messenger->Printers();
        messenger->ChangePrinters().Clear();
        messenger->AddPrinter(printer);
    }
    ~MessageCapture()
    {
        messenger->ChangePrinters() = saved;
    }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

private:
    Handle(Message_Messenger) messenger;
    Handle(Message_Printer) printer;
    Message_SequenceOfPrinters saved;
};

// A name as UTF-8. The translator hands names on in UTF-16, decoded from the file's
// strings (their escapes and raw bytes, see steptext.hpp); a lone surrogate (a damaged
// \X2\ escape) becomes U+FFFD.
std::string utf8Of(const TCollection_ExtendedString &text)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.Length()));
    const auto append = [&out](std::uint32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    constexpr std::uint32_t replacement = 0xFFFD;
    for (int i = 1; i <= text.Length(); ++i) {
        const auto c = static_cast<std::uint32_t>(text.Value(i));
        if (c >= 0xD800 && c <= 0xDBFF && i < text.Length()) {
            const auto low = static_cast<std::uint32_t>(text.Value(i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                append(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        append(c >= 0xD800 && c <= 0xDFFF ? replacement : c);
    }
    return out;
}

// Reads the text where it lies: a copy of a model of 100 MB is 100 MB more at the
// translator's peak.
class TextBuffer : public std::streambuf
{
public:
    explicit TextBuffer(std::string_view text)
    {
        char *begin = const_cast<char *>(text.data()); // only read
        setg(begin, begin, begin + text.size());
    }
};

std::optional<std::string> headerText(const Handle(TCollection_HAsciiString) &text)
{
    if (text.IsNull() || text->Length() == 0) {
        return std::nullopt;
    }
    return std::string(text->ToCString());
}

Placement placementOf(const gp_Trsf &trsf)
{
    Placement p;
    const gp_XYZ t = trsf.TranslationPart();
    p.origin = {t.X(), t.Y(), t.Z()};
    const gp_Mat m = trsf.VectorialPart();
    const double scale = std::abs(trsf.ScaleFactor()) > 0 ? std::abs(trsf.ScaleFactor()) : 1.0;
    p.xAxis = {m(1, 1) / scale, m(2, 1) / scale, m(3, 1) / scale};
    p.yAxis = {m(1, 2) / scale, m(2, 2) / scale, m(3, 2) / scale};
    return p;
}

gp_Trsf trsfOf(const Placement &p)
{
    const gp_Vec x = Internal::toOcct(p.xAxis);
    const gp_Vec y = Internal::toOcct(p.yAxis);
    const gp_Vec z = x.Crossed(y);
    gp_Trsf trsf;
    trsf.SetValues(x.X(), y.X(), z.X(), p.origin.x, x.Y(), y.Y(), z.Y(), p.origin.y, x.Z(), y.Z(), z.Z(), p.origin.z);
    return trsf;
}

std::optional<Rgb> colorOf(const Handle(XCAFDoc_ColorTool) &tool, const TDF_Label &label)
{
    Quantity_Color c;
    if (tool->GetColor(label, XCAFDoc_ColorSurf, c) || tool->GetColor(label, XCAFDoc_ColorGen, c)) {
        double r = 0, g = 0, b = 0;
        c.Values(r, g, b, Quantity_TOC_sRGB);
        return Rgb{r, g, b};
    }
    return std::nullopt;
}

// The bodies of a part's shape: every solid, every shell outside a solid, and the faces
// outside shells together; a shape of curves alone gives one body without faces.
std::vector<TopoDS_Shape> bodiesOf(const TopoDS_Shape &shape)
{
    std::vector<TopoDS_Shape> bodies;
    if (shape.IsNull()) {
        return bodies;
    }
    if (shape.ShapeType() == TopAbs_SOLID || shape.ShapeType() == TopAbs_SHELL || shape.ShapeType() == TopAbs_FACE) {
        bodies.push_back(shape);
        return bodies;
    }
    for (TopExp_Explorer ex(shape, TopAbs_SOLID); ex.More(); ex.Next()) {
        bodies.push_back(ex.Current());
    }
    for (TopExp_Explorer ex(shape, TopAbs_SHELL, TopAbs_SOLID); ex.More(); ex.Next()) {
        bodies.push_back(ex.Current());
    }
    BRep_Builder builder;
    TopoDS_Compound loose;
    builder.MakeCompound(loose);
    bool anyFace = false;
    for (TopExp_Explorer ex(shape, TopAbs_FACE, TopAbs_SHELL); ex.More(); ex.Next()) {
        builder.Add(loose, ex.Current());
        anyFace = true;
    }
    if (anyFace) {
        bodies.push_back(loose);
    }
    if (bodies.empty()) {
        TopExp_Explorer edges(shape, TopAbs_EDGE);
        if (edges.More()) {
            bodies.push_back(shape);
        }
    }
    return bodies;
}

Error refusal(StepRefusal why, const std::string &message)
{
    return Error{"STEP import: " + message, static_cast<int>(why)};
}

// Whether some edge of the shape bounds one face only: a closed body has none.
bool hasFreeEdges(const TopoDS_Shape &shape)
{
    TopTools_IndexedDataMapOfShapeListOfShape faces;
    TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i) {
        if (faces(i).Extent() < 2 && !BRep_Tool::Degenerated(TopoDS::Edge(faces.FindKey(i)))) {
            return true;
        }
    }
    return false;
}

// A body that came out of the translation unsound: not valid, or a solid whose shells
// have edges with one face only (a face of it was lost).
std::optional<std::string> unsoundShape(const TopoDS_Shape &shape)
{
    // The faces are checked in parallel: the check would otherwise add a third to the import.
    if (!Internal::validShape(shape)) {
        return std::string("is not a valid shape");
    }
    if (shape.ShapeType() == TopAbs_SOLID && hasFreeEdges(shape)) {
        return std::string("is a solid that is not closed");
    }
    return std::nullopt;
}

// Orients the solids of a body (orientShellsOutwards) and then checks the body: what made
// it unsound, if anything. The volumes that tell whether a shell is to be turned leave the
// body as it is, so the check of the body runs beside them (on `parallel`'s threads); where
// a shell is then turned, the body is checked again as it is now. So the fault is the one
// of orienting first and checking after.
std::optional<std::string> orientedAndChecked(const TopoDS_Shape &body, const ParallelFor &parallel)
{
    // Each solid once: a solid placed twice in the body shares its list of shells.
    std::vector<TopoDS_Shape> solids;
    TopTools_IndexedMapOfShape seen;
    for (TopExp_Explorer ex(body, TopAbs_SOLID); ex.More(); ex.Next()) {
        if (static_cast<std::size_t>(seen.Add(ex.Current().Located(TopLoc_Location()))) > solids.size()) {
            solids.push_back(ex.Current());
        }
    }
    std::vector<std::vector<bool>> turns(solids.size());
    std::optional<std::string> fault;
    forEachIndex(parallel, solids.size() + 1, [&](std::size_t j) {
        if (j < solids.size()) {
            turns[j] = Internal::shellsToTurn(solids[j]);
        } else {
            fault = unsoundShape(body);
        }
    });
    bool turned = false;
    for (std::size_t j = 0; j < solids.size(); ++j) {
        turned = Internal::turnShells(solids[j], turns[j]) || turned;
    }
    return turned ? unsoundShape(body) : fault;
}

// A solid of the file that the translation gave as an open shape: the translator makes a
// shell of a solid whose faces do not close, so the loss shows only against the file.
std::optional<Error> openedSolid(const Handle(XSControl_WorkSession) &session)
{
    const Handle(XSControl_TransferReader) &transfer = session->TransferReader();
    const auto model = Handle(StepData_StepModel)::DownCast(session->Model());
    if (transfer.IsNull() || transfer->TransientProcess().IsNull() || model.IsNull()) {
        return std::nullopt;
    }
    for (int i = 1; i <= model->NbEntities(); ++i) {
        const auto solid = Handle(StepShape_ManifoldSolidBrep)::DownCast(model->Value(i));
        if (solid.IsNull()) {
            continue;
        }
        const TopoDS_Shape shape = TransferBRep::ShapeResult(transfer->TransientProcess(), solid);
        if (shape.IsNull()) {
            continue;
        }
        TopExp_Explorer solids(shape, TopAbs_SOLID);
        if (!solids.More() || hasFreeEdges(shape)) {
            return refusal(StepRefusal::geometryLost,
                           "the solid #" + std::to_string(model->IdentLabel(solid)) + " came out of the translation open");
        }
    }
    return std::nullopt;
}

// The entities whose damage the shape translation carries into the parts: geometry,
// topology, representations and their relations, and the product structure. Damage
// elsewhere (tolerances, presentation, annotations) leaves the parts as they are.
bool carriesShape(const Handle(Standard_Transient) &entity)
{
    return entity->IsKind(STANDARD_TYPE(StepGeom_GeometricRepresentationItem)) ||
           entity->IsKind(STANDARD_TYPE(StepShape_TopologicalRepresentationItem)) ||
           entity->IsKind(STANDARD_TYPE(StepRepr_MappedItem)) ||
           entity->IsKind(STANDARD_TYPE(StepRepr_RepresentationMap)) ||
           entity->IsKind(STANDARD_TYPE(StepRepr_Representation)) ||
           entity->IsKind(STANDARD_TYPE(StepRepr_RepresentationRelationship)) ||
           entity->IsKind(STANDARD_TYPE(StepRepr_ItemDefinedTransformation)) ||
           entity->IsKind(STANDARD_TYPE(StepRepr_PropertyDefinitionRepresentation)) ||
           entity->IsKind(STANDARD_TYPE(StepShape_ContextDependentShapeRepresentation)) ||
           entity->IsKind(STANDARD_TYPE(StepRepr_ProductDefinitionShape)) ||
           entity->IsKind(STANDARD_TYPE(StepRepr_AssemblyComponentUsage)) ||
           entity->IsKind(STANDARD_TYPE(StepBasic_ProductDefinition)) ||
           entity->IsKind(STANDARD_TYPE(StepBasic_ProductDefinitionFormation)) ||
           entity->IsKind(STANDARD_TYPE(StepBasic_Product));
}

// What the reader found wrong with the file's structure, where the translation would
// follow it: the translator hands on null references for such entities.
std::optional<Error> damagedEntities(const Handle(StepData_StepModel) &model)
{
    const Handle(Interface_Check) &global = model->GlobalCheck(Standard_True);
    if (!global.IsNull() && global->NbFails() > 0) {
        return refusal(StepRefusal::damagedStructure, global->CFail(1));
    }
    for (int i = 1; i <= model->NbEntities(); ++i) {
        const Handle(Interface_Check) &check = model->Check(i, Standard_True);
        if (check.IsNull() || check->NbFails() == 0) {
            continue;
        }
        const Handle(Standard_Transient) entity = model->Value(i);
        if (!entity.IsNull() && carriesShape(entity)) {
            return refusal(StepRefusal::damagedStructure, "#" + std::to_string(model->IdentLabel(entity)) + " (" +
                                                              entity->DynamicType()->Name() + "): " + check->CFail(1));
        }
    }
    return std::nullopt;
}

// References that the file's types allow but the translation cannot take, since it uses
// them as the narrower type without a check: a pcurve's parameter curve must be a curve.
std::optional<Error> untranslatableReferences(const Handle(StepData_StepModel) &model)
{
    for (int i = 1; i <= model->NbEntities(); ++i) {
        const auto pcurve = Handle(StepGeom_Pcurve)::DownCast(model->Value(i));
        if (pcurve.IsNull()) {
            continue;
        }
        const Handle(StepRepr_DefinitionalRepresentation) curve = pcurve->ReferenceToCurve();
        if (curve.IsNull() || curve->NbItems() < 1 ||
            Handle(StepGeom_Curve)::DownCast(curve->ItemsValue(1)).IsNull()) {
            return refusal(StepRefusal::damagedStructure,
                           "#" + std::to_string(model->IdentLabel(pcurve)) + " (StepGeom_Pcurve) has no curve");
        }
    }
    return std::nullopt;
}

// Depth-first search of a graph by node number for a node that reaches itself.
template <typename Children>
std::optional<int> nodeOnCycle(int count, const Children &children)
{
    enum Mark : unsigned char { unseen, open, done };
    std::vector<Mark> marks(static_cast<std::size_t>(count), unseen);
    std::vector<std::pair<int, std::size_t>> stack;
    for (int start = 0; start < count; ++start) {
        if (marks[start] != unseen) {
            continue;
        }
        marks[start] = open;
        stack.emplace_back(start, 0);
        while (!stack.empty()) {
            auto &[node, next] = stack.back();
            const std::vector<int> &out = children(node);
            if (next == out.size()) {
                marks[node] = done;
                stack.pop_back();
                continue;
            }
            const int child = out[next++];
            if (marks[child] == open) {
                return child;
            }
            if (marks[child] == unseen) {
                marks[child] = open;
                stack.emplace_back(child, 0);
            }
        }
    }
    return std::nullopt;
}

// An entity that refers to itself, directly or through others (an oriented edge whose edge
// is an oriented edge of the same loop): the translator follows references by recursion,
// without end on such a loop. Each entity's references are listed once, as the model's
// graph lists them (an entity that the reader took as a report refers through its
// content); a graph of the model would list them once to be made and again for each
// entity asked.
std::optional<Error> referenceCycle(const Handle(StepData_StepModel) &model)
{
    const int count = model->NbEntities() + 1;
    std::vector<std::vector<int>> shared(static_cast<std::size_t>(count));
    const Handle(Interface_GTool) tool = model->GTool();
    for (int i = 1; i < count && !tool.IsNull(); ++i) {
        Handle(Standard_Transient) entity = model->Value(i);
        if (model->IsRedefinedContent(i)) {
            entity = model->ReportEntity(i)->Content();
        }
        Handle(Interface_GeneralModule) module;
        int kind = 0;
        Interface_EntityIterator it;
        if (tool->Select(entity, module, kind)) {
            module->FillShared(model, kind, entity, it);
        }
        for (; it.More(); it.Next()) {
            const int j = model->Number(it.Value());
            if (j > 0) {
                shared[i].push_back(j);
            }
        }
    }
    const auto looped = nodeOnCycle(count, [&shared](int node) -> const std::vector<int> & { return shared[node]; });
    if (!looped) {
        return std::nullopt;
    }
    const Handle(Standard_Transient) entity = model->Value(*looped);
    return refusal(StepRefusal::damagedStructure, "#" + std::to_string(model->IdentLabel(entity)) + " (" +
                                                      entity->DynamicType()->Name() + ") refers to itself");
}

// The entities of a model count the references to them, so that a loop of references (an
// oriented edge that is its own edge, or the edge of another oriented edge of the loop)
// keeps its entities alive after the model has gone. A model that is refused lets its
// oriented edges, through which such loops run, drop their edges first.
void releaseEdgeElements(const Handle(StepData_StepModel) &model)
{
    for (int i = 1; i <= model->NbEntities(); ++i) {
        const auto edge = Handle(StepShape_OrientedEdge)::DownCast(model->Value(i));
        if (!edge.IsNull()) {
            edge->SetEdgeElement(Handle(StepShape_Edge)());
        }
    }
}

// An assembly of the file that contains itself, directly or through its components: the
// translator would cut the loop somewhere and lose the structure.
std::optional<Error> assemblyCycle(const Handle(StepData_StepModel) &model)
{
    const int count = model->NbEntities() + 1;
    std::vector<std::vector<int>> components(static_cast<std::size_t>(count));
    for (int i = 1; i < count; ++i) {
        const auto usage = Handle(StepRepr_AssemblyComponentUsage)::DownCast(model->Value(i));
        if (usage.IsNull() || usage->RelatingProductDefinition().IsNull() ||
            usage->RelatedProductDefinition().IsNull()) {
            continue;
        }
        const int relating = model->Number(usage->RelatingProductDefinition());
        const int related = model->Number(usage->RelatedProductDefinition());
        if (relating > 0 && related > 0) {
            components[relating].push_back(related);
        }
    }
    const auto looped = nodeOnCycle(count, [&components](int node) -> const std::vector<int> & { return components[node]; });
    if (!looped) {
        return std::nullopt;
    }
    return refusal(StepRefusal::cyclicAssembly,
                   "the assembly #" + std::to_string(model->IdentLabel(model->Value(*looped))) + " contains itself");
}

// The same for the structure of definitions as the translator made it.
std::optional<Error> definitionCycle(const StepModel &model)
{
    std::vector<std::vector<int>> children(model.definitions.size());
    for (std::size_t d = 0; d < model.definitions.size(); ++d) {
        for (const StepInstance &child : model.definitions[d].children) {
            children[d].push_back(static_cast<int>(child.definition));
        }
    }
    const auto looped = nodeOnCycle(static_cast<int>(children.size()),
                                    [&children](int node) -> const std::vector<int> & { return children[node]; });
    if (!looped) {
        return std::nullopt;
    }
    return refusal(StepRefusal::cyclicAssembly,
                   "the assembly \"" + model.definitions[*looped].name + "\" contains itself");
}

// The first failure that the transfer recorded, with the file's number of its entity.
std::optional<Error> transferFailure(const Handle(XSControl_WorkSession) &session, std::ostream &messages)
{
    const Handle(XSControl_TransferReader) &transfer = session->TransferReader();
    if (transfer.IsNull() || transfer->TransientProcess().IsNull()) {
        return std::nullopt;
    }
    const Interface_CheckIterator checks = transfer->TransientProcess()->CheckList(Standard_True);
    for (checks.Start(); checks.More(); checks.Next()) {
        const Handle(Interface_Check) &check = checks.Value();
        if (check.IsNull() || check->NbFails() == 0) {
            continue;
        }
        checks.Print(messages, session->Model(), Standard_True);
        const Handle(Standard_Transient) entity = check->Entity();
        const auto model = Handle(StepData_StepModel)::DownCast(session->Model());
        const std::string where = !entity.IsNull() && !model.IsNull() && model->Number(entity) > 0
                                      ? "#" + std::to_string(model->IdentLabel(entity)) + ": "
                                      : std::string();
        return refusal(StepRefusal::geometryLost, "the translation failed on " + where + check->CFail(1));
    }
    return std::nullopt;
}

// The file's number of the entity that the translation made the edge, vertex or face of,
// as "#N"; empty when none is found.
std::string entityOfShape(const Handle(XSControl_WorkSession) &session, const TopoDS_Shape &shape)
{
    const Handle(XSControl_TransferReader) &transfer = session->TransferReader();
    const auto model = Handle(StepData_StepModel)::DownCast(session->Model());
    if (transfer.IsNull() || transfer->TransientProcess().IsNull() || model.IsNull() || shape.IsNull()) {
        return {};
    }
    const Handle(Standard_Type) kind = shape.ShapeType() == TopAbs_EDGE     ? STANDARD_TYPE(StepShape_Edge)
                                       : shape.ShapeType() == TopAbs_VERTEX ? STANDARD_TYPE(StepShape_Vertex)
                                                                            : STANDARD_TYPE(StepShape_Face);
    for (int i = 1; i <= model->NbEntities(); ++i) {
        const Handle(Standard_Transient) &entity = model->Value(i);
        if (entity.IsNull() || !entity->IsKind(kind) || entity->IsKind(STANDARD_TYPE(StepShape_OrientedEdge))) {
            continue;
        }
        const TopoDS_Shape made = TransferBRep::ShapeResult(transfer->TransientProcess(), entity);
        if (!made.IsNull() && made.TShape() == shape.TShape()) {
            return "#" + std::to_string(model->IdentLabel(entity));
        }
    }
    return {};
}

// A length in millimetres as a reason gives it: four digits, whatever the locale.
std::string roughly(double mm)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, mm, std::chars_format::general, 4);
    return error == std::errc() ? std::string(text, end) : vnreach::numberText(mm);
}

// A body whose pieces the translation made fit only by closing a gap wider than its
// largest tolerance (read.maxprecision.val, 1 mm): the translator gives every edge and
// vertex the tolerance that covers its gap and goes on without a failure, and the body is
// valid to the kit, but its measures (a volume of half the part's) do not hold. Names the
// edge and the face it lies farthest off, or the vertex.
std::optional<std::string> unfittingShape(const TopoDS_Shape &body, const Handle(XSControl_WorkSession) &session)
{
    const Internal::ShapeGap gap = Internal::widestGap(body);
    const double limit = Interface_Static::RVal("read.maxprecision.val");
    if (!(gap.width > limit)) {
        return std::nullopt;
    }
    const std::string width = roughly(gap.width);
    const std::string fits = ": its pieces do not fit together within the " + vnreach::numberText(limit) +
                             " mm that the translation closes, and its measures do not hold";
    const auto named = [&session](const char *what, const TopoDS_Shape &shape) {
        const std::string entity = entityOfShape(session, shape);
        return std::string(what) + (entity.empty() ? std::string() : " " + entity);
    };
    if (gap.where.ShapeType() == TopAbs_VERTEX) {
        return named("the vertex", gap.where) + " lies " + width + " mm off the ends of its edges" + fits;
    }
    const TopoDS_Edge &edge = TopoDS::Edge(gap.where);
    TopoDS_Shape farthest;
    double deviation = -1;
    for (TopExp_Explorer ex(body, TopAbs_FACE); ex.More(); ex.Next()) {
        for (TopExp_Explorer edges(ex.Current(), TopAbs_EDGE); edges.More(); edges.Next()) {
            if (!edges.Current().IsSame(edge)) {
                continue;
            }
            double off = 0;
            ShapeAnalysis_Edge().CheckSameParameter(edge, TopoDS::Face(ex.Current()), off);
            if (off > deviation) {
                deviation = off;
                farthest = ex.Current();
            }
            break;
        }
    }
    return named("the edge", edge) + " lies " + width + " mm off " +
           (farthest.IsNull() ? std::string("its faces") : named("the face", farthest)) + fits;
}

class ModelReader
{
public:
    ModelReader(const Handle(XCAFDoc_ShapeTool) &shapes, const Handle(XCAFDoc_ColorTool) &colors, StepModel &model,
                const Handle(XSControl_WorkSession) &session)
        : shapes(shapes), colors(colors), model(model), session(session)
    {
    }

    std::uint32_t define(const TDF_Label &label)
    {
        if (const std::uint32_t *found = known.Seek(label)) {
            return *found;
        }
        const auto index = static_cast<std::uint32_t>(model.definitions.size());
        known.Bind(label, index);
        model.definitions.emplace_back();
        StepDefinition def;
        Handle(TDataStd_Name) name;
        if (label.FindAttribute(TDataStd_Name::GetID(), name)) {
            def.name = utf8Of(name->Get());
            def.hasName = true;
        }
        if (XCAFDoc_ShapeTool::IsAssembly(label)) {
            TDF_LabelSequence components;
            XCAFDoc_ShapeTool::GetComponents(label, components, Standard_False);
            for (const TDF_Label &component : components) {
                TDF_Label referred;
                if (!XCAFDoc_ShapeTool::GetReferredShape(component, referred)) {
                    continue;
                }
                StepInstance instance;
                instance.definition = define(referred);
                instance.placement = placementOf(XCAFDoc_ShapeTool::GetLocation(component).Transformation());
                def.children.push_back(instance);
            }
        } else {
            const TopoDS_Shape shape = XCAFDoc_ShapeTool::GetShape(label);
            const std::vector<TopoDS_Shape> bodies = bodiesOf(shape);
            const std::optional<Rgb> partColor = colorOf(colors, label);
            // Colours of sub-shapes: solids and shells first, faces override them.
            std::vector<std::pair<TopoDS_Shape, Rgb>> faceColors;
            std::vector<std::pair<TopoDS_Shape, Rgb>> bodyColors;
            TDF_LabelSequence subs;
            XCAFDoc_ShapeTool::GetSubShapes(label, subs);
            for (const TDF_Label &sub : subs) {
                const auto color = colorOf(colors, sub);
                const TopoDS_Shape subShape = XCAFDoc_ShapeTool::GetShape(sub);
                if (!color || subShape.IsNull()) {
                    continue;
                }
                if (subShape.ShapeType() == TopAbs_FACE) {
                    faceColors.emplace_back(subShape, *color);
                } else {
                    bodyColors.emplace_back(subShape, *color);
                }
            }
            // The bodies are checked once every definition is known (prepare).
            parts.push_back({index, bodies, partColor, std::move(faceColors), std::move(bodyColors)});
        }
        model.definitions[index] = std::move(def);
        return index;
    }

    // Orients and checks the bodies of every part defined, the bodies on `parallel`'s threads
    // (each touches its own shape only), then gives each definition its bodies in the order
    // of the definitions, so that the faults and warnings are those of a walk one by one.
    void prepare(const ParallelFor &parallel)
    {
        std::vector<const TopoDS_Shape *> all;
        for (const PartBodies &part : parts) {
            for (const TopoDS_Shape &body : part.bodies) {
                all.push_back(&body);
            }
        }
        // Bodies of one shape are prepared by one task, one after the other in their order;
        // the tasks of the most faces are taken first, so that the largest does not start last.
        std::vector<std::vector<std::size_t>> groups;
        std::unordered_map<const TopoDS_TShape *, std::size_t> groupOf;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const auto [at, added] = groupOf.emplace(all[i]->TShape().get(), groups.size());
            if (added) {
                groups.emplace_back();
            }
            groups[at->second].push_back(i);
        }
        std::vector<std::pair<int, std::size_t>> order;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            TopTools_IndexedMapOfShape faces;
            TopExp::MapShapes(*all[groups[g].front()], TopAbs_FACE, faces);
            order.emplace_back(-faces.Extent(), g);
        }
        std::stable_sort(order.begin(), order.end());
        std::vector<std::optional<std::string>> faults(all.size());
        forEachIndex(parallel, order.size(), [&](std::size_t k) {
            for (const std::size_t i : groups[order[k].second]) {
                faults[i] = orientedAndChecked(*all[i], parallel);
            }
        });
        std::size_t at = 0;
        for (const PartBodies &part : parts) {
            StepDefinition &def = model.definitions[part.index];
            for (const TopoDS_Shape &bodyShape : part.bodies) {
                addBody(def, part, bodyShape, faults[at++]);
            }
        }
        parts.clear();
    }

    // The first body that came out unsound, if any.
    std::optional<Error> damage;

private:
    // A part's bodies and the colours of its sub-shapes, waiting for prepare.
    struct PartBodies
    {
        std::uint32_t index = 0;
        std::vector<TopoDS_Shape> bodies;
        std::optional<Rgb> partColor;
        std::vector<std::pair<TopoDS_Shape, Rgb>> faceColors;
        std::vector<std::pair<TopoDS_Shape, Rgb>> bodyColors;
    };

    // The body of the definition, oriented and checked; fault is what made it unsound.
    void addBody(StepDefinition &def, const PartBodies &part, const TopoDS_Shape &bodyShape,
                 const std::optional<std::string> &fault)
    {
        if (fault && !damage) {
            damage = refusal(StepRefusal::geometryLost,
                             "a body of \"" + (def.hasName ? def.name : std::string()) + "\" " + *fault);
        } else if (const auto flaw = unfittingShape(bodyShape, session)) {
            model.warnings.push_back("STEP import: in a body of \"" + (def.hasName ? def.name : std::string()) +
                                     "\" " + *flaw);
        }
        auto body = std::make_shared<StepBody::Impl>();
        body->shape = bodyShape;
        body->bodyColor = part.partColor;
        TopTools_IndexedMapOfShape faces;
        TopExp::MapShapes(bodyShape, TopAbs_FACE, faces);
        body->faceCount = static_cast<std::uint32_t>(faces.Extent());
        for (const auto &[sub, color] : part.bodyColors) {
            if (sub.IsSame(bodyShape)) {
                body->bodyColor = color;
            } else {
                for (TopExp_Explorer ex(sub, TopAbs_FACE); ex.More(); ex.Next()) {
                    if (faces.Contains(ex.Current())) {
                        body->faceColors.emplace_back(ex.Current(), color);
                    }
                }
            }
        }
        for (const auto &[face, color] : part.faceColors) {
            if (faces.Contains(face)) {
                body->faceColors.emplace_back(face, color);
            }
        }
        def.bodies.push_back(SolidAccess::body(std::move(body)));
    }

    Handle(XCAFDoc_ShapeTool) shapes;
    Handle(XCAFDoc_ColorTool) colors;
    StepModel &model;
    Handle(XSControl_WorkSession) session;
    NCollection_DataMap<TDF_Label, std::uint32_t, TDF_LabelMapHasher> known;
    std::vector<PartBodies> parts;
};

// What the translation left out of the file's structure without a failure. The
// translator drops a piece whose link is missing and goes on, and the tree would hold
// less than the file:
// - a solid of the file that is in no body of the model (the link from its part's
//   representation to it is missing, or the link from the part to that representation);
// - a component of an assembly that was not placed, while its part has a shape and the
//   file gives no placement for it (the link is missing), or while the file places it and
//   its part has lost the link to its representation.
std::optional<Error> droppedStructure(const Handle(XSControl_WorkSession) &session, const StepModel &stepModel)
{
    const Handle(XSControl_TransferReader) &transfer = session->TransferReader();
    const auto model = Handle(StepData_StepModel)::DownCast(session->Model());
    if (transfer.IsNull() || transfer->TransientProcess().IsNull() || model.IsNull()) {
        return std::nullopt;
    }
    const Handle(Transfer_TransientProcess) &process = transfer->TransientProcess();
    const auto label = [&model](const Handle(Standard_Transient) &entity) {
        return "#" + std::to_string(model->IdentLabel(entity));
    };
    std::unordered_set<const TopoDS_TShape *> inBodies;
    for (const StepDefinition &definition : stepModel.definitions) {
        for (const StepBody &body : definition.bodies) {
            for (const TopAbs_ShapeEnum kind : {TopAbs_SOLID, TopAbs_SHELL}) {
                for (TopExp_Explorer ex(SolidAccess::impl(body).shape, kind); ex.More(); ex.Next()) {
                    inBodies.insert(ex.Current().TShape().get());
                }
            }
        }
    }
    // Product definitions that a shape definition gives a representation, and the
    // components that a context dependent shape representation places.
    std::unordered_set<const Standard_Transient *> represented;
    std::unordered_set<const Standard_Transient *> placed;
    std::vector<Handle(StepRepr_NextAssemblyUsageOccurrence)> components;
    for (int i = 1; i <= model->NbEntities(); ++i) {
        const Handle(Standard_Transient) &entity = model->Value(i);
        if (entity.IsNull()) {
            continue;
        }
        const bool solid = entity->IsKind(STANDARD_TYPE(StepShape_ManifoldSolidBrep));
        if (solid || entity->IsKind(STANDARD_TYPE(StepShape_ShellBasedSurfaceModel))) {
            const TopoDS_Shape shape = TransferBRep::ShapeResult(process, entity);
            bool reached = !shape.IsNull();
            for (TopExp_Explorer ex(shape, solid ? TopAbs_SOLID : TopAbs_SHELL); reached && ex.More(); ex.Next()) {
                reached = inBodies.count(ex.Current().TShape().get()) != 0;
            }
            if (!reached) {
                return refusal(StepRefusal::damagedStructure, "the solid " + label(entity) + " belongs to no part");
            }
        } else if (const auto sdr = Handle(StepShape_ShapeDefinitionRepresentation)::DownCast(entity); !sdr.IsNull()) {
            if (const Handle(StepRepr_PropertyDefinition) property = sdr->Definition().PropertyDefinition();
                !property.IsNull()) {
                represented.insert(property->Definition().ProductDefinition().get());
            }
        } else if (const auto cdsr = Handle(StepShape_ContextDependentShapeRepresentation)::DownCast(entity);
                   !cdsr.IsNull()) {
            if (const Handle(StepRepr_ProductDefinitionShape) shape = cdsr->RepresentedProductRelation();
                !shape.IsNull()) {
                placed.insert(shape->Definition().ProductDefinitionRelationship().get());
            }
        } else if (const auto usage = Handle(StepRepr_NextAssemblyUsageOccurrence)::DownCast(entity); !usage.IsNull()) {
            components.push_back(usage);
        }
    }
    const auto hasShape = [&process](const Handle(Standard_Transient) &entity) {
        const TopoDS_Shape shape = TransferBRep::ShapeResult(process, entity);
        return !shape.IsNull() && TopExp_Explorer(shape, TopAbs_VERTEX).More();
    };
    for (const auto &usage : components) {
        const Handle(StepBasic_ProductDefinition) part = usage->RelatedProductDefinition();
        if (part.IsNull() || !TransferBRep::ShapeResult(process, usage).IsNull()) {
            continue;
        }
        // A component that the file places without a result of its own may be placed
        // another way (by mapped items of its assembly's representation).
        if (placed.count(usage.get()) != 0 ? represented.count(part.get()) == 0 : hasShape(part)) {
            return refusal(StepRefusal::damagedStructure,
                           "the component " + label(usage) + " of an assembly has no placed shape");
        }
    }
    return std::nullopt;
}

// The millimetres per length unit of every representation of the file, by the file's
// number of the representation, as the translator applies them to its items: it takes the
// factor of a representation's context when it translates the representation (its own
// preparation of the units, run here on each representation); none for a context that
// names no length unit, under which the translator goes on with the unit it had.
std::unordered_map<int, double> representationFactors(const Handle(StepData_StepModel) &model,
                                                      const Handle(XSControl_WorkSession) &session)
{
    std::unordered_map<int, double> factors;
    const Handle(XSControl_TransferReader) &transfer = session->TransferReader();
    const auto actor =
        transfer.IsNull() ? Handle(STEPControl_ActorRead)() : Handle(STEPControl_ActorRead)::DownCast(transfer->Actor());
    if (actor.IsNull()) {
        return factors;
    }
    // The preparation's warnings go to a process of their own, not to the transfer's.
    const Handle(Transfer_TransientProcess) scratch = new Transfer_TransientProcess(model->NbEntities());
    StepData_GlobalFactors &global = StepData_GlobalFactors::Intance();
    constexpr double unset = -1;
    for (int i = 1; i <= model->NbEntities(); ++i) {
        const auto representation = Handle(StepRepr_Representation)::DownCast(model->Value(i));
        if (representation.IsNull()) {
            continue;
        }
        global.InitializeFactors(unset, 1, 1);
        actor->PrepareUnits(representation, scratch);
        if (const double factor = global.LengthFactor(); factor > 0) {
            factors.emplace(i, factor);
        }
    }
    // Back to the translator's defaults, holding no representation of this file.
    actor->PrepareUnits(Handle(StepRepr_Representation)(), scratch);
    return factors;
}

// A point of the file (a vertex, a control point, a placement's origin) farther from the
// origin than the model's reach, in millimetres: each point in the unit of the
// representations whose items reach it (the largest, should several of other units reach
// it), a point that no representation with a unit reaches in the largest unit of the file.
std::optional<Error> farPoint(const Handle(StepData_StepModel) &model, const Handle(XSControl_WorkSession) &session)
{
    const std::unordered_map<int, double> factors = representationFactors(model, session);
    double largest = 0;
    for (const auto &[representation, factor] : factors) {
        largest = std::max(largest, factor);
    }
    const int count = model->NbEntities();
    std::vector<double> pointFactor(static_cast<std::size_t>(count) + 1, 0);
    const Interface_Graph &graph = session->Graph();
    std::vector<int> stack;
    std::vector<int> seenBy(static_cast<std::size_t>(count) + 1, 0);
    for (const auto &[representation, factor] : factors) {
        // Items and what they refer to, up to the next representation (its own unit) and
        // the context (units and uncertainties).
        stack.assign(1, representation);
        seenBy[representation] = representation;
        while (!stack.empty()) {
            const Handle(Standard_Transient) &entity = model->Value(stack.back());
            stack.pop_back();
            for (Interface_EntityIterator it = graph.Shareds(entity); it.More(); it.Next()) {
                const Handle(Standard_Transient) &shared = it.Value();
                const int j = model->Number(shared);
                if (j <= 0 || seenBy[j] == representation || shared->IsKind(STANDARD_TYPE(StepRepr_Representation)) ||
                    shared->IsKind(STANDARD_TYPE(StepRepr_RepresentationContext))) {
                    continue;
                }
                seenBy[j] = representation;
                if (shared->IsKind(STANDARD_TYPE(StepGeom_CartesianPoint))) {
                    pointFactor[j] = std::max(pointFactor[j], factor);
                } else {
                    stack.push_back(j);
                }
            }
        }
    }
    for (int i = 1; i <= count; ++i) {
        const auto point = Handle(StepGeom_CartesianPoint)::DownCast(model->Value(i));
        if (point.IsNull()) {
            continue;
        }
        const double factor = pointFactor[i] > 0 ? pointFactor[i] : largest > 0 ? largest : 1;
        for (int k = 1; k <= point->NbCoordinates(); ++k) {
            const double mm = point->CoordinatesValue(k) * factor;
            if (!vnreach::withinReach(mm)) {
                return refusal(StepRefusal::valueOutOfRange,
                               vnreach::beyondReach("the point #" + std::to_string(model->IdentLabel(point)), mm));
            }
        }
    }
    return std::nullopt;
}

// The file's tolerance in millimetres: its first positive uncertainty, in the uncertainty's
// own unit.
double modelTolerance(const Handle(StepData_StepModel) &model)
{
    for (int i = 1; i <= model->NbEntities(); ++i) {
        const auto uncertainty = Handle(StepBasic_UncertaintyMeasureWithUnit)::DownCast(model->Value(i));
        if (uncertainty.IsNull() || uncertainty->ValueComponentMember().IsNull()) {
            continue;
        }
        double factor = 1;
        if (const Handle(StepBasic_NamedUnit) unit = uncertainty->UnitComponent().NamedUnit(); !unit.IsNull()) {
            STEPConstruct_UnitContext context;
            if (context.ComputeFactors(unit) == 0 && context.LengthDone()) {
                factor = context.LengthFactor();
            }
        }
        const double value = uncertainty->ValueComponent() * factor;
        if (value > 0) {
            return value;
        }
    }
    return 1e-6;
}

Result<StepModel> readModel(std::string_view text, std::ostream &messages, const ParallelFor &parallel)
{
    const Internal::StepTextCheck textCheck = Internal::checkStepText(text);
    if (const auto &fault = textCheck.fault) {
        messages << fault->message << '\n';
        using Kind = Internal::StepTextFault::Kind;
        const StepRefusal why = fault->kind == Kind::number    ? StepRefusal::valueOutOfRange
                                : fault->kind == Kind::notStep ? StepRefusal::unreadable
                                                               : StepRefusal::damagedStructure;
        return Error{fault->message, static_cast<int>(why)};
    }
    // Names left unset where the readers take only a string go to the translator as empty
    // strings; the copy of the text is made for such a file only.
    std::string mended;
    if (!textCheck.unsetNames.empty()) {
        mended = Internal::withEmptyNames(text, textCheck.unsetNames);
        text = mended;
    }
    std::lock_guard lock(translatorMutex());
    initTranslator();
    MessageCapture capture(messages);
    return Internal::guarded("STEP import", [&]() -> Result<StepModel> {
        STEPCAFControl_Reader reader;
        reader.SetColorMode(Standard_True);
        reader.SetNameMode(Standard_True);
        reader.SetLayerMode(Standard_False);
        reader.SetPropsMode(Standard_False);
        reader.SetGDTMode(Standard_False);
        reader.SetMatMode(Standard_False);
        reader.SetViewMode(Standard_False);
        // The text is parsed into a model first and looked at before the session takes it:
        // the session runs the entities' own checks at once, and they follow references by
        // recursion, without end on a loop of references.
        const Handle(XSControl_WorkSession) &session = reader.ChangeReader().WS();
        // The parser decodes the strings as it reads them, by the code page of this
        // parameter; the escapes of the standard are decoded in either.
        Interface_Static::SetIVal("read.step.codepage", textCheck.rawStringBytes == Internal::RawStringBytes::latin1
                                                            ? Resource_FormatType_iso8859_1
                                                            : Resource_FormatType_UTF8);
        TextBuffer buffer(text);
        std::istream input(&buffer);
        Handle(Interface_InterfaceModel) loaded;
        const int read = session->WorkLibrary()->ReadStream("step", input, loaded, session->Protocol());
        const Handle(StepData_StepModel) stepModel = Handle(StepData_StepModel)::DownCast(loaded);
        if (read != 0 || stepModel.IsNull() || stepModel->NbEntities() == 0) {
            return refusal(StepRefusal::unreadable, "the text is not a readable STEP file");
        }
        for (const auto &check : {damagedEntities(stepModel), untranslatableReferences(stepModel),
                                  referenceCycle(stepModel), assemblyCycle(stepModel)}) {
            if (check) {
                messages << check->message << '\n';
                releaseEdgeElements(stepModel);
                return *check;
            }
        }
        session->SetModel(stepModel);
        session->SetLoadedFile("step");
        session->InitTransferReader(4);
        // The parser left the strings in UTF-8, and the transfer reads the names from them.
        stepModel->SetSourceCodePage(Resource_FormatType_UTF8);
        Handle(TDocStd_Document) doc = new TDocStd_Document("MDTV-XCAF");
        if (!reader.Transfer(doc)) {
            reader.ChangeReader().PrintCheckTransfer(messages, Standard_True, IFSelect_ItemsByEntity);
            return refusal(StepRefusal::unreadable, "the translator could not transfer the model");
        }
        reader.ChangeReader().PrintCheckTransfer(messages, Standard_True, IFSelect_ItemsByEntity);
        for (const auto &fault : {farPoint(stepModel, session), transferFailure(reader.ChangeReader().WS(), messages),
                                  openedSolid(reader.ChangeReader().WS())}) {
            if (fault) {
                messages << fault->message << '\n';
                return *fault;
            }
        }

        StepModel model;
        if (!textCheck.unsetNames.empty()) {
            model.warnings.push_back(Internal::unsetNamesWarning(textCheck.unsetNames));
        }
        APIHeaderSection_MakeHeader header(stepModel);
        model.header[0] = headerText(header.Name());
        model.header[1] = headerText(header.OriginatingSystem());
        model.header[2] = headerText(header.PreprocessorVersion());
        if (header.NbAuthor() > 0) {
            model.header[3] = headerText(header.AuthorValue(1));
        }
        if (header.NbOrganization() > 0) {
            model.header[4] = headerText(header.OrganizationValue(1));
        }
        model.header[5] = headerText(header.Authorisation());
        model.tolerance = modelTolerance(stepModel);

        const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
        const Handle(XCAFDoc_ColorTool) colors = XCAFDoc_DocumentTool::ColorTool(doc->Main());
        TDF_LabelSequence free;
        shapes->GetFreeShapes(free);
        ModelReader modelReader(shapes, colors, model, session);
        for (const TDF_Label &label : free) {
            StepInstance root;
            root.definition = modelReader.define(label);
            root.placement = placementOf(XCAFDoc_ShapeTool::GetShape(label).Location().Transformation());
            model.roots.push_back(root);
        }
        modelReader.prepare(parallel);
        if (model.roots.empty()) {
            return refusal(StepRefusal::unreadable, "the file holds no shape");
        }
        for (const auto &fault :
             {modelReader.damage, definitionCycle(model), droppedStructure(reader.ChangeReader().WS(), model)}) {
            if (fault) {
                messages << fault->message << '\n';
                return *fault;
            }
        }
        return model;
    });
}

Result<std::string> writeModel(const std::vector<StepExportDefinition> &definitions, std::uint32_t root,
                               const StepHeaderTexts &header, std::ostream &messages)
{
    std::lock_guard lock(translatorMutex());
    initTranslator();
    MessageCapture capture(messages);
    return Internal::guarded("STEP export", [&]() -> Result<std::string> {
        if (root >= definitions.size()) {
            return Error{"STEP export: no root definition"};
        }
        Handle(TDocStd_Document) doc = new TDocStd_Document("MDTV-XCAF");
        const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
        const Handle(XCAFDoc_ColorTool) colors = XCAFDoc_DocumentTool::ColorTool(doc->Main());
        std::vector<TDF_Label> labels(definitions.size());
        std::vector<bool> visiting(definitions.size(), false);
        std::vector<TopoDS_Shape> bodies;
        std::string failure;

        const auto makePart = [&](const Solid &solid) {
            const Solid::Impl &s = SolidAccess::impl(solid);
            BRepBuilderAPI_Copy copier(s.shape, Standard_True, Standard_False);
            const TopoDS_Shape copy = copier.Shape();
            const TDF_Label part = shapes->NewShape();
            shapes->SetShape(part, copy);
            bodies.push_back(copy);
            for (int f = 0; f < static_cast<int>(s.colors.size()); ++f) {
                if (s.colors[f]) {
                    const TDF_Label sub = shapes->AddSubShape(part, copier.ModifiedShape(s.faces(f + 1)));
                    if (!sub.IsNull()) {
                        colors->SetColor(sub, Quantity_Color(s.colors[f]->red, s.colors[f]->green, s.colors[f]->blue, Quantity_TOC_sRGB),
                                         XCAFDoc_ColorSurf);
                    }
                }
            }
            return part;
        };

        std::function<bool(std::uint32_t)> define = [&](std::uint32_t index) -> bool {
            if (!labels[index].IsNull()) {
                return true;
            }
            if (visiting[index]) {
                failure = "the definitions form a cycle";
                return false;
            }
            visiting[index] = true;
            const StepExportDefinition &def = definitions[index];
            for (const StepInstance &child : def.children) {
                if (child.definition >= definitions.size()) {
                    failure = "an instance refers to no definition";
                    return false;
                }
                if (!define(child.definition)) {
                    return false;
                }
            }
            TDF_Label label;
            if (def.children.empty() && def.body && SolidAccess::holdsShape(*def.body)) {
                label = makePart(*def.body);
            } else {
                label = shapes->NewShape();
                for (const StepInstance &child : def.children) {
                    shapes->AddComponent(label, labels[child.definition], TopLoc_Location(trsfOf(child.placement)));
                }
                if (def.body && SolidAccess::holdsShape(*def.body)) {
                    shapes->AddComponent(label, makePart(*def.body), TopLoc_Location());
                }
            }
            TDataStd_Name::Set(label, TCollection_ExtendedString(def.name.c_str(), Standard_True));
            labels[index] = label;
            return true;
        };
        if (!define(root)) {
            messages << "STEP export: " << failure << '\n';
            return Error{"STEP export: " + failure};
        }
        shapes->UpdateAssemblies();

        STEPCAFControl_Writer writer;
        writer.SetColorMode(Standard_True);
        writer.SetNameMode(Standard_True);
        writer.SetLayerMode(Standard_False);
        writer.SetPropsMode(Standard_False);
        if (!writer.Transfer(doc, STEPControl_AsIs)) {
            messages << "STEP export: the translator could not transfer the model\n";
            return Error{"STEP export: the translator could not transfer the model"};
        }
        const Handle(XSControl_WorkSession) &session = writer.ChangeWriter().WS();
        const Interface_CheckIterator checks = session->TransferWriter()->CheckList();
        if (!checks.IsEmpty(Standard_True)) {
            checks.Print(messages, session->Model(), Standard_True);
            return Error{"STEP export: the translator reported failures"};
        }
        // Every body must have become an entity of the file.
        const Handle(Transfer_FinderProcess) finder = session->TransferWriter()->FinderProcess();
        for (const TopoDS_Shape &body : bodies) {
            const Handle(Transfer_Binder) binder = finder->Find(TransferBRep::ShapeMapper(finder, body));
            if (binder.IsNull() || !binder->HasResult()) {
                messages << "STEP export: a body was not written\n";
                return Error{"STEP export: a body was not written"};
            }
        }

        const Handle(StepData_StepModel) model = writer.ChangeWriter().Model();
        APIHeaderSection_MakeHeader fileHeader(model);
        const auto hstring = [](const std::string &s) { return new TCollection_HAsciiString(s.c_str()); };
        if (header[0]) {
            fileHeader.SetName(hstring(*header[0]));
        }
        if (header[1]) {
            fileHeader.SetOriginatingSystem(hstring(*header[1]));
        }
        if (header[2]) {
            fileHeader.SetPreprocessorVersion(hstring(*header[2]));
        }
        if (header[3]) {
            fileHeader.SetAuthorValue(1, hstring(*header[3]));
        }
        if (header[4]) {
            fileHeader.SetOrganizationValue(1, hstring(*header[4]));
        }
        if (header[5]) {
            fileHeader.SetAuthorisation(hstring(*header[5]));
        }
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
        fileHeader.SetTimeStamp(hstring(stamp));

        StepData_StepWriter stepWriter(model);
        stepWriter.SendModel(Handle(StepData_Protocol)::DownCast(session->Protocol()));
        std::ostringstream out;
        if (!stepWriter.Print(out)) {
            messages << "STEP export: the text could not be written\n";
            return Error{"STEP export: the text could not be written"};
        }
        return out.str();
    });
}

} // namespace

} // namespace brepkit

extern "C" __attribute__((visibility("default"))) const brepkit::Internal::StepExchange *brepkitStepExchange()
{
    static const brepkit::Internal::StepExchange exchange{&brepkit::readModel, &brepkit::writeModel};
    return &exchange;
}
