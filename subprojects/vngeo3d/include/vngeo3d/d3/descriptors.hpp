#pragma once

// Descriptors of a solid's topology: small unsigned indices. Faces, face uses and edge
// uses have types of their own; the others are plain numbers. The uses of entity k are
// 2k (the front, the side of the face's surface normal) and 2k + 1 (the back); the owner
// of a use is use / 2, the other side of a use is use with the lowest bit flipped.

#include "vnstd/vnstrongtype.hpp"

#include <cstdint>

namespace vngeo::d3 {

struct FaceDescriptorTag
{
};
struct FaceUseDescriptorTag
{
};
struct EdgeUseDescriptorTag
{
};

using FaceDescriptor = detail::VNStrongTypeBaseMinimal<unsigned, FaceDescriptorTag>;
using FaceUseDescriptor = detail::VNStrongTypeBaseMinimal<unsigned, FaceUseDescriptorTag>;
using EdgeUseDescriptor = detail::VNStrongTypeBaseMinimal<unsigned, EdgeUseDescriptorTag>;
using EdgeDescriptor = unsigned;
using VertexDescriptor = unsigned;
using LoopDescriptor = unsigned;
using LoopUseDescriptor = unsigned;
using ShellDescriptor = unsigned;
using RegionDescriptor = unsigned;

// No shell, no vertex: the entry of region 0's outer shell and the end vertex of an
// edge that starts and ends at one vertex.
inline constexpr unsigned noDescriptor = 0xFFFFFFFFu;

} // namespace vngeo::d3
