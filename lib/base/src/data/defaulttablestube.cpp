#include "data/defaulttables.hpp"

// The small default tube tables: materials, densities, specifications and cutting
// processes. Tube rows name "1.0038", never the sheet material "global-1.0038".

namespace zorv::rowapi {

AnyTable defaultTubeMaterials()
{
    return makeAnyTable<Type::tubeMaterial>({
        {QStringLiteral("1.0038"), QStringLiteral("1.0038"), QString()},
        {QStringLiteral("1.4301"), QStringLiteral("1.4301"), QString()},
        {QStringLiteral("AlMg3"), QStringLiteral("AlMg3"), QString()},
    });
}

// The densities of the sheet materials of the same names, in kg/m³.
AnyTable defaultTubeMaterialDensities()
{
    return makeAnyTable<Type::tubeMaterialDensity>({
        {QStringLiteral("1.0038"), 7850.0},
        {QStringLiteral("1.4301"), 7900.0},
        {QStringLiteral("AlMg3"), 2660.0},
    });
}

AnyTable defaultTubeSpecifications()
{
    return makeAnyTable<Type::tubeSpecification>({
        {QStringLiteral("din-en-10210-1"), QStringLiteral("DIN EN 10210-1"), QString()},
        {QStringLiteral("din-en-10210-3"), QStringLiteral("DIN EN 10210-3"), QString()},
        {QStringLiteral("din-en-755-2"), QStringLiteral("DIN EN 755-2"), QString()},
    });
}

// One process per material and cutting gas; only 1.0038 is also cut with oxygen.
AnyTable defaultTubeCuttingProcesses()
{
    return makeAnyTable<Type::tubeCuttingProcess>({
        {QStringLiteral("default-1.0038-O2"), QStringLiteral("1.0038 O2")},
        {QStringLiteral("default-1.0038-N2"), QStringLiteral("1.0038 N2")},
        {QStringLiteral("default-1.4301-N2"), QStringLiteral("1.4301 N2")},
        {QStringLiteral("default-AlMg3-N2"), QStringLiteral("AlMg3 N2")},
    });
}

} // namespace zorv::rowapi
