// GEO files that nobody here wrote (tests/data/geo): read, written, read again.

#include "geosupport.hpp"

#include "vngeogeo/d2/geo/geodrawing.hpp"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace geotest;

namespace {

const char *const roundTripSamples[] = {"scalenc_300T16.geo", "scalenc_300T80X100.geo", "scalenc_Z_CAMEL.geo",
                                        "scalenc_geo_with_bend_attributes.geo"};

// Each element as its kind and the positions of the points it names, independent of how
// the points are numbered.
struct Placed
{
    // A pointer, because a type_info cannot be copied. The object it points to lives until the
    // program ends, so it may outlast the model.
    const std::type_info *kind;
    std::vector<TnGeo::Point3> points;
};

// The order of the numbers within a kind is fixed, since the round trip compares positions index
// by index: an arc gives centre, start, end.
std::vector<int> pointNumbers(const TnGeo::TiElement &e)
{
    if (const auto *l = dynamic_cast<const TnGeo::TiLineSegment *>(&e)) {
        return {l->startPoint(), l->endPoint()};
    }
    if (const auto *a = dynamic_cast<const TnGeo::TiArcSegment *>(&e)) {
        return {a->centerPoint(), a->startPoint(), a->endPoint()};
    }
    if (const auto *c = dynamic_cast<const TnGeo::TiCircleElement *>(&e)) {
        return {c->centerPoint()};
    }
    if (const auto *p = dynamic_cast<const TnGeo::TiPointElement *>(&e)) {
        return {p->point()};
    }
    if (const auto *t = dynamic_cast<const TnGeo::TiTextElement *>(&e)) {
        return {t->position()};
    }
    // Any other kind gives no points, so the round trip compares such an element by its kind
    // alone.
    return {};
}

void place(const TnGeo::Elements &elements, const TnGeo::PointTable &points, std::vector<Placed> &out)
{
    for (const auto &e : elements) {
        // typeid of the dereferenced element yields its dynamic type, not the base class of the
        // list.
        Placed placed{&typeid(*e), {}};
        for (const int n : pointNumbers(*e)) {
            placed.points.push_back(points.at(n));
        }
        out.push_back(std::move(placed));
    }
}

// Contours and bendings have no point table of their own here; their numbers are looked up in that
// of the part. Elements of subparts are not collected. The order of the walk must stay fixed, as
// the two results are compared by index.
std::vector<Placed> placedElements(const TnGeo::TiGeoFile &model)
{
    std::vector<Placed> out;
    for (const auto &part : model.parts()) {
        place(part->elements(), part->points(), out);
        for (const auto &c : part->contours()) {
            place(c->elements(), part->points(), out);
            place(c->additionalElements(), part->points(), out);
        }
        for (const auto &b : part->bendings()) {
            place(b->elements(), part->points(), out);
        }
    }
    return out;
}

} // namespace

// The first writing may lay the file out differently from the sample, so the sample's text is not
// compared. Writing the model read back must then reproduce the written text exactly.
TEST(GeoSamples, ReadWrittenAndReadAgain)
{
    for (const char *name : roundTripSamples) {
        SCOPED_TRACE(name);
        const auto first = read(sample(name));
        const std::string written = write(*first);
        const auto second = read(written);
        EXPECT_TRUE(vngeo::d2::sameGeoFile(first, second));
        EXPECT_EQ(write(*second), written);
        const auto before = placedElements(*first);
        const auto after = placedElements(*second);
        // Equal sizes are a precondition of the loop, which indexes both lists with i.
        ASSERT_EQ(before.size(), after.size());
        // Without this check a sample with no elements would pass the loop untested.
        EXPECT_FALSE(before.empty());
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(*before[i].kind, *after[i].kind);
            ASSERT_EQ(before[i].points.size(), after[i].points.size());
            for (std::size_t k = 0; k < before[i].points.size(); ++k) {
                // Rounding to nine decimals, as the format's examples have them, moves a value by
                // at most 0.0000000005, which is within this tolerance. z is not compared.
                EXPECT_NEAR(before[i].points[k].x, after[i].points[k].x, 1e-9);
                EXPECT_NEAR(before[i].points[k].y, after[i].points[k].y, 1e-9);
            }
        }
    }
}

TEST(GeoSamples, WhatTheSamplesHold)
{
    const auto camel = read(sample("scalenc_Z_CAMEL.geo"));
    EXPECT_EQ(camel->header().name(), "Z_CAMEL");
    EXPECT_EQ(camel->header().material(), "1.4301-20");
    EXPECT_EQ(camel->header().thickness(), 2.0);
    ASSERT_EQ(camel->parts().size(), 1u);
    ASSERT_EQ(camel->parts()[0]->contours().size(), 1u);
    EXPECT_EQ(camel->parts()[0]->contours()[0]->elements().size(), 1093u);

    const auto bend = read(sample("scalenc_geo_with_bend_attributes.geo"));
    const auto &part = *bend->parts()[0];
    EXPECT_EQ(part.bendAttributes().size(), 15u);
    EXPECT_EQ(part.bendings().size(), 1u);
    // The values count from 0, so this is the second value line of attribute 1.
    EXPECT_EQ(part.attributes().at(1)->values().at(1), "MC_JSON");
    EXPECT_EQ(part.textInfo().at("IDENT"), "P455");

    const auto card = read(sample("scalenc_300T16.geo"));
    int fillets = 0;
    for (const auto &c : card->parts()[0]->contours()) {
        for (const auto &e : c->elements()) {
            const auto *arc = dynamic_cast<const TnGeo::TiArcSegment *>(e.get());
            // Adds 1 for a fillet and 0 otherwise; the null test comes first because the cast
            // fails for elements that are no arcs.
            fillets += arc && arc->isFillet();
        }
    }
    EXPECT_EQ(fillets, 4);
}

TEST(GeoSamples, ObjectIdsAfterTheMarkersAreRefused)
{
    EXPECT_EQ(readError(sample("scalenc_tmt-extract-2.geo")),
              "ERROR in line 1: Expected new line, but found '          0p1847634539696'.");
}
