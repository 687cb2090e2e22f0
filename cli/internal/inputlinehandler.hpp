#pragma once

#include "returncode.hpp"

#include <QObject>
#include <QString>

#include <wobjectdefs.h>

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>

W_REGISTER_ARGTYPE(std::string)

class LineEditor;

// The interactive shell's QObject: reads one line whenever the owner asks for one and
// reports it, or the end of the input, with a signal. The history is kept in the
// settings across program runs.
class InputLineHandler : public QObject
{
    W_OBJECT(InputLineHandler)

public:
    explicit InputLineHandler(QObject *parent = nullptr);
    ~InputLineHandler() override;

    void inputLine(std::string inputLine) W_SIGNAL(inputLine, inputLine)
    void quit(VNflagSet<ReturnCode> returnCodes) W_SIGNAL(quit, returnCodes)

    void onGetInputLine();
    W_SLOT(onGetInputLine)

    // The prompt of the next lines, and whether they continue a script begun above.
    void setPrompt(const QString &prompt, bool continuing = false);
    // Where completion finds the names that scripts see; asked in this thread.
    void setNameSource(std::function<QStringList()> source);
    // Writes the history back to the settings.
    void saveHistory();

private:
    std::unique_ptr<LineEditor> editor;
};
