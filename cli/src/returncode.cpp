#include "returncode.hpp"

#include <array>

namespace {

constexpr std::array<const char *, 7> returnCodeTexts{
    "Success",
    "Error parsing command line options",
    "Network related error",
    "Error occured in script evaluation",
    "File not found / readable",
    "Internal error",
    "Unspecified error",
};

constexpr int exitBit(unsigned ordinal)
{
    return ordinal == 0 ? 0 : 1 << (ordinal - 1);
}

} // namespace

int exitCodeFromReturnCodes(ReturnCodes returnCodes)
{
    int status = 0;
    returnCodes.forEach([&status](ReturnCode code) {
        const auto ordinal = static_cast<unsigned>(code);
        if (ordinal >= 1 && ordinal <= 6) {
            status |= exitBit(ordinal);
        }
    });
    return status;
}

QString returnCodesHelpText()
{
    QString text;
    for (unsigned ordinal = 0; ordinal < returnCodeTexts.size(); ++ordinal) {
        text += QStringLiteral("\t0x%1  ").arg(exitBit(ordinal), 2, 16, QLatin1Char('0'))
                + QLatin1String(returnCodeTexts[ordinal]) + QLatin1Char('\n');
    }
    return text;
}
