#include "modulefiles.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <sys/stat.h>

#include <optional>

namespace zorv::backend {

namespace {

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// Whether the word stands at `at` in the text as a word of its own (not a part of a name
// or a member: "x.import" is none).
bool wordAt(const QString &text, int at, QLatin1String word)
{
    const int end = at + word.size();
    const bool startsWord = at == 0 || (!isNamePart(text[at - 1]) && text[at - 1] != QLatin1Char('.'));
    return startsWord && QStringView(text).mid(at).startsWith(word) && (end >= text.size() || !isNamePart(text[end]));
}

int skipSpace(const QString &text, int at)
{
    while (at < text.size() && text[at].isSpace()) {
        ++at;
    }
    return at;
}

// The quoted text that begins at `at`, if a quote begins there and closes on its line.
std::optional<QString> quotedAt(const QString &text, int at)
{
    if (at >= text.size() || !isQuote(text[at])) {
        return std::nullopt;
    }
    for (int end = at + 1; end < text.size() && text[end] != QLatin1Char('\n'); ++end) {
        if (text[end] == text[at]) {
            return text.mid(at + 1, end - at - 1);
        }
    }
    return std::nullopt;
}

// The module specifiers of import and export declarations and of import calls with a
// literal: "import 'a'", "import x, {y as z} from 'a'", "export {x} from 'a'",
// "export * as n from 'a'", "import('a')". Between the keyword and "from" stands no quote,
// semicolon or parenthesis, so that "export function f() { return 'a'; }" names nothing.
std::vector<QString> moduleSpecifiers(const QString &text)
{
    const QLatin1String import("import");
    const QLatin1String exportWord("export");
    const QLatin1String from("from");
    std::vector<QString> specifiers;
    for (int at = 0; at < text.size(); ++at) {
        const bool imports = wordAt(text, at, import);
        if (!imports && !wordAt(text, at, exportWord)) {
            continue;
        }
        int next = skipSpace(text, at + import.size());
        if (imports && next < text.size() && text[next] == QLatin1Char('(')) {
            next = skipSpace(text, next + 1);
        }
        std::optional<QString> specifier = imports ? quotedAt(text, next) : std::nullopt;
        for (; !specifier && next < text.size(); ++next) {
            const QChar c = text[next];
            if (c == QLatin1Char(';') || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('`')
                || isQuote(c)) {
                break;
            }
            if (wordAt(text, next, from)) {
                specifier = quotedAt(text, skipSpace(text, next + from.size()));
                break;
            }
        }
        if (specifier) {
            specifiers.push_back(*specifier);
        }
    }
    return specifiers;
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
        for (const QString &specifier : moduleSpecifiers(QString::fromUtf8(file.readAll()))) {
            const QString imported = resolvedSpecifier(path, specifier);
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
