#include "modulefiles.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <sys/stat.h>

namespace zorv::backend {

namespace {

// The module specifiers of import and export declarations and of import calls with a
// literal: "import 'a'", "import x, {y as z} from 'a'", "export {x} from 'a'",
// "export * as n from 'a'", "import('a')". The part before "from" holds no quote, semicolon
// or parenthesis, so that "export function f() { return 'a'; }" names nothing.
const QRegularExpression &specifierPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((?<![\w$.])(?:import\s*\(?\s*|(?:import|export)(?![\w$])[^;"'`()]*?(?<![\w$])from\s*)(["'])([^"'\n]+)\1)"));
    return pattern;
}

bool isBuiltIn(const QString &path)
{
    return path.startsWith(QLatin1Char(':')) || path.startsWith(QLatin1String("qrc:"));
}

// The file that a specifier in the module at `importer` names, as the JavaScript engine
// resolves it: relative to the importer's folder unless absolute; empty for the built-in
// library and for other schemes.
QString resolvedSpecifier(const QString &importer, const QString &specifier)
{
    if (isBuiltIn(specifier)) {
        return {};
    }
    if (specifier.startsWith(QLatin1String("file:"))) {
        return QUrl(specifier).toLocalFile();
    }
    if (specifier.contains(QLatin1String("://"))) {
        return {};
    }
    return QDir::cleanPath(QDir(QFileInfo(importer).path()).filePath(specifier));
}

} // namespace

FileStamp fileStamp(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return {};
    }
    return {true, static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::int64_t>(status.st_size),
            static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

ModuleFiles ModuleFiles::read(const QString &modulePath)
{
    ModuleFiles module;
    if (isBuiltIn(modulePath)) {
        return module;
    }
    QSet<QString> seen{modulePath};
    std::vector<QString> pending{modulePath};
    while (!pending.empty()) {
        const QString path = pending.back();
        pending.pop_back();
        // Stamped before it is read: an edit that comes after the stamp shows as a change,
        // whichever text the engine then reads.
        module.files.emplace_back(path, fileStamp(path));
        QFile file(path);
        if (!module.files.back().second.exists || !file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = specifierPattern().globalMatch(text); match.hasNext();) {
            const QString imported = resolvedSpecifier(path, match.next().captured(2));
            if (!imported.isEmpty() && !seen.contains(imported)) {
                seen.insert(imported);
                pending.push_back(imported);
            }
        }
    }
    return module;
}

QString ModuleFiles::changedFile() const
{
    for (const auto &[path, stamp] : files) {
        if (fileStamp(path) != stamp) {
            return path;
        }
    }
    return {};
}

} // namespace zorv::backend
