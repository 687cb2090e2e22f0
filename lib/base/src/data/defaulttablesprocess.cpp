#include "data/defaulttables.hpp"

// The default tables of the secondary processes: which deburring parameters apply to a
// sheet material, and the tapping times per screw thread.

namespace zorv::rowapi {

// Every sheet material once; QStE380TM is deburred as 1.0038.
AnyTable defaultAutomaticMechanicalDeburringMaterials()
{
    return makeAnyTable<Type::automaticMechanicalDeburringMaterial>({
        {QStringLiteral("global-1.0038"), QStringLiteral("1.0038")},
        {QStringLiteral("global-1.4301"), QStringLiteral("1.4301")},
        {QStringLiteral("global-QStE380TM"), QStringLiteral("1.0038")},
        {QStringLiteral("global-AlMg3"), QStringLiteral("AlMg3")},
    });
}

// Seconds per mm of thread depth for the sheet tapping process: 0.75 times the coarse
// pitch of each default screw thread, as computed in double precision (so M4 gives
// 0.5249999999999999, not the double nearest to 0.525).
AnyTable defaultTappingTimeParameters()
{
    constexpr double secondsPerPitch = 0.75;
    const auto row = [&](QString screwThreadId, double pitch) {
        return Row<Type::tappingTimeParameters>{QStringLiteral("sheetTappingId"), std::move(screwThreadId),
                                                secondsPerPitch * pitch};
    };
    return makeAnyTable<Type::tappingTimeParameters>({
        row(QStringLiteral("m3Id"), 0.5),
        row(QStringLiteral("m4Id"), 0.7),
        row(QStringLiteral("m5Id"), 0.8),
        row(QStringLiteral("m6Id"), 1.0),
        row(QStringLiteral("m8Id"), 1.25),
        row(QStringLiteral("m10Id"), 1.5),
        row(QStringLiteral("m12Id"), 1.75),
    });
}

} // namespace zorv::rowapi
