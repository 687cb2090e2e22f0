#include "climetatypes.hpp"
#include "clifsmowner.hpp"
#include "clioptions.hpp"
#include "returncode.hpp"

#include "zorvbackend/backendmetatypes.hpp"
#include "zorvbackend/runwatch.hpp"
#include "zorvbackend/scriptengine.hpp"
#include "vnqtbase/fmtqt.hpp"
#include "zorvbackend/programversion.hpp"
#include "vnstd/vnlog.hpp"
#include "vnstd/vnprocessmemory.hpp"

#include <QGuiApplication>
#include <QLocale>
#include <QSettings>
#include <QTextCodec>
#include <QThreadPool>
#include <QTranslator>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#ifdef ZORV_LEAK_CHECK_AT_EXIT
#include <sanitizer/lsan_interface.h>
#endif

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

const QString translationFolder = QStringLiteral(":/translations");
constexpr std::array<const char *, 2> catalogPrefixes{"zorv", "vncommonqt"};

QLocale chooseLocale(const QCommandLineParser &parser)
{
    const QCommandLineOption option = localeOption();
    const QString fallback = QString::fromLatin1(defaultLocaleName);
    if (!parser.isSet(option)) {
        return QLocale(fallback);
    }
    const QStringList values = parser.values(option);
    const QString prefix = invalidOptionPrefix(option);
    if (values.size() > 1) {
        SPDLOG_ERROR("{}Only one value can be passed for this option. Got {} values. Using default locale.", prefix,
                     values.size());
        return QLocale(fallback);
    }
    if (values.isEmpty() || values.front().isEmpty()) {
        SPDLOG_ERROR("{}Expecting string value. Got empty string. Using default locale.", prefix);
        return QLocale(fallback);
    }
    return QLocale(values.front());
}

int chooseThreadCount(const QCommandLineParser &parser)
{
    const int ideal = QThread::idealThreadCount();
    if (!parser.isSet(jobsOption())) {
        return ideal;
    }
    const QStringList values = parser.values(jobsOption());
    if (values.size() != 1) {
        SPDLOG_WARN("Job option value invalid. Expecting integer.");
        return ideal;
    }
    bool ok = false;
    const int count = values.front().toInt(&ok, 10);
    if (!ok) {
        SPDLOG_WARN("Job option value invalid. Expecting integer. Got \"{}\"", values.front());
        return ideal;
    }
    if (count <= 0) {
        SPDLOG_WARN("Job option value invalid. Expecting integer > 0. Got {}", count);
        return ideal;
    }
    return count;
}

void resetSettings()
{
    const QString organisation = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    QSettings(organisation, application).clear();
    QSettings(QSettings::IniFormat, QSettings::UserScope, organisation, application).remove(QString());
    QSettings(organisation, application).sync();
}

// Whether the path is a folder of this user's own that nobody else may enter (not a
// symbolic link), as the toolkit wants its runtime folder.
bool isPrivateFolder(const std::string &path)
{
    struct stat status{};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid()
        && (status.st_mode & 0777) == 0700;
}

// The toolkit warns on every start when XDG_RUNTIME_DIR is not set; without it the program
// uses a private folder of its own in the temporary folder, one per user and kept between
// starts, or a fresh one where that name is taken by something else.
void ensureRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        return;
    }
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error) {
        return;
    }
    std::string folder = (temp / ("zorvcli-runtime-" + std::to_string(::getuid()))).string();
    if (::mkdir(folder.c_str(), 0700) == 0) {
        ::chmod(folder.c_str(), 0700);
    }
    if (!isPrivateFolder(folder)) {
        std::string pattern = (temp / "zorvcli-runtime-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        folder = pattern;
    }
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

// The program draws (documents, images) but never opens a window.
std::vector<char *> argumentsWithOffscreenPlatform(int argc, char *argv[])
{
    static char platformFlag[] = "-platform";
    static char platformName[] = "offscreen";
    std::vector<char *> arguments;
    arguments.reserve(static_cast<std::size_t>(argc) + 3);
    arguments.push_back(argv[0]);
    arguments.push_back(platformFlag);
    arguments.push_back(platformName);
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(argv[i]);
    }
    arguments.push_back(nullptr);
    return arguments;
}

// The malloc arenas that the threads share.
constexpr int sharedArenas = 4;

// Memory that a step frees stays with the process for the next step, and the threads
// share a few arenas.
void keepFreedMemory()
{
    vnstd::keepFreedMemory();
    // Under an address-space limit every arena of a thread maps 64 MiB, most of it never
    // used: with a thread pool of a few dozen threads that alone took two thirds of a limit
    // of 3 GB before any script allocated. Without a limit, glibc gives each pool thread an
    // arena of its own (up to eight a core), and what a step frees on one thread's arena
    // serves the next step little when it runs on another: a request server filled with 300
    // distinct parts stood at 421 MB resident (0.93 MB a part) with 46 arenas and at 365 MB
    // (0.85 MB a part) with four, its imports, changes, saves and loads as fast within the
    // noise of a busy machine. A few arenas, shared by the threads, keep memory for what is
    // used.
    ::mallopt(M_ARENA_MAX, sharedArenas);
}

// The application whose event handlers, in every thread, see no allocation of the
// JavaScript engine refused: Qt lets no exception leave an event handler. A script run
// that an event starts (and one inside a call that waits for events) refuses its own.
class Application : public QGuiApplication
{
public:
    using QGuiApplication::QGuiApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const zorv::backend::UnrefusableAllocations handler;
        return QGuiApplication::notify(receiver, event);
    }
};

// A request server runs its scripts in the main thread, whose stack grows up to the soft
// stack limit: that limit is raised to the stack of the script thread where it is lower
// (and the hard limit allows), so that scripts find the same stack in every mode. The
// stacks of the other threads keep the size that the limit gave them at the start.
void raiseMainStack()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= zorv::backend::scriptStackBytes) {
        return;
    }
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? zorv::backend::scriptStackBytes
                                                     : std::min<rlim_t>(limit.rlim_max, zorv::backend::scriptStackBytes);
    ::setrlimit(RLIMIT_STACK, &limit);
}

// An argument as a log line shows it: every byte outside ASCII as \xNN, so that the line
// says which bytes were not valid.
std::string bytesShown(const char *argument)
{
    std::string shown;
    for (const char c : vnlog::escaped(argument)) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte < 0x80 ? std::string(1, c) : fmt::format("\\x{:02x}", byte);
    }
    return shown;
}

} // namespace

int main(int argc, char *argv[])
{
    keepFreedMemory();
    raiseMainStack();
    std::array<QTranslator *, catalogPrefixes.size()> translators{};
    for (auto &translator : translators) {
        translator = new QTranslator;
    }

    // The script engine's JSON conversion of results keeps every array element on its own
    // stack and does not check that stack's end: with the engine's default of 4 MiB a module
    // returning some 10^6 elements crashes the program. 64 MiB of address space holds about
    // 10^7; a value set by the caller stays.
    if (!qEnvironmentVariableIsSet("QV4_JS_MAX_STACK_SIZE")) {
        qputenv("QV4_JS_MAX_STACK_SIZE", QByteArray::number(64 * 1024 * 1024));
    }
    // The engine's collector marks the objects it has yet to visit on a stack of its own and
    // does not check that stack's end either: a list of 10^6 objects, each holding one more
    // object beside the next, overran the default and ended the program. 64 MiB (reserved,
    // not used until needed) holds some 8 * 10^6.
    if (!qEnvironmentVariableIsSet("QV4_GC_MAX_STACK_SIZE")) {
        qputenv("QV4_GC_MAX_STACK_SIZE", QByteArray::number(64 * 1024 * 1024));
    }
    // Scripts run in the engine's interpreter, not as machine code of its compiler: an
    // allocation that fails inside the engine (a text beyond what Qt's strings hold) throws,
    // and the exception reaches the run's end, which reports "out of memory", only through
    // frames that carry unwind tables. The compiler's code has none, and an exception there
    // ends the process.
    if (!qEnvironmentVariableIsSet("QV4_FORCE_INTERPRETER")) {
        qputenv("QV4_FORCE_INTERPRETER", "1");
    }
    ensureRuntimeFolder();
    std::vector<char *> arguments = argumentsWithOffscreenPlatform(argc, argv);
    int appArgc = static_cast<int>(arguments.size()) - 1;
    // Held so that a sanitizer build can destroy it before the leak check.
    std::optional<Application> app;
    app.emplace(appArgc, arguments.data());
    QCoreApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("vantrel.example"));
    QCoreApplication::setApplicationVersion(zorv::programVersion.toQString());
    QCoreApplication::setApplicationName(QStringLiteral("Zorv") + QStringLiteral("cli"));

    vnlog::addConsoleSink(1, 1);
    // An argument whose bytes the program cannot read as text would reach the script, and
    // every file it names, as other bytes: it is refused before anything runs.
    if (const std::optional<int> position = undecodableArgument(argc, argv)) {
        SPDLOG_ERROR("Argument {} is not valid in the locale's encoding ({}): \"{}\". Nothing was run.", *position,
                     QTextCodec::codecForLocale()->name().toStdString(), bytesShown(argv[*position]));
        std::fflush(nullptr);
        std::_Exit(exitCodeFromReturnCodes(ReturnCodes{ReturnCode::commandLineError}));
    }
    std::unique_ptr<QCommandLineParser> parser = createCommandLineParser();
    parser->process(*app);

    registerCliMetaTypes();
    zorv::backend::registerMetaTypes();

    const auto memoryLimit = getClOptionValue<double>(*parser, memoryLimitOption());
    zorv::backend::setMemoryCeiling(memoryLimit ? static_cast<std::uint64_t>(*memoryLimit * 1024 * 1024)
                                                : zorv::backend::defaultMemoryCeiling());
    SPDLOG_DEBUG("Memory ceiling of script runs: {} MiB", zorv::backend::memoryCeiling() >> 20);

    const QLocale locale = chooseLocale(*parser);
    SPDLOG_INFO("Using language: {}", QLocale::languageToString(locale.language()));
    QLocale::setDefault(locale);
    for (std::size_t i = 0; i < catalogPrefixes.size(); ++i) {
        translators[i]->load(locale, QString::fromLatin1(catalogPrefixes[i]), QStringLiteral("_"), translationFolder,
                             QStringLiteral(".qm"));
        QCoreApplication::installTranslator(translators[i]);
    }

    if (parser->isSet(resetOption())) {
        resetSettings();
    }
    const bool useThreads = !parser->isSet(syncOption());
    QThreadPool::globalInstance()->setMaxThreadCount(chooseThreadCount(*parser));

    [[maybe_unused]] auto *owner = new CliFsmOwner(useThreads, std::move(parser), QCoreApplication::applicationName(),
                                                   zorv::programVersion, &*app);

    const int status = QCoreApplication::exec();
    std::cout.flush();
    std::fflush(nullptr);
#ifdef ZORV_LEAK_CHECK_AT_EXIT
    // A sanitizer build first takes everything down in order (the pool's tasks, the front
    // end with the backend and the engines in their threads, the translators, the
    // application) and then checks for leaks: the quick exit below skips the check that
    // the sanitizer makes at a normal exit, and while the objects live, what they lost
    // would hide among what they still hold. A leak ends the program with the sanitizer's
    // status.
    QThreadPool::globalInstance()->waitForDone();
    delete owner;
    // An engine that ran in this thread goes with the deletions that its handler left here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThreadPool::globalInstance()->waitForDone();
    for (QTranslator *translator : translators) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    app.reset();
    std::cout.flush();
    std::fflush(nullptr);
    __lsan_do_leak_check();
#endif
    // End at once: no object is destroyed and no thread joined. What must survive has
    // been written, and the streams are flushed so that no output is lost.
    std::_Exit(status);
}
