#pragma once

// The script engine keeps every module it has loaded for its own lifetime, and so does the
// JavaScript engine below it, which offers no way to drop one. A server or a shell that runs
// for days would answer with a module as it was when first loaded: the files a module was
// read from are kept with what they were then, so that a run can tell that one has changed
// since and load the modules anew.

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace zorv::backend {

// What a file was when it was looked at: a file edited since (its size or modification
// time), replaced by another, or gone differs in one of them.
struct FileStamp
{
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileStamp &) const = default;
};

[[nodiscard]] FileStamp fileStamp(const QString &path);

// The files of a module: its own and those that its import and export declarations name
// ("import x from './lib.js'", "export * from 'y.js'", "import 'z.js'", "import('w.js')"),
// followed from file to file, each stamped before it was read. The compiled-in script
// library (paths beginning with ':') never changes and is left out. A declaration that the
// text only seems to hold (in a comment or a string) adds a file that is watched in vain.
class ModuleFiles
{
public:
    ModuleFiles() = default;
    // Stamps and reads the files of the module at the path, which the caller then imports:
    // a file that changes after its stamp makes the module count as changed.
    [[nodiscard]] static ModuleFiles read(const QString &modulePath);

    // The first of the files that is not as it was stamped; empty when none is.
    [[nodiscard]] QString changedFile() const;

private:
    std::vector<std::pair<QString, FileStamp>> files;
};

} // namespace zorv::backend
