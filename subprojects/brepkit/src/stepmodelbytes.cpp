// A translated STEP model as bytes and back, for translations that run in a worker
// process. Every model the kit hands out has been through these bytes, wherever it was
// translated: Open CASCADE's binary shape reader normalises directions anew, which can
// move their last bit, so only a model read from its bytes is the same, bit for bit,
// whether it came from this process or from a worker.
//
// The layout (numbers little-endian as the machine holds them, texts as a 64-bit length
// and their bytes): the six header texts, each behind a presence byte; the tolerance; the
// definitions (name, name flag, tolerance, bodies, children); the roots; the warnings. A
// body is a presence byte, then its shape in Open CASCADE's binary form, its face count,
// its colour behind a presence byte and its face colours as face numbers (in the order of
// the shape's face map) with their colours.

#include "solidinternal.hpp"
#include "stepexchange.hpp"

#include <BinTools.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <type_traits>

namespace brepkit::Internal {

namespace {

class Writer
{
public:
    template <typename T>
    void number(T value)
    {
        static_assert(std::is_arithmetic_v<T>);
        out.append(reinterpret_cast<const char *>(&value), sizeof value);
    }
    void text(std::string_view value)
    {
        number<std::uint64_t>(value.size());
        out.append(value);
    }
    void rgb(const Rgb &color)
    {
        number(color.red);
        number(color.green);
        number(color.blue);
    }
    void instance(const StepInstance &i)
    {
        number(i.definition);
        for (const double v : {i.placement.origin.x, i.placement.origin.y, i.placement.origin.z, i.placement.xAxis.x,
                               i.placement.xAxis.y, i.placement.xAxis.z, i.placement.yAxis.x, i.placement.yAxis.y,
                               i.placement.yAxis.z}) {
            number(v);
        }
    }

    std::string out;
};

// Reads what Writer wrote; a read past the end marks the reader failed and gives zeros.
class Reader
{
public:
    explicit Reader(std::string_view bytes) : bytes(bytes) {}

    template <typename T>
    T number()
    {
        T value{};
        if (bytes.size() - at < sizeof value) {
            failed = true;
            at = bytes.size();
            return value;
        }
        std::memcpy(&value, bytes.data() + at, sizeof value);
        at += sizeof value;
        return value;
    }
    std::string text()
    {
        const auto size = number<std::uint64_t>();
        if (bytes.size() - at < size) {
            failed = true;
            at = bytes.size();
            return {};
        }
        std::string value(bytes.substr(at, size));
        at += size;
        return value;
    }
    // A count of items that each take at least `least` bytes: more than the rest can hold
    // is damage, and no vector is sized by it.
    std::uint64_t count(std::size_t least)
    {
        const auto n = number<std::uint64_t>();
        if (n > (bytes.size() - at) / least) {
            failed = true;
            return 0;
        }
        return n;
    }
    Rgb rgb()
    {
        Rgb color;
        color.red = number<double>();
        color.green = number<double>();
        color.blue = number<double>();
        return color;
    }
    StepInstance instance()
    {
        StepInstance i;
        i.definition = number<std::uint32_t>();
        for (double *v : {&i.placement.origin.x, &i.placement.origin.y, &i.placement.origin.z, &i.placement.xAxis.x,
                          &i.placement.xAxis.y, &i.placement.xAxis.z, &i.placement.yAxis.x, &i.placement.yAxis.y,
                          &i.placement.yAxis.z}) {
            *v = number<double>();
        }
        return i;
    }

    [[nodiscard]] bool atEnd() const { return at == bytes.size(); }

    bool failed = false;

private:
    std::string_view bytes;
    std::size_t at = 0;
};

void writeBody(Writer &w, const StepBody &body)
{
    w.number<std::uint8_t>(SolidAccess::holdsBody(body) ? 1 : 0);
    if (!SolidAccess::holdsBody(body)) {
        return;
    }
    const StepBody::Impl &d = SolidAccess::impl(body);
    std::ostringstream binary(std::ios::out | std::ios::binary);
    BinTools::Write(d.shape, binary, Standard_False, Standard_False, BinTools_FormatVersion_CURRENT);
    if (!binary) {
        throw Standard_Failure("a body's shape could not be written");
    }
    w.text(binary.view());
    w.number(d.faceCount);
    w.number<std::uint8_t>(d.bodyColor ? 1 : 0);
    if (d.bodyColor) {
        w.rgb(*d.bodyColor);
    }
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(d.shape, TopAbs_FACE, faces);
    w.number<std::uint64_t>(d.faceColors.size());
    for (const auto &[face, color] : d.faceColors) {
        w.number(static_cast<std::int32_t>(faces.FindIndex(face)));
        w.rgb(color);
    }
}

StepBody readBody(Reader &r)
{
    if (r.number<std::uint8_t>() == 0) {
        return SolidAccess::body(nullptr);
    }
    auto d = std::make_shared<StepBody::Impl>();
    const std::string bytes = r.text();
    std::istringstream binary(bytes, std::ios::in | std::ios::binary);
    BinTools::Read(d->shape, binary);
    d->faceCount = r.number<std::uint32_t>();
    if (r.number<std::uint8_t>() != 0) {
        d->bodyColor = r.rgb();
    }
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(d->shape, TopAbs_FACE, faces);
    const std::uint64_t colored = r.count(sizeof(std::int32_t) + 3 * sizeof(double));
    for (std::uint64_t i = 0; i < colored; ++i) {
        const auto face = r.number<std::int32_t>();
        const Rgb color = r.rgb();
        if (face < 1 || face > faces.Extent()) {
            r.failed = true;
            break;
        }
        d->faceColors.emplace_back(faces.FindKey(face), color);
    }
    return SolidAccess::body(std::move(d));
}

} // namespace

Result<std::string> stepModelBytes(const StepModel &model)
{
    return guarded("STEP model bytes", [&]() -> Result<std::string> {
    Writer w;
    for (const auto &text : model.header) {
        w.number<std::uint8_t>(text ? 1 : 0);
        if (text) {
            w.text(*text);
        }
    }
    w.number(model.tolerance);
    w.number<std::uint64_t>(model.definitions.size());
    for (const StepDefinition &def : model.definitions) {
        w.text(def.name);
        w.number<std::uint8_t>(def.hasName ? 1 : 0);
        w.number(def.tolerance);
        w.number<std::uint64_t>(def.bodies.size());
        for (const StepBody &body : def.bodies) {
            writeBody(w, body);
        }
        w.number<std::uint64_t>(def.children.size());
        for (const StepInstance &child : def.children) {
            w.instance(child);
        }
    }
    w.number<std::uint64_t>(model.roots.size());
    for (const StepInstance &root : model.roots) {
        w.instance(root);
    }
    w.number<std::uint64_t>(model.warnings.size());
    for (const std::string &warning : model.warnings) {
        w.text(warning);
    }
    return std::move(w.out);
    });
}

Result<StepModel> stepModelFromBytes(std::string_view bytes)
{
    return guarded("STEP model bytes", [&]() -> Result<StepModel> {
        Reader r(bytes);
        StepModel model;
        for (auto &text : model.header) {
            if (r.number<std::uint8_t>() != 0) {
                text = r.text();
            }
        }
        model.tolerance = r.number<double>();
        const std::uint64_t definitions = r.count(8 + 1 + 8 + 8 + 8);
        model.definitions.resize(definitions);
        for (StepDefinition &def : model.definitions) {
            def.name = r.text();
            def.hasName = r.number<std::uint8_t>() != 0;
            def.tolerance = r.number<double>();
            const std::uint64_t bodies = r.count(1);
            for (std::uint64_t i = 0; i < bodies && !r.failed; ++i) {
                def.bodies.push_back(readBody(r));
            }
            const std::uint64_t children = r.count(4 + 9 * 8);
            for (std::uint64_t i = 0; i < children; ++i) {
                def.children.push_back(r.instance());
            }
        }
        const std::uint64_t roots = r.count(4 + 9 * 8);
        for (std::uint64_t i = 0; i < roots; ++i) {
            model.roots.push_back(r.instance());
        }
        const std::uint64_t warnings = r.count(8);
        for (std::uint64_t i = 0; i < warnings; ++i) {
            model.warnings.push_back(r.text());
        }
        if (r.failed || !r.atEnd()) {
            return Error{"STEP model bytes: the bytes hold no whole model"};
        }
        return model;
    });
}

std::string stepAnswerBytes(const Result<std::string> &modelBytes, std::string_view messages)
{
    Writer w;
    w.number<std::uint8_t>(modelBytes ? 1 : 0);
    w.text(messages);
    if (modelBytes) {
        w.text(modelBytes.value());
    } else {
        w.text(modelBytes.error().message);
        w.number<std::int32_t>(modelBytes.error().code);
    }
    return std::move(w.out);
}

std::optional<StepAnswer> stepAnswerFromBytes(std::string_view bytes)
{
    Reader r(bytes);
    const bool ok = r.number<std::uint8_t>() != 0;
    std::string messages = r.text();
    std::string text = r.text();
    Result<std::string> modelBytes = std::move(text);
    if (!ok) {
        const auto code = r.number<std::int32_t>();
        modelBytes = Error{std::move(modelBytes).value(), code};
    }
    if (r.failed || !r.atEnd()) {
        return std::nullopt;
    }
    return StepAnswer{std::move(modelBytes), std::move(messages)};
}

} // namespace brepkit::Internal
