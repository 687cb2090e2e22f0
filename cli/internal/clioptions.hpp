#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include <memory>
#include <optional>

// One factory per option: the parser set-up and every reader of an option call the same
// factory, so names and texts exist in one place only.
[[nodiscard]] QCommandLineOption dbNameOption();
[[nodiscard]] QCommandLineOption resetOption();
[[nodiscard]] QCommandLineOption scriptDirOption();
[[nodiscard]] QCommandLineOption scriptArgOption();
[[nodiscard]] QCommandLineOption serverOption();
[[nodiscard]] QCommandLineOption portOption();
[[nodiscard]] QCommandLineOption ioStreamOption();
[[nodiscard]] QCommandLineOption passThroughOption();
[[nodiscard]] QCommandLineOption serverRootOption();
[[nodiscard]] QCommandLineOption compactOption();
[[nodiscard]] QCommandLineOption localeOption();
[[nodiscard]] QCommandLineOption jobsOption();
[[nodiscard]] QCommandLineOption syncOption();
[[nodiscard]] QCommandLineOption profileOption();
[[nodiscard]] QCommandLineOption profileFuncOption();
[[nodiscard]] QCommandLineOption moduleOption();
[[nodiscard]] QCommandLineOption functionOption();
[[nodiscard]] QCommandLineOption serverAddressOption();
[[nodiscard]] QCommandLineOption memoryLimitOption();
[[nodiscard]] QCommandLineOption scriptDeadlineOption();

// The port the request server listens on when the option is absent or rejected.
inline constexpr quint16 defaultServerPort = 8193;
// The address the request server listens on when the option is absent: this machine only.
inline constexpr const char *defaultServerAddress = "127.0.0.1";
inline constexpr const char *defaultLocaleName = "en_US";
// The time a script run may take in the request server when the option is absent: long
// enough for long nestings, short enough that one script cannot keep the server for good.
inline constexpr double defaultServerDeadlineSeconds = 3600;

// A parser with every option, help and version, the positional argument and the
// description with the modes and the return codes.
[[nodiscard]] std::unique_ptr<QCommandLineParser> createCommandLineParser();

// The option's names as text: one name alone, two joined by " / ", otherwise empty.
[[nodiscard]] QString optionNamesText(const QCommandLineOption &option);

// The prefix of every message about a rejected option value.
[[nodiscard]] QString invalidOptionPrefix(const QCommandLineOption &option);

// The position (1 for the first argument after the program's name) of the first argument
// whose bytes do not come back from the text that the program reads of them: bytes that are
// not valid in the locale's encoding. Such a text names another file than its bytes do.
[[nodiscard]] std::optional<int> undecodableArgument(int argc, const char *const argv[]);
