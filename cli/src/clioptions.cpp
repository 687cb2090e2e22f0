#include "clioptions.hpp"

#include "returncode.hpp"

#include "zorvbackend/programversion.hpp"

#include <QFile>
#include <QStringList>

#include <cstring>

namespace {

const QString productName = QStringLiteral("Zorv");

QCommandLineOption makeOption(const QStringList &names, const QString &description,
                              const QString &valueName = {})
{
    return QCommandLineOption(names, description, valueName);
}

} // namespace

QCommandLineOption dbNameOption()
{
    return makeOption({QStringLiteral("n"), QStringLiteral("db-name")}, QStringLiteral("Set database name"),
                      QStringLiteral("name"));
}

QCommandLineOption resetOption()
{
    return makeOption({QStringLiteral("r"), QStringLiteral("reset")}, QStringLiteral("Reset Zorv"));
}

QCommandLineOption scriptDirOption()
{
    return makeOption({QStringLiteral("script-dir")}, QStringLiteral("Define custom script directory"),
                      QStringLiteral("path/to/script/dir"));
}

QCommandLineOption scriptArgOption()
{
    return makeOption({QStringLiteral("script-arg")}, QStringLiteral("Script argument"), QStringLiteral("JSON"));
}

QCommandLineOption serverOption()
{
    return makeOption({QStringLiteral("s"), QStringLiteral("server")},
                      QStringLiteral("Start rest-server instead of interactive shell"));
}

QCommandLineOption portOption()
{
    return makeOption({QStringLiteral("port")},
                      QStringLiteral("Set TCP port (only with -%1 / --%2;  this option and --%3 are mutually "
                                     "exclusive; default is 8193)")
                          .arg(QStringLiteral("s"), QStringLiteral("server"), QStringLiteral("io-stream")),
                      QStringLiteral("port"));
}

QCommandLineOption ioStreamOption()
{
    return makeOption({QStringLiteral("io-stream")},
                      QStringLiteral("Use I/O-stream instead of network socket (only with -%1 / --%2;  this "
                                     "option and --%3 are mutually exclusive)")
                          .arg(QStringLiteral("s"), QStringLiteral("server"), QStringLiteral("port")));
}

QCommandLineOption passThroughOption()
{
    return makeOption({QStringLiteral("pass-through")},
                      QStringLiteral("Pass-through server requests to script engine (only with -%1 / --%2)")
                          .arg(QStringLiteral("s"), QStringLiteral("server")));
}

QCommandLineOption serverRootOption()
{
    return makeOption({QStringLiteral("server-root")},
                      QStringLiteral("Define directory used as server-root for GET requests (only with -%1 / --%2)")
                          .arg(QStringLiteral("s"), QStringLiteral("server")),
                      QStringLiteral("path/to/server/root"));
}

QCommandLineOption compactOption()
{
    return makeOption({QStringLiteral("c"), QStringLiteral("compact")},
                      QStringLiteral("Set ScriptResult JSON Ouput to compact"));
}

QCommandLineOption localeOption()
{
    return makeOption({QStringLiteral("l"), QStringLiteral("locale")},
                      QStringLiteral("Set Locale of output of scripts. Default is \"en_US\""),
                      QStringLiteral("locale"));
}

QCommandLineOption jobsOption()
{
    return makeOption({QStringLiteral("j"), QStringLiteral("jobs")}, QStringLiteral("Set thread count per thread pool"),
                      QStringLiteral("n"));
}

QCommandLineOption syncOption()
{
    return makeOption({QStringLiteral("y"), QStringLiteral("sync")}, QStringLiteral("Activate single thread mode"));
}

QCommandLineOption profileOption()
{
    return makeOption({QStringLiteral("profile")},
                      QStringLiteral("Emit profiling output upon program termination for main script engine"));
}

QCommandLineOption profileFuncOption()
{
    return makeOption({QStringLiteral("profile-func")},
                      QStringLiteral("Emit profiling output for function that utilizes internal script engine"),
                      QStringLiteral("func"));
}

QCommandLineOption moduleOption()
{
    return makeOption({QStringLiteral("m"), QStringLiteral("module")},
                      QStringLiteral("Run a function from this module and exit"), QStringLiteral("/path/to/module"));
}

QCommandLineOption functionOption()
{
    return makeOption({QStringLiteral("function")},
                      QStringLiteral("Script function in module defined via %1 / %2; defaults to \"run\"")
                          .arg(QStringLiteral("m"), QStringLiteral("module")),
                      QStringLiteral("function-name"));
}

QCommandLineOption serverAddressOption()
{
    return makeOption({QStringLiteral("server-address")},
                      QStringLiteral("Listen on this address instead of the loopback address %1 (only with -%2 / "
                                     "--%3; any other address lets other machines send requests)")
                          .arg(QLatin1String(defaultServerAddress), QStringLiteral("s"), QStringLiteral("server")),
                      QStringLiteral("ADDRESS"));
}

QCommandLineOption memoryLimitOption()
{
    return makeOption({QStringLiteral("memory-limit")},
                      QStringLiteral("Stop a script with \"out of memory\" when the program's memory passes this "
                                     "ceiling (0: no ceiling; default: three quarters of the machine's memory)"),
                      QStringLiteral("MiB"));
}

QCommandLineOption scriptDeadlineOption()
{
    return makeOption({QStringLiteral("script-deadline")},
                      QStringLiteral("Stop a script run that takes longer (0: no deadline; default: %1 with -%2 / "
                                     "--%3, none otherwise)")
                          .arg(defaultServerDeadlineSeconds)
                          .arg(QStringLiteral("s"), QStringLiteral("server")),
                      QStringLiteral("seconds"));
}

std::unique_ptr<QCommandLineParser> createCommandLineParser()
{
    auto parser = std::make_unique<QCommandLineParser>();
    for (const auto &option : {dbNameOption(), resetOption(), scriptDirOption(), scriptArgOption(), serverOption(),
                               portOption(), ioStreamOption(), passThroughOption(), serverRootOption(),
                               compactOption(), localeOption(), jobsOption(), syncOption(), profileOption(),
                               profileFuncOption(), moduleOption(), functionOption()}) {
        parser->addOption(option);
    }
    parser->addHelpOption();
    parser->addVersionOption();
    // Opening the server to other machines is a deliberate step: its option comes last.
    parser->addOption(serverAddressOption());
    parser->addOption(memoryLimitOption());
    parser->addOption(scriptDeadlineOption());
    parser->addPositionalArgument(QStringLiteral("Positional arguments"), QStringLiteral("List of positional arguments"));

    // Joined from a list: one long chain of string concatenations makes GCC 12 warn
    // falsely of an overflow inside Qt's string builder.
    const QString description =
        QStringList{QStringLiteral("\n"), productName, QStringLiteral(" "), zorv::programVersion.toQString(),
                    QStringLiteral("\n\nModes:\n"), QStringLiteral("\tInteractive: (default)\n"),
                    QStringLiteral("\tServer: -%1 / --%2; handle requests via HTTP (default) or stdin (--%3)\n")
                        .arg(QStringLiteral("s"), QStringLiteral("server"), QStringLiteral("io-stream")),
                    QStringLiteral("\tCLI utility: -%1 / --%2; run a single script function and exit.\n")
                        .arg(QStringLiteral("m"), QStringLiteral("module")),
                    QStringLiteral("\nThe three modes are mutually exclusive.\n"), QStringLiteral("\nReturn codes:\n"),
                    returnCodesHelpText()}
            .join(QString());
    parser->setApplicationDescription(description);
    return parser;
}

QString optionNamesText(const QCommandLineOption &option)
{
    const QStringList names = option.names();
    if (names.size() == 1) {
        return names.front();
    }
    if (names.size() == 2) {
        return names.at(0) + QStringLiteral(" / ") + names.at(1);
    }
    return {};
}

QString invalidOptionPrefix(const QCommandLineOption &option)
{
    return QStringLiteral("Invalid usage of option \"") + optionNamesText(option) + QStringLiteral("\". ");
}

std::optional<int> undecodableArgument(int argc, const char *const argv[])
{
    for (int i = 1; i < argc; ++i) {
        // The program reads its arguments as QCoreApplication does, and names files with
        // what QFile makes of the text.
        const QByteArray bytes(argv[i], static_cast<int>(std::strlen(argv[i])));
        if (QFile::encodeName(QString::fromLocal8Bit(bytes)) != bytes) {
            return i;
        }
    }
    return std::nullopt;
}
