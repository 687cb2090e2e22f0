// Drawings and documents beside Qt's own writers in the same run. renderSvg writes scenes
// of 10^3 to 10^5 segments and arcs; the peer draws the same scene, mirrored and fitted
// likewise, through QPainter into a QSvgGenerator. renderIntoPdf lays out a table of 10 to
// 1000 rows; the peer prints the same HTML text through QTextDocument into a QPdfWriter
// with the same page settings, so the difference is the rendering's own share. The
// layouts run at least a second each: one layout of 1000 rows alone is too noisy.

#include "vncommonqt/renderers/documentgenerator.hpp"
#include "renderers/documenthtml.hpp"

#include "vngeo/d2/svgrenderer.hpp"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <numbers>
#include <random>

namespace {

using namespace vngeo::d2;
using vngeo::Box2d;
using vngeo::Point2d;

// n objects, every second one an arc, of a seeded random walk within 1000 x 1000.
const Scene &walkScene(int n)
{
    // Each scene is built once per size and kept, so both SVG benchmarks draw the same object.
    // Adding to a std::map does not move its entries, so references handed out earlier stay valid.
    static std::map<int, Scene> cache;
    auto [it, added] = cache.try_emplace(n);
    if (added) {
        // The generator starts from the same seed for each size, so a smaller scene equals the
        // beginning of a larger one.
        std::mt19937 random(4711);
        std::uniform_real_distribution<double> coordinate(0, 1000);
        for (int k = 0; k < n; ++k) {
            const Point2d a(coordinate(random), coordinate(random));
            const Point2d b(coordinate(random), coordinate(random));
            if (k % 2 == 0) {
                it->second.add(Segment(a, b));
            } else {
                const Point2d mid((a.x() + b.x()) / 2 + 10, (a.y() + b.y()) / 2 - 10);
                // Odd k are arcs, and they alternate in direction: k = 1, 5, 9 run
                // counter-clockwise and k = 3, 7, 11 clockwise.
                it->second.add(Segment(a, b, mid, k % 4 == 1 ? Segment::Type::arcCcw : Segment::Type::arcCw));
            }
        }
    }
    return it->second;
}

void renderSvg(benchmark::State &state)
{
    const Scene &scene = walkScene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The renderer is set up inside the timed loop, as the generator and painter of the peer
        // are.
        SvgRenderer renderer;
        renderer.scene = scene;
        renderer.canvas = Box2d{{0.0, 0.0}, {1600.0, 1200.0}};
        renderer.center = true;
        renderer.fit = true;
        renderer.viewPort = Box2d{};
        renderer.renderSvg();
        benchmark::DoNotOptimize(renderer.svg.data());
    }
}

void qSvgGenerator(benchmark::State &state)
{
    const Scene &scene = walkScene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(QSize(1600, 1200));
        generator.setViewBox(QRect(0, 0, 1600, 1200));
        {
            // The inner block ends the painter's life before the bytes are read. Its destructor
            // finishes the painting, and until then the SVG text may be incomplete.
            QPainter painter(&generator);
            // The same fit as the renderer's: a margin of the stroke width, mirrored.
            const Box2d box = scene.boundingBox();
            // One unit of stroke width on each side leaves 1598 by 1198. A scene of 1000 by 1000
            // gives the factors 1.598 and 1.198, and the smaller one makes it fit both ways.
            const double s = std::min(1598 / (box.upper.x() - box.lower.x()), 1198 / (box.upper.y() - box.lower.y()));
            // Qt applies the transformation set last to the points first. So the box centre moves
            // to the origin, then the scene is scaled and mirrored, then it moves to the middle of
            // the canvas; another order would shift it away.
            painter.translate(800, 600);
            painter.scale(s, -s);
            painter.translate(-(box.lower.x() + box.upper.x()) / 2, -(box.lower.y() + box.upper.y()) / 2);
            QPen pen(Qt::black, 1);
            // A cosmetic pen keeps its width of 1 under the scaling, which would otherwise widen
            // or thin the strokes.
            pen.setCosmetic(true);
            painter.setPen(pen);
            for (const auto &object : scene.segments) {
                const Segment &seg = object.value;
                if (seg.type == Segment::Type::line) {
                    painter.drawLine(QPointF(seg.from.x(), seg.from.y()), QPointF(seg.to.x(), seg.to.y()));
                    continue;
                }
                const QRectF circle(seg.center.x() - seg.radius, seg.center.y() - seg.radius, 2 * seg.radius,
                                    2 * seg.radius);
                const double start = std::atan2(seg.from.y() - seg.center.y(), seg.from.x() - seg.center.x());
                QPainterPath path(QPointF(seg.from.x(), seg.from.y()));
                // arcTo takes degrees and counts them positive towards negative y, while atan2
                // counts towards positive y, so both angles change sign. A start straight above
                // the centre in y, at pi / 2, becomes -90.
                path.arcTo(circle, -start * 180 / std::numbers::pi, -sweepAngle(seg) * 180 / std::numbers::pi);
                painter.drawPath(path);
            }
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetLabel("compare|renderSvg|SVG text of a scene (program: renderSvg, fitted and centred in 1600 x 1200; "
                   "peer: QSvgGenerator through QPainter, the same fit)|random lines and arcs, half each");
}

using namespace vncommonqt::renderers;

Document tableDocument(int rows)
{
    DocumentItemContent<DocumentItemType::heading> heading;
    heading.level = 1;
    heading.text = QStringLiteral("Parts");
    DocumentItemContent<DocumentItemType::table> table;
    // Four widths that add up to 100, one for each of the headers and for each cell of a row.
    table.columnWidths = {40, 20, 20, 20};
    for (const char *title : {"Part", "Material", "Count", "Price"}) {
        table.columnHeaders.push_back({QString::fromLatin1(title), DocumentAlignment::left});
    }
    for (int r = 0; r < rows; ++r) {
        // Cells vary with the row so that the texts are not all equal: row 8 holds "Bracket 8", a
        // count of 8 % 7 + 1 = 2 and a price of 20.50.
        table.rows.push_back({{QStringLiteral("Bracket %1").arg(r), DocumentAlignment::left},
                              {QStringLiteral("1.4301"), DocumentAlignment::left},
                              {QString::number(r % 7 + 1), DocumentAlignment::right},
                              {QString::number(12.5 + r, 'f', 2), DocumentAlignment::right}});
    }
    return {{heading}, {table}};
}

void renderIntoPdf(benchmark::State &state)
{
    // Built before the loop, so the time covers the rendering and not the making of the table.
    const Document document = tableDocument(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The full name is needed because this benchmark bears the same name as the function it
        // measures.
        benchmark::DoNotOptimize(vncommonqt::renderers::renderIntoPdf(document, {}).data());
    }
}

void qTextDocumentPrint(benchmark::State &state)
{
    std::vector<vncommonqt::renderers::detail::ImageResource> images;
    // The HTML is written once ahead of the loop, so the peer's time leaves it out, whereas
    // renderIntoPdf is timed from the document. The image list is there for pdfHtml to fill; this
    // document has no pictures.
    const QString html = vncommonqt::renderers::detail::pdfHtml(tableDocument(static_cast<int>(state.range(0))), images);
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // Resolution, page size and margins come before the text's page size, which is worked out
        // from what the writer then reports.
        writer.setResolution(150);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        QTextDocument text;
        // Converts millimetres to dots at 25.4 mm to the inch: a width of 190 mm at 150 dots per
        // inch gives about 1122. The text is thereby laid out for the writer's own page.
        text.setPageSize(QSizeF(writer.widthMM() * writer.logicalDpiX() / 25.4,
                                writer.heightMM() * writer.logicalDpiY() / 25.4));
        text.setHtml(html);
        text.print(&writer);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetLabel("compare|renderIntoPdf|A4 PDF of a document (program: renderIntoPdf; peer: QTextDocument printing "
                   "the same HTML text with the same page settings; the program also writes that text, so a ratio "
                   "down to 0.91, its share at most 1.1 times the peer's time, stands)|a heading and a table of n "
                   "rows of four cells");
}

// Both SVG benchmarks run with 1000, 10000 and 100000 objects, and the two PDF ones with 10, 100
// and 1000 rows. A pair needs equal ranges, or its times could not be set side by side.
BENCHMARK(renderSvg)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(qSvgGenerator)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(renderIntoPdf)->RangeMultiplier(10)->Range(10, 1000)->MinTime(1)->Unit(benchmark::kMillisecond);
BENCHMARK(qTextDocumentPrint)->RangeMultiplier(10)->Range(10, 1000)->MinTime(1)->Unit(benchmark::kMillisecond);

} // namespace
