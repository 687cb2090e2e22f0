/*
 * Builds the shell's prompt from the script text typed so far, cutting its middle when long.
 */
#include "clifsm.hpp"

QString continuationPrompt(const QString &pendingInput)
{
    QString shown = pendingInput;
    if (pendingInput.count(QLatin1Char('\n')) >= 9) {
        int headEnd = 0;
        for (int i = 0, from = 1; i < 3; ++i) {
            headEnd = pendingInput.indexOf(QLatin1Char('\n'), from);
            from = headEnd + 1;
        }
        int tailStart = pendingInput.size() - 2;
        // Starting at size - 2 passes over a closing newline: nine non-empty lines, each so ended,
        // keep 1 to 3 and 5 to 9.
        for (int i = 0, from = pendingInput.size() - 2; i < 5; ++i) {
            tailStart = pendingInput.lastIndexOf(QLatin1Char('\n'), from);
            from = tailStart - 1;
        }
        shown = pendingInput.left(headEnd) + QStringLiteral("\n...") + pendingInput.mid(tailStart);
    }
    if (shown.isEmpty()) {
        return shellPrompt;
    }
    return shown + QLatin1Char('\n') + continuationLinePrompt;
}
