#pragma once

// Copies of GEO elements of their own kind with some values changed, for the operations
// that give new elements instead of changing shared ones.

#include "d2/geo/geomodel.hpp"

#include <memory>

namespace vngeo::d2::geodetail {

// The name that the error records of element kinds without geometry give.
inline constexpr const char *elementInterfaceName = "TnGeo::TiElement";

template <typename Change>
class ElementCopier final : public TnGeo::TiElementVisitor
{
public:
    explicit ElementCopier(Change &change)
        : m_change(change)
    {
    }

    std::shared_ptr<const TnGeo::TiElement> result;

    void visit(const TnGeo::TiArcSegment &e) override { copy<TnGeo::TcArcSegment>(e); }
    void visit(const TnGeo::TiArrowElement &e) override { copy<TnGeo::TcArrowElement>(e); }
    void visit(const TnGeo::TiCircleElement &e) override { copy<TnGeo::TcCircleElement>(e); }
    void visit(const TnGeo::TiConstructionCircleElement &) override {}
    void visit(const TnGeo::TiConstructionLineElement &) override {}
    void visit(const TnGeo::TiLineSegment &e) override { copy<TnGeo::TcLineSegment>(e); }
    void visit(const TnGeo::TiPointElement &e) override { copy<TnGeo::TcPointElement>(e); }
    void visit(const TnGeo::TiQuadElement &e) override { copy<TnGeo::TcQuadElement>(e); }
    void visit(const TnGeo::TiTextElement &e) override { copy<TnGeo::TcTextElement>(e); }

private:
    template <typename Tc, typename Ti>
    void copy(const Ti &element)
    {
        auto c = std::make_shared<Tc>(element);
        m_change(*c);
        result = std::move(c);
    }

    Change &m_change;
};

// A copy of the element of its own class with `change` applied to it (called with the
// Tc object); null for a construction line or circle, which the copies leave alone.
template <typename Change>
std::shared_ptr<const TnGeo::TiElement> changedCopy(const TnGeo::TiElement &element, Change change)
{
    ElementCopier<Change> copier(change);
    element.accept(copier);
    return std::move(copier.result);
}

} // namespace vngeo::d2::geodetail
