// The STEP translator: STEP text to a structure of definitions, instances and bodies,
// and back, through Open CASCADE's XCAF translator (names, placements, instances,
// colours; lengths in millimetres).
//
// The translator keeps global state (its parameters, the default messenger), so every
// translation holds one lock; while it runs, the translator's messages go to the
// caller's stream instead of standard output.

#include "solidinternal.hpp"

#include <APIHeaderSection_MakeHeader.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_CheckIterator.hxx>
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
#include <StepBasic_UncertaintyMeasureWithUnit.hxx>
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
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <Transfer_FinderProcess.hxx>
#include <TransferBRep.hxx>
#include <TransferBRep_ShapeMapper.hxx>
#include <Transfer_Binder.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XSControl_TransferWriter.hxx>
#include <XSControl_WorkSession.hxx>

#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <sstream>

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

// Names keep the file's bytes: the model reads strings without conversion (one byte a
// character), and characters above 0xFF (from \X2\ escapes) become UTF-8.
std::string bytesOf(const TCollection_ExtendedString &text)
{
    std::string out;
    for (int i = 1; i <= text.Length(); ++i) {
        const unsigned c = static_cast<unsigned>(text.Value(i));
        if (c <= 0xFF) {
            out += static_cast<char>(c);
        } else if (c <= 0x7FF) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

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

class ModelReader
{
public:
    ModelReader(const Handle(XCAFDoc_ShapeTool) &shapes, const Handle(XCAFDoc_ColorTool) &colors, StepModel &model)
        : shapes(shapes), colors(colors), model(model)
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
            def.name = bytesOf(name->Get());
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
            for (const TopoDS_Shape &bodyShape : bodies) {
                auto body = std::make_shared<StepBody::Impl>();
                body->shape = bodyShape;
                body->bodyColor = partColor;
                TopTools_IndexedMapOfShape faces;
                TopExp::MapShapes(bodyShape, TopAbs_FACE, faces);
                body->faceCount = static_cast<std::uint32_t>(faces.Extent());
                for (const auto &[sub, color] : bodyColors) {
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
                for (const auto &[face, color] : faceColors) {
                    if (faces.Contains(face)) {
                        body->faceColors.emplace_back(face, color);
                    }
                }
                def.bodies.push_back(SolidAccess::body(std::move(body)));
            }
        }
        model.definitions[index] = std::move(def);
        return index;
    }

private:
    Handle(XCAFDoc_ShapeTool) shapes;
    Handle(XCAFDoc_ColorTool) colors;
    StepModel &model;
    NCollection_DataMap<TDF_Label, std::uint32_t, TDF_LabelMapHasher> known;
};

double modelTolerance(const Handle(StepData_StepModel) &model)
{
    double factor = model->LocalLengthUnit();
    if (!(factor > 0)) {
        factor = 1;
    }
    for (int i = 1; i <= model->NbEntities(); ++i) {
        const auto uncertainty = Handle(StepBasic_UncertaintyMeasureWithUnit)::DownCast(model->Value(i));
        if (!uncertainty.IsNull() && !uncertainty->ValueComponentMember().IsNull()) {
            const double value = uncertainty->ValueComponent() * factor;
            if (value > 0) {
                return value;
            }
        }
    }
    return 1e-6;
}

} // namespace

StepBody::StepBody() = default;
StepBody::~StepBody() = default;
StepBody::StepBody(const StepBody &) = default;
StepBody::StepBody(StepBody &&) noexcept = default;
StepBody &StepBody::operator=(const StepBody &) = default;
StepBody &StepBody::operator=(StepBody &&) noexcept = default;

bool StepBody::hasFaces() const
{
    return impl && impl->faceCount > 0;
}

std::uint32_t StepBody::faceCount() const
{
    return impl ? impl->faceCount : 0;
}

Result<StepModel> readStep(const std::string &text, std::ostream &messages)
{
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
        std::istringstream input(text);
        const IFSelect_ReturnStatus status = reader.ChangeReader().ReadStream("step", input);
        const Handle(StepData_StepModel) stepModel = reader.ChangeReader().StepModel();
        if (status != IFSelect_RetDone || stepModel.IsNull() || stepModel->NbEntities() == 0) {
            reader.ChangeReader().PrintCheckLoad(messages, Standard_True, IFSelect_ItemsByEntity);
            return Error{"STEP import: the text is not a readable STEP file"};
        }
        stepModel->SetSourceCodePage(Resource_FormatType_NoConversion);
        Handle(TDocStd_Document) doc = new TDocStd_Document("MDTV-XCAF");
        if (!reader.Transfer(doc)) {
            reader.ChangeReader().PrintCheckTransfer(messages, Standard_True, IFSelect_ItemsByEntity);
            return Error{"STEP import: the translator could not transfer the model"};
        }
        reader.ChangeReader().PrintCheckTransfer(messages, Standard_True, IFSelect_ItemsByEntity);

        StepModel model;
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
        ModelReader modelReader(shapes, colors, model);
        for (const TDF_Label &label : free) {
            StepInstance root;
            root.definition = modelReader.define(label);
            root.placement = placementOf(XCAFDoc_ShapeTool::GetShape(label).Location().Transformation());
            model.roots.push_back(root);
        }
        if (model.roots.empty()) {
            return Error{"STEP import: the file holds no shape"};
        }
        return model;
    });
}

Result<Solid> convertStepBody(const StepBody &body, double tolerance, std::ostream &messages)
{
    return Internal::guarded("STEP body conversion", [&]() -> Result<Solid> {
        if (!body.hasFaces()) {
            messages << "STEP body conversion: the body has no faces\n";
            return Error{"STEP body conversion: the body has no faces"};
        }
        const StepBody::Impl &d = SolidAccess::impl(body);
        Solid solid = SolidAccess::make(d.shape, tolerance, {});
        if (!d.bodyColor && d.faceColors.empty()) {
            return solid;
        }
        const Solid::Impl &s = SolidAccess::impl(solid);
        std::vector<std::optional<Rgb>> colors(s.faces.Extent(), d.bodyColor);
        for (const auto &[face, color] : d.faceColors) {
            const int index = s.faces.FindIndex(face);
            if (index > 0) {
                colors[index - 1] = color;
            }
        }
        return solid.withFaceColors(std::move(colors));
    });
}

Result<std::string> writeStep(const std::vector<StepExportDefinition> &definitions, std::uint32_t root,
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
            if (def.children.empty() && def.body && !def.body->isNull()) {
                label = makePart(*def.body);
            } else {
                label = shapes->NewShape();
                for (const StepInstance &child : def.children) {
                    shapes->AddComponent(label, labels[child.definition], TopLoc_Location(trsfOf(child.placement)));
                }
                if (def.body && !def.body->isNull()) {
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

} // namespace brepkit
