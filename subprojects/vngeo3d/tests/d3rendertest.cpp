// The software rasteriser of assembly pictures: the scanline rule, shading, edges, the
// fit, the downsampling, and pictures that must stay empty or fail.

#include "d3support.hpp"

#include "vngeo3d/export/assemblyrender.hpp"

#include "vnstd/vnexception.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <thread>
#include <utility>

using namespace vngeo;
using namespace vngeo::d3;

namespace {

using P3 = Point<double, 3>;
using V3 = Vector<double, 3>;
using Pixel = std::pair<std::int32_t, std::int32_t>;
using Corners = std::array<std::array<std::int32_t, 2>, 3>;

// The copy follows memory order, so index 3 is the alpha byte whatever the byte order of the
// machine; pixelOf is the exact inverse.
std::array<std::uint8_t, 4> bytesOf(std::uint32_t pixel)
{
    std::array<std::uint8_t, 4> b{};
    std::memcpy(b.data(), &pixel, 4);
    return b;
}

std::uint32_t pixelOf(std::array<std::uint8_t, 4> b)
{
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, b.data(), 4);
    return pixel;
}

// Row 0 is the bottom of the picture, so y counts upwards. Nothing checks the range: x and y must
// lie inside the buffer.
std::array<std::uint8_t, 4> at(const FrameBuffer &buffer, std::int32_t x, std::int32_t y)
{
    return bytesOf(buffer.pixels[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * buffer.width]);
}

// Two triangles of the square [0, 10]^2 in z = 0, turning counter-clockwise seen from +z,
// with the given corner normal and colour.
void addSquare(RenderContext &context, const V3 &normal, std::array<double, 3> color, double z = 0)
{
    // Both triangles share the diagonal from a to c. The shading normal is passed in separately
    // from the winding, so a test can tilt it while the square still faces the eye.
    const P3 a{0, 0, z}, b{10, 0, z}, c{10, 10, z}, d{0, 10, z};
    context.triangles.push_back({{normal, normal, normal}, color, {a, b, c}});
    context.triangles.push_back({{normal, normal, normal}, color, {a, c, d}});
}

const Camera3 fromAbove{{5, 5, 50}, {5, 5, 0}, {0, 1, 0}};

} // namespace

TEST(FillTriangle, CoversExactlyThePixelsOfTheRuleInEveryCornerOrder)
{
    // The expected sets fit one rule: in row y, pixels run from the left side rounded up to just
    // before the right side rounded down, and the top row is left out. For "Narrow" at y = 3 the
    // sides are at 1.2 and 4.8, which gives 2 and 3; at y = 1 they are at 2.4 and 3.6, which gives
    // nothing.
    struct Case
    {
        const char *name;
        Corners corners;
        std::function<bool(int, int)> covers;
        std::size_t count;
    };
    const Case cases[] = {
        {"LowerRightHalf", {{{0, 0}, {0, 10}, {10, 10}}}, [](int x, int y) { return 0 <= x && x < y && y <= 9; }, 45},
        {"LowerLeftHalf", {{{0, 0}, {10, 0}, {0, 10}}}, [](int x, int y) { return x >= 0 && y >= 0 && x + y <= 9 && y <= 9; }, 55},
        {"Narrow", {{{3, 0}, {0, 5}, {6, 5}}},
         [](int x, int y) { return ((y == 2 || y == 3) && (x == 2 || x == 3)) || (y == 4 && x >= 1 && x <= 4); }, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::set<Pixel> expected;
        for (int y = -2; y < 14; ++y) {
            for (int x = -2; x < 14; ++x) {
                if (c.covers(x, y)) {
                    expected.insert({x, y});
                }
            }
        }
        // Checks the table itself: a wrong predicate, or a window too small for the triangle,
        // would otherwise shift the expectation unnoticed.
        ASSERT_EQ(expected.size(), c.count);
        Corners order = c.corners;
        // next_permutation reaches all six orders only when it starts from the sorted one.
        std::sort(order.begin(), order.end());
        do {
            std::set<Pixel> covered;
            std::size_t calls = 0;
            fillTriangle(order, [&](std::int32_t x, std::int32_t y) {
                covered.insert({x, y});
                // The set swallows repeats, so a separate count is needed to notice a pixel filled
                // twice.
                ++calls;
            });
            EXPECT_EQ(covered, expected);
            EXPECT_EQ(calls, c.count) << "each pixel once";
        } while (std::next_permutation(order.begin(), order.end()));
    }
    std::size_t calls = 0;
    fillTriangle({{{0, 0}, {5, 5}, {10, 10}}}, [&](std::int32_t, std::int32_t) { ++calls; });
    fillTriangle({{{0, 3}, {5, 3}, {10, 3}}}, [&](std::int32_t, std::int32_t) { ++calls; });
    EXPECT_EQ(calls, 0u) << "collinear corners";

    SCOPED_TRACE("a clip keeps a huge triangle to the pixels inside");
    std::size_t inside = 0;
    // The long side x + y = 2^30 is far beyond the clip, so all 8 * 4 = 32 pixels count as inside.
    // Walking the whole triangle would mean about 2^59 pixels, and products of such corners no
    // longer fit 32 bits.
    fillTriangle({{{0, 0}, {1 << 30, 0}, {0, 1 << 30}}}, [&](std::int32_t, std::int32_t) { ++inside; }, PixelClip{8, 4, 0});
    EXPECT_EQ(inside, 32u);
}

TEST(RenderShading, FacesSeenStraightOnAndAtAGrazingAngle)
{
    const double r2 = std::sqrt(2.0) / 2;
    struct Case
    {
        const char *name;
        V3 normal;
        std::array<double, 3> color;
        // One value serves red, green and blue because the colours are grey. It is the shade times
        // 256, cut off: 0.83296 * 256 = 213.2 gives 213, and 0.304 * 256 = 77.8 gives 77. White
        // reaches 256 and is held at 255.
        std::uint8_t byte;
    };
    // Grey 0.6 is lightened to 0.76: straight on 0.76 * 0.4 + (1 - 0.304) * 0.76 = 0.83296;
    // a normal across the view leaves the ambient 0.304; white saturates.
    const Case cases[] = {
        {"GreyStraightOn", {0, 0, 1}, {0.6, 0.6, 0.6}, 213},
        {"GreyGrazing", {1, 0, 0}, {0.6, 0.6, 0.6}, 77},
        {"GreyAt45Degrees", {r2, 0, r2}, {0.6, 0.6, 0.6}, static_cast<std::uint8_t>((0.304 + 0.696 * 0.76 * r2) * 256)},
        {"WhiteStraightOn", {0, 0, 1}, {1, 1, 1}, 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RenderContext context = renderContext(40, 40, fromAbove);
        addSquare(context, c.normal, c.color);
        render(context);
        // The buffer has twice the requested size, 80 x 80, so this is its centre. It lies on the
        // diagonal shared by the two triangles, where a gap between them would show as
        // transparent.
        const auto middle = at(context.colorBuffer, 40, 40);
        EXPECT_EQ(middle, (std::array<std::uint8_t, 4>{c.byte, c.byte, c.byte, 255}));
        ASSERT_EQ(context.lights.size(), 1u) << "the headlight only";
        EXPECT_EQ(context.lights[0].direction, V3(0, 0, -1));
    }
}

TEST(RenderShading, TheFitFillsTheBufferAndTheNearerFaceWins)
{
    RenderContext context = renderContext(40, 20, fromAbove);
    addSquare(context, {0, 0, 1}, {1, 1, 1}, 0);
    addSquare(context, {0, 0, 1}, {0, 0, 0}, 1); // black, nearer the eye
    render(context);
    const FrameBuffer &buffer = context.colorBuffer;
    ASSERT_EQ(buffer.width, 80);
    ASSERT_EQ(buffer.height, 40);
    // Fitted to the height with the half pixel (39.5 pixels for 10 units), centred across:
    // the corners fall on pixels 19 and 59 across, 0 and 39 up; the fill leaves out the
    // right column and the top row.
    const std::array<std::uint8_t, 4> nearer{126, 126, 126, 255}; // black lightened to 0.4, shaded
    // This pixel and the next are opposite ends of the covered block: columns 19 to 58 and rows 0
    // to 38.
    EXPECT_EQ(at(buffer, 19, 0), nearer);
    EXPECT_EQ(at(buffer, 58, 38), nearer);
    // One step outside on the left, on the right and at the top. Alpha 0 means that nothing was
    // drawn there.
    for (const auto &[x, y] : {Pixel{18, 20}, Pixel{59, 20}, Pixel{40, 39}}) {
        EXPECT_EQ(at(buffer, x, y)[3], 0) << x << ", " << y;
    }
    EXPECT_EQ(context.depthBuffer.depths.size(), 80u * 40u);
}

TEST(RenderEdges, LinesWinOverTheirFacesAndBackFacesAreDropped)
{
    const auto edgeAround = [](RenderContext &context, double z) {
        const P3 corners[] = {{0, 0, z}, {10, 0, z}, {10, 10, z}, {0, 10, z}};
        // The remainder closes the loop: the last edge runs from (0, 10) back to (0, 0).
        for (int i = 0; i < 4; ++i) {
            context.edges.push_back({corners[i], corners[(i + 1) % 4], i, nullptr});
        }
    };
    const auto count = [](const FrameBuffer &buffer, std::array<std::uint8_t, 4> value) {
        // Whole pixels are compared, alpha included, so opaque black is not confused with the
        // transparent background, whose colour bytes are also 0.
        return std::count(buffer.pixels.begin(), buffer.pixels.end(), pixelOf(value));
    };
    const std::array<std::uint8_t, 4> black{0, 0, 0, 255};

    RenderContext front = renderContext(50, 50, fromAbove);
    addSquare(front, {0, 0, 1}, {1, 1, 1});
    edgeAround(front, 0);
    render(front);
    // The face covers column 0 too and lies at the same depth as the edge, so black here shows
    // that a line wins the tie.
    EXPECT_EQ(at(front.colorBuffer, 0, 50), black) << "the left edge over its face";
    EXPECT_EQ(at(front.colorBuffer, 50, 50), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    // A frame one pixel thick around 100 x 100 pixels has 4 * 99 = 396 of them; more than that
    // means the lines have real width.
    EXPECT_GT(count(front.colorBuffer, black), 4 * 99);

    SCOPED_TRACE("an open sheet seen from its back: edges on the transparent background");
    const Camera3 fromBelow{{5, 5, -50}, {5, 5, 0}, {0, 1, 0}};
    RenderContext back = renderContext(50, 50, fromBelow);
    addSquare(back, {0, 0, 1}, {1, 1, 1});
    edgeAround(back, 0);
    render(back);
    const auto transparent = count(back.colorBuffer, {0, 0, 0, 0});
    const auto lines = count(back.colorBuffer, black);
    EXPECT_GT(lines, 4 * 99);
    // The two counts must use up the whole buffer, which leaves no room for a pixel of any other
    // colour.
    EXPECT_EQ(transparent + lines, 100 * 100) << "no face pixel";

    SCOPED_TRACE("lines shorter than a pixel are left out");
    RenderContext tiny = renderContext(50, 50, fromAbove);
    addSquare(tiny, {0, 0, 1}, {1, 1, 1});
    // The square sets the scale at nearly 10 pixels per unit, so this edge of 0.01 units is about
    // a tenth of a pixel long.
    tiny.edges.push_back({{5, 5, 0}, {5.01, 5, 0}, 0, nullptr});
    render(tiny);
    EXPECT_EQ(count(tiny.colorBuffer, black), 0);
}

TEST(RenderPicture, LineWidthsAndDownsampling)
{
    const std::pair<std::pair<int, int>, double> widths[] = {
        {{400, 300}, 1}, {{200, 100}, 1}, {{600, 512}, 2}, {{1024, 768}, 3}};
    for (const auto &[size, half] : widths) {
        EXPECT_EQ(renderLineHalfWidth(size.first, size.second), half) << size.first << " x " << size.second;
        EXPECT_EQ(renderContext(size.first, size.second, fromAbove).lineHalfWidth, half);
    }
    // A face pixel beside three transparent ones gives a quarter of its colour and alpha 63.
    FrameBuffer buffer{4, 2, std::vector<std::uint32_t>(8, 0)};
    // Pixels 0, 1, 4 and 5 form the left 2 x 2 block. The means are cut off, not rounded: 213 / 4
    // = 53.25 gives 53 and 255 / 4 = 63.75 gives 63.
    buffer.pixels[1] = pixelOf({213, 213, 213, 255});
    buffer.pixels[2] = pixelOf({255, 0, 3, 255});
    // Four equal pixels must come back unchanged. Their sum, 4 * 255 = 1020, does not fit a byte,
    // so a carry into the neighbouring channel would show here.
    buffer.pixels[3] = buffer.pixels[6] = buffer.pixels[7] = pixelOf({255, 0, 3, 255});
    const FrameBuffer out = downsampled(buffer);
    ASSERT_EQ(out.width, 2);
    ASSERT_EQ(out.height, 1);
    EXPECT_EQ(at(out, 0, 0), (std::array<std::uint8_t, 4>{53, 53, 53, 63}));
    EXPECT_EQ(at(out, 1, 0), (std::array<std::uint8_t, 4>{255, 0, 3, 255}));
}

TEST(RenderPicture, PicturesOfSolids)
{
    auto root = Assembly::create();
    auto child = Assembly::create(std::weak_ptr<Assembly>(root));
    child->setBrep(d3test::brepOf(brepkit::makeBox({0, 0, 0}, {10, 5, 1})));
    // The box now spans x from 100 to 110. The camera looks at x = 105, so the picture is right
    // only if the child's placement is applied.
    child->setCoordinateSystem(d3test::at(100, 0, 0));
    root->addSubAssembly(std::move(child));
    // The width limits the fit: 400 / 10 = 40 pixels per unit against 300 / 5 = 60. The box is
    // then about 200 rows high, roughly rows 50 to 250, which is why row 0 is empty and the first
    // drawn row lies below 260.
    const FrameBuffer picture = renderAssemblyPixels(root, 400, 300, {{105, 2.5, 50}, {105, 2.5, 0}, {0, 1, 0}});
    ASSERT_EQ(picture.width, 400);
    ASSERT_EQ(picture.height, 300);
    // The box's top fills the width: a grey face in the middle, black edges around it.
    EXPECT_EQ(at(picture, 200, 150), (std::array<std::uint8_t, 4>{213, 213, 213, 255}));
    EXPECT_EQ(at(picture, 200, 0)[3], 0);
    // Down the middle column from the top: the first pixel drawn is the edge's.
    std::int32_t y = picture.height - 1;
    // The bound on y ends the search in an empty picture, where the alpha check below then fails.
    while (y > 0 && at(picture, 200, y)[3] == 0) {
        --y;
    }
    const auto first = at(picture, 200, y);
    EXPECT_EQ((std::array<std::uint8_t, 3>{first[0], first[1], first[2]}), (std::array<std::uint8_t, 3>{0, 0, 0}));
    // Downsampling may mix the line with transparent pixels, which lowers alpha but keeps the
    // colour at 0, so only a positive alpha is certain.
    EXPECT_GT(first[3], 0);
    EXPECT_LT(y, 260);

    SCOPED_TRACE("nothing to draw: every pixel transparent");
    const std::shared_ptr<const Assembly> none;
    const std::vector<std::uint32_t> clear(400 * 300, 0);
    EXPECT_EQ(renderAssemblyPixels(Assembly::create(), 400, 300, fromAbove).pixels, clear) << "a tree without solids";
    EXPECT_EQ(renderAssemblyPixels(none, 400, 300, fromAbove).pixels, clear) << "no tree";
    EXPECT_EQ(renderAssemblyPixels(root, 400, 300, {{105, 2.5, 50}, {105, 2.5, 50}, {0, 1, 0}}).pixels, clear)
        << "the eye on the center";
}

TEST(RenderPicture, DamagedGeometryIsLeftOutAndEmptySizesFail)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    RenderContext clean = renderContext(20, 20, fromAbove);
    addSquare(clean, {0, 0, 1}, {0.6, 0.6, 0.6});
    // Copied before either is rendered, so both start from the same state and differ only by the
    // damaged items.
    RenderContext damaged = clean;
    const V3 n{0, 0, 1};
    // Red and nearer to the eye than the grey square, so any part drawn would show. Counting its
    // corners in the fit would also move the square.
    damaged.triangles.push_back({{n, n, n}, {1, 0, 0}, {P3{0, 0, 1}, P3{nan, 0, 1}, P3{0, 10, 1}}});
    damaged.triangles.push_back({{n, n, n}, {1, 0, 0}, {P3{0, 0, 1}, P3{10, 0, 1}, P3{0, inf, 1}}});
    damaged.edges.push_back({{0, 0, 1}, {nan, 5, 1}, 0, nullptr});
    render(clean);
    render(damaged);
    EXPECT_EQ(damaged.colorBuffer.pixels, clean.colorBuffer.pixels) << "corners that are not finite";

    SCOPED_TRACE("corners so far apart that the view has no finite extent: nothing drawn");
    RenderContext far = renderContext(20, 20, fromAbove);
    // Each corner is finite, but the width of 3.4e308 overflows a double, so checking corners one
    // by one does not catch this case.
    far.triangles.push_back({{n, n, n}, {1, 1, 1}, {P3{-1.7e308, 0, 0}, P3{1.7e308, 0, 0}, P3{0, 1, 0}}});
    render(far);
    EXPECT_EQ(far.colorBuffer.pixels, std::vector<std::uint32_t>(40 * 40, 0));

    for (const auto &[w, h] : {std::pair{0, 300}, std::pair{400, 0}, std::pair{-1, -1}}) {
        // With a valid size a null tree gives a transparent picture, so the exception comes from
        // the size alone.
        EXPECT_THROW((void)renderAssemblyPixels(nullptr, w, h, fromAbove), VNexception) << w << " x " << h;
    }
}

TEST(RenderPicture, RenderingsAtOnceAgree)
{
    // A fresh solid, so that the threads also meet its mesh being computed.
    auto node = Assembly::create();
    node->setBrep(d3test::brepOf(brepkit::makeBox({0, 0, 0}, {10, 5, 1})));
    const std::shared_ptr<const Assembly> tree = node;
    const Camera3 camera{{-20, -30, 40}, {5, 2.5, 0.5}, {0, 0, 1}};
    // Sized before the threads start: each one writes its own element, and the vector must not
    // grow while they hold references into it.
    std::vector<FrameBuffer> pictures(8);
    std::vector<std::thread> threads;
    for (FrameBuffer &picture : pictures) {
        threads.emplace_back([&] { picture = renderAssemblyPixels(tree, 400, 300, camera); });
    }
    for (std::thread &t : threads) {
        // Joining comes before the comparison, which reads what the threads wrote; destroying a
        // thread that is still joinable would end the program.
        t.join();
    }
    for (const FrameBuffer &picture : pictures) {
        EXPECT_EQ(picture.pixels, pictures[0].pixels);
    }
    // Eight blank pictures would agree as well, so one must also contain a fair number of drawn
    // pixels.
    EXPECT_GT(std::count_if(pictures[0].pixels.begin(), pictures[0].pixels.end(), [](std::uint32_t p) { return p != 0; }), 1000);
}
