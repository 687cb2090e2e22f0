// The peer of the import benchmarks run as whole commands: Open CASCADE reads a STEP file
// and meshes its shapes with the settings of the import benchmark (chord height 5 % of
// each part's extent, 15 degrees, meshing in parallel), and prints the triangle count.
// Usage: stepmeshpeer FILE

#include "testmodels.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: stepmeshpeer FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const long triangles = brepkit::testmodels::occtReadAndMesh(text, 0.05, 15.0 * M_PI / 180.0, true);
    if (triangles < 0) {
        std::fprintf(stderr, "stepmeshpeer: %s cannot be read\n", argv[1]);
        return 1;
    }
    std::printf("%ld\n", triangles);
    return 0;
}
