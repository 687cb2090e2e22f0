#pragma once

// A 2-D scene as the text of one SVG drawing: one element per drawn object, in the
// scene's drawing order, the scene's upward y axis mirrored into SVG's downward one.
// The text has a fixed form (no XML declaration, no groups, one element per line, every
// number with two decimals whatever the locale), so equal scenes give equal bytes.

#include "vngeo/d2/scene.hpp"

#include <optional>
#include <string>

namespace vngeo::d2 {

// Filled by the caller, rendered once.
struct SvgRenderer
{
    // The scene to draw; replaced by its moved copy when `center` applies.
    Scene scene;
    // The output, UTF-8.
    std::string svg;
    // The region of SVG user space that the drawing fills: the svg element's width,
    // height and view box. An empty box is replaced by the drawn box (by the unit box for
    // an empty scene).
    Box2d canvas;
    // Move the drawn box into the middle of the canvas.
    bool center = false;
    // Scale the drawn box to fill the canvas less a margin of the largest stroke width.
    bool fit = false;
    // The region of the scene to draw; the scene's box when absent or empty.
    std::optional<Box2d> viewPort;

    // True when something was drawn. False for a scene with nothing to draw (`svg` is the
    // bare svg element) and, with `fit`, for a canvas narrower or lower than twice the
    // largest stroke width (`svg` is empty).
    bool renderSvg();
};

} // namespace vngeo::d2
