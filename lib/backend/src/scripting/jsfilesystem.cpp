#include "scripting/jsfilesystem.hpp"

#include "scripting/fsremoval.hpp"

#include "scripting/jscall.hpp"
#include "scriptconversionimpl.hpp"

#include "vnqtbase/fmtqt.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <spdlog/spdlog.h>

#include <wobjectimpl.h>

#include <cerrno>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

W_OBJECT_IMPL(zorv::backend::JsFileSystem)

namespace zorv::backend {

namespace {

// Characters that cannot stand in a file name, in a folder path, and in the second place
// of an absolute folder path (where a drive colon may stand).
const QString fileNameCharacters = QStringLiteral("\\/:*?\"<>|\n\r");
const QString folderCharacters = QStringLiteral("\\:*?\"<>|\n\r");
const QString secondPlaceCharacters = QStringLiteral("\\*?\"<>|\n\r");

// Every character of the set replaced by the whole replacement, which may be empty.
QString replaced(const QString &text, const QString &set, const QString &replacement)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (set.contains(c)) {
            result += replacement;
        } else {
            result += c;
        }
    }
    return result;
}

QString cleanedRelativeDirPath(const QString &path, const QString &replacement)
{
    QString result = replaced(path, folderCharacters, replacement);
    if (result.endsWith(QLatin1Char('/'))) {
        result.chop(1);
    }
    return result;
}

// The text of a system error number, for the log.
QString systemError(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

// The end of the log line of a relative path that failed: the working folder that it was
// taken from, " (from the working folder \"/home/me\")"; nothing for an absolute path or
// one of the compiled-in resources.
QString fromWorkingFolder(const QString &path)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path) || path.startsWith(QLatin1Char(':'))) {
        return {};
    }
    return QStringLiteral(" (from the working folder \"%1\")").arg(QDir::currentPath());
}

// The most bytes one ArrayBuffer of the script engine can hold (a QByteArray's limit, with
// room for its header).
constexpr qint64 largestReadableFile = std::numeric_limits<int>::max() - 4096;

// Opens a file of the file system for reading, if it is a regular file: a FIFO would hold
// the script thread until a writer comes, and a device such as /dev/zero has no end. The
// file is opened without waiting (a FIFO does not wait for a writer then) and checked on
// the opened descriptor, so that nothing put in its place after a look at the path is
// read.
bool openRegularFile(QFile &file, const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Only a name that leads nowhere is missing: a file that exists but may not be
        // read, or links that do not resolve (a loop), are named by their cause.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            SPDLOG_ERROR("fs.readFile(): File not found: \"{}\"{}", path, fromWorkingFolder(path));
        } else {
            SPDLOG_ERROR("fs.readFile(): Cannot read file: \"{}\". {}{}", path, systemError(error),
                         fromWorkingFolder(path));
        }
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        SPDLOG_ERROR("fs.readFile(): Not a regular file: \"{}\"", path);
        return false;
    }
    if (status.st_size > largestReadableFile) {
        ::close(fd);
        SPDLOG_ERROR("fs.readFile(): File too large: \"{}\" holds {} bytes, more than an ArrayBuffer can take ({})",
                     path, static_cast<qint64>(status.st_size), largestReadableFile);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        SPDLOG_ERROR("fs.readFile(): Cannot read file: \"{}\"", path);
        return false;
    }
    return true;
}

// Paths that begin with ":" name the resources compiled into the program.
bool isResourcePath(const QString &path)
{
    return path.startsWith(QLatin1Char(':'));
}

std::optional<QByteArray> readFileImpl(const QString &path)
{
    QFile file;
    if (isResourcePath(path)) {
        if (!QFile::exists(path)) {
            SPDLOG_ERROR("fs.readFile(): File not found: \"{}\"", path);
            return std::nullopt;
        }
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly)) {
            SPDLOG_ERROR("fs.readFile(): Cannot read file: \"{}\"", path);
            return std::nullopt;
        }
    } else if (!openRegularFile(file, path)) {
        return std::nullopt;
    }
    return file.readAll();
}

struct WriteOutcome
{
    bool written = false;
    QString error;
};

// The whole file is written to a temporary file beside it, which then replaces it: a
// failure at any step leaves an old file as it was. Empty data gives an empty file. Only
// a regular file or a new name is written: the replacement would turn a FIFO, a device or
// a socket into a regular file. A path that does not resolve (links in a loop, a folder
// that may not be searched) is refused before anything is made: the temporary file would
// otherwise replace the last link of the loop.
WriteOutcome writeFileToFileSystem(const QString &path, const QByteArray &bytes)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            SPDLOG_ERROR("writeFileToFileSystem(): Not a regular file... Aborting.  Path: \"{}\"", path);
            return {false, QStringLiteral("Not a regular file")};
        }
    } else if (const int error = errno; error != ENOENT) {
        SPDLOG_ERROR("writeFileToFileSystem(): Cannot open file... Aborting.  Path: \"{}\"", path);
        return {false, systemError(error)};
    }
    QSaveFile file(path);
    const auto fail = [&] {
        SPDLOG_ERROR("writeFileToFileSystem(): Cannot open file... Aborting.  Path: \"{}\"", path);
        WriteOutcome outcome{false, file.error() == QFileDevice::NoError
                                        ? QStringLiteral("Not all bytes could be written")
                                        : file.errorString()};
        file.cancelWriting();
        return outcome;
    };
    // Unbuffered, so that a short write (a full disk, a size limit) shows at once, and the
    // size checked before the old file is replaced.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return fail();
    }
    if (file.write(bytes) != bytes.size() || file.size() != bytes.size()) {
        return fail();
    }
    if (!file.commit()) {
        return fail();
    }
    return {true, {}};
}

bool writeFileImpl(const QString &path, const QByteArray &bytes)
{
    const WriteOutcome outcome = writeFileToFileSystem(path, bytes);
    if (!outcome.written) {
        SPDLOG_ERROR("fs.writeFile(): Could not create file: \"{}\". {}{}", path, outcome.error,
                     fromWorkingFolder(path));
        return false;
    }
    SPDLOG_INFO("{}", QCoreApplication::translate("zorv::backend::JsFileSystem", "file_written,%1").arg(path));
    return true;
}

bool symlinkImpl(const QString &targetPath, const QString &linkPath)
{
    const QFileInfo link(linkPath);
    const QString linkLocation =
        link.isDir() ? linkPath + QLatin1Char('/') + QFileInfo(targetPath).fileName() : linkPath;
    const QString absoluteLink = QFileInfo(linkLocation).absoluteFilePath();
    if (QFileInfo::exists(absoluteLink)) {
        SPDLOG_ERROR("symlink(): cannot overwrite existing symlink: {}", absoluteLink);
        return false;
    }
    const QString absoluteTarget = QFileInfo(targetPath).absoluteFilePath();
    if (linkPath.isEmpty()) {
        SPDLOG_ERROR("fs.symlink(): linkPath must not be empty.");
        return false;
    }
    if (!QFile::exists(absoluteTarget)) {
        SPDLOG_ERROR("fs.symlink(): File not found: \"{}\"", absoluteTarget);
        return false;
    }
    if (!QFile::link(absoluteTarget, absoluteLink)) {
        SPDLOG_ERROR("fs.symlink(): Could not create symlink \"{}\"", absoluteTarget);
        return false;
    }
    return true;
}

// The folder made with all missing parents; true also when it was there. A failure is
// logged with its cause, which the last call of the file system left in errno (a file in
// the way, a folder that may not be written, links that do not resolve).
bool mkpathImpl(const QString &path)
{
    if (QDir().mkpath(path)) {
        return true;
    }
    const int error = errno;
    SPDLOG_ERROR("fs.mkpath(): Could not create folder: \"{}\". {}{}", path,
                 path.isEmpty() ? QStringLiteral("The path is empty") : systemError(error), fromWorkingFolder(path));
    return false;
}

// Removes a file, a link (never what it points to) or a folder with everything in it;
// resources go through Qt, everything else through the removal that cannot be steered out
// of what it checked.
bool rmImpl(const QString &path)
{
    if (isResourcePath(path)) {
        return QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
    }
    return removeFromFileSystem(path);
}

// A path with a NUL character in it: the file system would see only the part before it
// ("a\0b.txt" would write "a"). Such paths are refused with a log line.
bool refusedPath(std::string_view function, const QString &path)
{
    if (!path.contains(QChar(u'\0'))) {
        return false;
    }
    SPDLOG_ERROR("fs.{}(): the path holds a NUL character: \"{}\"", function, QString(path).replace(QChar(u'\0'), QStringLiteral("\\0")));
    return true;
}

// The frame of the functions of one path argument; a refused path gives the failure
// value of the function's result type (false, the empty string).
template <typename Body>
QVariant onPath(JsFileSystem &object, std::string_view function, const QVariant &path, Body &&body)
{
    return scriptCall(object, function, [&] {
        const QString p = fromQVariant<QString>(**object.activeReferencer, path);
        using Result = decltype(body(p));
        return QVariant(refusedPath(function, p) ? Result{} : body(p));
    });
}

// Two texts; `paths` says whether both are paths that reach the file system.
template <typename Body>
QVariant onTwoTexts(JsFileSystem &object, std::string_view function, const QVariant &first, const QVariant &second,
                    Body &&body, bool paths = false)
{
    return scriptCall(object, function, [&] {
        const auto [a, b] = fromQVariants<QString, QString>(**object.activeReferencer, {first, second});
        using Result = decltype(body(a, b));
        const bool refused = paths && (refusedPath(function, a) || refusedPath(function, b));
        return QVariant(refused ? Result{} : body(a, b));
    });
}

} // namespace

QVariant JsFileSystem::exists(QVariant path)
{
    return onPath(*this, "exists", path, [](const QString &p) { return QFile::exists(p); });
}

QVariant JsFileSystem::mkpath(QVariant path)
{
    return onPath(*this, "mkpath", path, mkpathImpl);
}

QVariant JsFileSystem::cleanFileName(QVariant name, QVariant replacement)
{
    return onTwoTexts(*this, "cleanFileName", name, replacement, [](const QString &n, const QString &r) {
        return replaced(n, fileNameCharacters, r);
    });
}

QVariant JsFileSystem::cleanRelativeDirPath(QVariant path, QVariant replacement)
{
    return onTwoTexts(*this, "cleanRelativeDirPath", path, replacement, cleanedRelativeDirPath);
}

QVariant JsFileSystem::cleanAbsoluteDirPath(QVariant path, QVariant replacement)
{
    return onTwoTexts(*this, "cleanAbsoluteDirPath", path, replacement, [](const QString &p, const QString &r) -> QString {
        return replaced(p.left(1), folderCharacters, r) + replaced(p.mid(1, 1), secondPlaceCharacters, r) +
               cleanedRelativeDirPath(p.mid(2), r);
    });
}

QVariant JsFileSystem::readFile(QVariant path)
{
    return scriptCall(*this, "readFile", [&] {
        const QString p = fromQVariant<QString>(**activeReferencer, path);
        const auto bytes = refusedPath("readFile", p) ? std::nullopt : readFileImpl(p);
        return bytes ? QVariant(*bytes) : QVariant();
    });
}

QVariant JsFileSystem::writeFile(QVariant path, QVariant data)
{
    return scriptCall(*this, "writeFile", [&] {
        const QByteArray bytes = bytesArgument(data);
        const QString p = fromQVariant<QString>(**activeReferencer, path);
        return QVariant(!refusedPath("writeFile", p) && writeFileImpl(p, bytes));
    });
}

QVariant JsFileSystem::symlink(QVariant targetPath, QVariant linkPath)
{
    return onTwoTexts(*this, "symlink", targetPath, linkPath, symlinkImpl, true);
}

QVariant JsFileSystem::rm(QVariant path)
{
    return onPath(*this, "rm", path, rmImpl);
}

QVariant JsFileSystem::canonicalFilePath(QVariant path)
{
    return onPath(*this, "canonicalFilePath", path, [](const QString &p) { return QFileInfo(p).canonicalFilePath(); });
}

// Qt gives "." for the folder of a missing relative path; nothing exists there, so the
// answer is the empty string as for canonicalFilePath.
QVariant JsFileSystem::canonicalPath(QVariant path)
{
    return onPath(*this, "canonicalPath", path, [](const QString &p) {
        const QFileInfo info(p);
        return info.exists() ? info.canonicalPath() : QString();
    });
}

QVariant JsFileSystem::baseName(QVariant path)
{
    return onPath(*this, "baseName", path, [](const QString &p) { return QFileInfo(p).baseName(); });
}

QVariant JsFileSystem::completeBaseName(QVariant path)
{
    return onPath(*this, "completeBaseName", path, [](const QString &p) { return QFileInfo(p).completeBaseName(); });
}

// The folder outlives the call and the process: scripts hand it on.
QVariant JsFileSystem::createTmpDir()
{
    return scriptCall(*this, "createTmpDir", [] {
        QTemporaryDir dir;
        dir.setAutoRemove(false);
        return QVariant(dir.isValid() ? dir.path() : QString());
    });
}

} // namespace zorv::backend
