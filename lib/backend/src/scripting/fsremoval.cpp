#include "scripting/fsremoval.hpp"

#include "vnqtbase/fmtqt.hpp"

#include <QFile>
#include <QStringList>

#include <spdlog/spdlog.h>

#include "vnstd/vnfilehandle.hpp"
#include "vnstd/vnlog.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace zorv::backend {

namespace {

// At most this many folders of a walk are open at once, however deep the tree goes.
constexpr std::size_t openFolderLimit = 16;
// Failures of one removal logged one by one; the rest are counted in one line.
constexpr int loggedFailureLimit = 10;
// Paths in the log longer than this are shortened to their top and their last folders.
constexpr qsizetype shownPathLimit = 512;

QString systemError(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

// Device and inode: they name one folder however it is reached, through links, "..", or a
// bind mount that shows it at another place.
struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity &) const = default;
};

struct Entry
{
    Identity identity;
    mode_t mode = 0;
    // The kernel's number of the mount the entry is on, where the kernel tells it, else 0:
    // a bind mount of a folder of the same file system has the device of its neighbours.
    std::uint64_t mount = 0;

    bool isFolder() const { return S_ISDIR(mode); }
    bool isLink() const { return S_ISLNK(mode); }
    bool onSameMount(const Entry &other) const
    {
        return identity.device == other.identity.device && mount == other.mount;
    }
};

// The entry `name` of the open folder `folderFd`, not through a link unless `follow`; the
// open folder itself for the empty name. A mount point gives the root of what is mounted
// there. Leaves errno set when there is none.
std::optional<Entry> entryAt(int folderFd, const char *name, bool follow = false)
{
    const int flags = (follow ? 0 : AT_SYMLINK_NOFOLLOW) | AT_NO_AUTOMOUNT | (*name == '\0' ? AT_EMPTY_PATH : 0);
    struct statx status {};
    if (::statx(folderFd, name, flags, STATX_TYPE | STATX_INO | STATX_MNT_ID, &status) == 0) {
        return Entry{{makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino}, status.stx_mode,
                     (status.stx_mask & STATX_MNT_ID) != 0 ? status.stx_mnt_id : 0};
    }
    if (errno != ENOSYS) {
        return std::nullopt;
    }
    struct stat fallback {};
    if (::fstatat(folderFd, name, &fallback, flags) != 0) {
        return std::nullopt;
    }
    return Entry{{fallback.st_dev, fallback.st_ino}, fallback.st_mode, 0};
}

// A folder that no removal may take, with the path it has and why.
struct ProtectedFolder
{
    Identity identity;
    QString path;
    QString reason;
};

// The canonical form of a folder, or the path itself when it has none. Paths are bytes
// here: a home folder named by bytes that are not valid in the locale's encoding has no
// text that names it.
std::string canonicalFolder(const std::string &path)
{
    char *canonical = ::realpath(path.c_str(), nullptr);
    if (canonical == nullptr) {
        return path;
    }
    std::string folder = canonical;
    std::free(canonical);
    return folder;
}

// The home folders of the process: the one that HOME names (the root without it, as Qt
// takes it) and the account's own, which differ when HOME points elsewhere.
std::vector<std::string> homeFolders()
{
    const char *home = std::getenv("HOME");
    std::vector<std::string> homes{canonicalFolder(home != nullptr && *home != '\0' ? home : "/")};
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        homes.push_back(canonicalFolder(found->pw_dir));
    }
    return homes;
}

// The file-system root, the home folders and every folder that holds one: no script means
// to remove them. The root comes first, so that it is named as the root.
std::vector<ProtectedFolder> protectedFolders()
{
    std::vector<ProtectedFolder> folders;
    const auto add = [&](const std::string &path, const QString &reason) {
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0) {
            folders.push_back({{status.st_dev, status.st_ino}, QFile::decodeName(path.c_str()), reason});
        }
    };
    add("/", QStringLiteral("it is the file-system root"));
    for (const std::string &home : homeFolders()) {
        const QString shownHome = QFile::decodeName(home.c_str());
        add(home, QStringLiteral("it is the home folder"));
        for (std::string holder = home; holder.rfind('/') != std::string::npos && holder.rfind('/') > 0;) {
            holder.resize(holder.rfind('/'));
            add(holder, QStringLiteral("it holds the home folder \"%1\"").arg(shownHome));
        }
    }
    return folders;
}

const ProtectedFolder *protectedAs(const std::vector<ProtectedFolder> &folders, const Identity &identity)
{
    const auto found = std::find_if(folders.begin(), folders.end(),
                                    [&](const ProtectedFolder &folder) { return folder.identity == identity; });
    return found == folders.end() ? nullptr : &*found;
}

// The path as it names what is removed: trailing slashes and "." segments, and each trailing
// ".." together with the name before it, are taken off as text. So "link/." and
// "link/sub/.." name the link itself, as "link/" and "link" do, and "tree/sub/.." names the
// folder tree. `dotted` tells whether dot segments were taken off.
struct NamedPath
{
    QString path;
    bool dotted = false;
};

NamedPath namedPath(const QString &path)
{
    const bool absolute = path.startsWith(QLatin1Char('/'));
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    NamedPath named;
    int ups = 0;
    while (!parts.isEmpty()) {
        if (parts.last() == QLatin1String(".")) {
            named.dotted = true;
        } else if (parts.last() == QLatin1String("..")) {
            named.dotted = true;
            ++ups;
        } else if (ups > 0) {
            --ups;
        } else {
            break;
        }
        parts.removeLast();
    }
    // Above the root is the root.
    for (int up = 0; !absolute && up < ups; ++up) {
        parts.append(QStringLiteral(".."));
    }
    const QString joined = parts.join(QLatin1Char('/'));
    named.path = absolute ? QLatin1Char('/') + joined : joined.isEmpty() ? QStringLiteral(".") : joined;
    return named;
}

// What a path names: its entry in the open folder above it. `target` is what a link there
// points to, when it resolves; a folder without one above it has no `parent`.
struct Located
{
    VNFileHandle parent;
    std::string name;
    Entry entry;
    std::optional<Entry> target;
};

// A path or a reason as a log line shows it: a name may hold a line break or other control
// characters, which must not start a line of their own. Not shortened: the paths of a
// removal are shortened where they are made (shownPathLimit).
std::string logged(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return vnlog::escaped(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                          std::numeric_limits<std::size_t>::max());
}

void logFailure(const QString &path, const QString &reason)
{
    SPDLOG_ERROR("fs.rm(): Could not remove \"{}\". {}", logged(path), logged(reason));
}

// A failed look-up: a path that leads nowhere is no error, just nothing to remove.
std::optional<Located> notFound(const QString &path, int error)
{
    if (error != ENOENT && error != ENOTDIR) {
        logFailure(path, systemError(error));
    }
    return std::nullopt;
}

// The entry of a path whose last part is a name: the folder above is opened once, through
// the links on the way, and the entry is looked at in it, not through a link.
std::optional<Located> locateEntry(const QString &path, const QString &named)
{
    const qsizetype slash = named.lastIndexOf(QLatin1Char('/'));
    const QString above = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : named.left(slash);
    Located located;
    located.parent = VNFileHandle(::open(QFile::encodeName(above).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!located.parent.valid()) {
        return notFound(path, errno);
    }
    located.name = QFile::encodeName(named.mid(slash + 1)).toStdString();
    const auto entry = entryAt(located.parent.get(), located.name.c_str());
    if (!entry) {
        return notFound(path, errno);
    }
    located.entry = *entry;
    if (entry->isLink()) {
        located.target = entryAt(located.parent.get(), located.name.c_str(), true);
    }
    return located;
}

// The entry of a path that ends in "." or ".." (the current folder, the root, a folder above
// them): the folder is opened, and its name is found in the folder above by its identity.
std::optional<Located> locateFolder(const QString &path, const QString &named)
{
    const VNFileHandle folder(::open(QFile::encodeName(named).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const auto entry = folder.valid() ? entryAt(folder.get(), "") : std::nullopt;
    if (!entry) {
        return notFound(path, errno);
    }
    Located located;
    located.entry = *entry;
    VNFileHandle above(::openat(folder.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const auto aboveEntry = above.valid() ? entryAt(above.get(), "") : std::nullopt;
    if (!aboveEntry) {
        return notFound(path, errno);
    }
    if (aboveEntry->identity == entry->identity) {
        return located;
    }
    VNFileHandle listed(::dup(above.get()));
    DIR *listing = listed.valid() ? ::fdopendir(listed.get()) : nullptr;
    if (listing == nullptr) {
        return notFound(path, errno);
    }
    listed.release();
    while (const dirent *item = ::readdir(listing)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        if (const auto candidate = entryAt(above.get(), name.c_str()); candidate && candidate->identity == entry->identity) {
            located.name = name;
            break;
        }
    }
    ::closedir(listing);
    if (located.name.empty()) {
        logFailure(path, QStringLiteral("It is not found in the folder above it"));
        return std::nullopt;
    }
    located.parent = std::move(above);
    return located;
}

// Removes a folder with everything in it, from open folders only: each entry is looked at
// and opened relative to its open folder and never through a link, so a link inside goes as
// a link, and a folder swapped for something else during the walk is not entered. The walk
// stays on the mount of the folder it was given and leaves protected folders alone. However
// deep the tree, at most `openFolderLimit` folders are open: one above them is opened again
// through ".." of the folder below, and checked to be the one that was left. What stays is
// logged once, where it could not go (the folders that hold it stay without a line of their
// own), and makes the result false.
class TreeRemoval
{
public:
    TreeRemoval(int parentFd, const std::vector<ProtectedFolder> &protectedFolders)
        : parentFd_(parentFd), protected_(protectedFolders)
    {
    }

    TreeRemoval(const TreeRemoval &) = delete;
    TreeRemoval &operator=(const TreeRemoval &) = delete;

    ~TreeRemoval()
    {
        for (Level &level : levels_) {
            if (level.dir != nullptr) {
                ::closedir(level.dir);
            }
        }
    }

    // Removes the folder `name` of the parent folder, which must still be `entry`; `topShown`
    // is its path for the log.
    bool run(const std::string &name, const Entry &entry, const QString &topShown)
    {
        top_ = entry;
        topShown_ = topShown;
        enter(parentFd_, name, entry);
        while (!levels_.empty() && !stopped_) {
            errno = 0;
            const dirent *item = ::readdir(levels_.back().dir);
            if (item == nullptr) {
                if (errno != 0) {
                    const int error = errno;
                    levels_.back().keeps = true;
                    fail(shown(), systemError(error));
                }
                leave();
                continue;
            }
            const std::string itemName = item->d_name;
            if (itemName != "." && itemName != ".." && !levels_.back().staying.contains(itemName)) {
                visit(itemName);
            }
        }
        if (unlogged_ > 0) {
            SPDLOG_ERROR("fs.rm(): {} further entries of \"{}\" could not be removed", unlogged_, logged(topShown_));
        }
        return complete_;
    }

private:
    struct Level
    {
        std::string name;       // in the folder above
        QString shownName;      // for the log; the top's is its whole path
        qsizetype shownLength;  // of the whole path down to here
        Identity identity;
        DIR *dir = nullptr;     // null while the folder is closed to spare descriptors
        bool keeps = false;     // something inside stays, and so does the folder
        std::unordered_set<std::string> staying; // not looked at again when the folder is read anew
    };

    void visit(const std::string &name)
    {
        const int folderFd = ::dirfd(levels_.back().dir);
        const auto entry = entryAt(folderFd, name.c_str());
        if (!entry) {
            if (errno != ENOENT) {
                stay(name, systemError(errno));
            }
            return;
        }
        if (!entry->isFolder()) {
            if (::unlinkat(folderFd, name.c_str(), 0) == 0) {
                SPDLOG_DEBUG("fs.rm(): Removed \"{}\"", logged(shown(QFile::decodeName(name.c_str()))));
            } else if (errno != ENOENT) {
                stay(name, systemError(errno));
            }
            return;
        }
        if (!entry->onSameMount(top_)) {
            stay(name, QStringLiteral("A file system is mounted there."));
        } else if (const ProtectedFolder *folder = protectedAs(protected_, entry->identity)) {
            stay(name, QStringLiteral("Refused: %1.").arg(folder->reason));
        } else {
            enter(folderFd, name, *entry);
        }
    }

    // Opens the folder `name` of `atFd`, which must be `expected`, as the deepest level.
    void enter(int atFd, const std::string &name, const Entry &expected)
    {
        VNFileHandle fd = openFolder(atFd, name.c_str());
        if (!fd.valid()) {
            if (errno != ENOENT || levels_.empty()) {
                stay(name, systemError(errno));
            }
            return;
        }
        if (const auto opened = entryAt(fd.get(), ""); !opened || opened->identity != expected.identity ||
                                                        !opened->onSameMount(expected)) {
            stay(name, QStringLiteral("It changed while it was being removed."));
            return;
        }
        DIR *dir = ::fdopendir(fd.get());
        if (dir == nullptr) {
            stay(name, systemError(errno));
            return;
        }
        fd.release();
        const QString shownName = levels_.empty() ? topShown_ : QFile::decodeName(name.c_str());
        const qsizetype shownLength = levels_.empty() ? shownName.size() : levels_.back().shownLength + 1 + shownName.size();
        levels_.push_back({name, shownName, shownLength, expected.identity, dir, false, {}});
        if (levels_.size() - firstOpen_ > openFolderLimit) {
            closeShallowest();
        }
    }

    // The folder of `name` in `atFd`, opened not through a link. When the process has no
    // descriptor left, the shallowest open level is closed to make room.
    VNFileHandle openFolder(int atFd, const char *name)
    {
        for (;;) {
            VNFileHandle fd(::openat(atFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (fd.valid() || (errno != EMFILE && errno != ENFILE) || !closeShallowest()) {
                return fd;
            }
        }
    }

    // Closes the shallowest open level above the deepest; false when there is none.
    bool closeShallowest()
    {
        if (firstOpen_ + 1 >= levels_.size()) {
            return false;
        }
        ::closedir(std::exchange(levels_[firstOpen_].dir, nullptr));
        ++firstOpen_;
        return true;
    }

    // The deepest level is read to its end: it goes from the folder above, unless something
    // in it stays.
    void leave()
    {
        Level done = std::move(levels_.back());
        levels_.pop_back();
        const QString doneShown = levels_.empty() ? done.shownName : shown(done.shownName);
        int atFd = parentFd_;
        if (!levels_.empty()) {
            if (levels_.back().dir == nullptr && !reopenAbove(done)) {
                ::closedir(done.dir);
                return;
            }
            atFd = ::dirfd(levels_.back().dir);
        }
        ::closedir(done.dir);
        if (done.keeps) {
            keepInLevelAbove(done.name);
            return;
        }
        const auto now = entryAt(atFd, done.name.c_str());
        if (!now || now->identity != done.identity) {
            keepInLevelAbove(done.name);
            fail(doneShown, QStringLiteral("It was moved while it was being removed."));
        } else if (::unlinkat(atFd, done.name.c_str(), AT_REMOVEDIR) != 0) {
            const int error = errno;
            keepInLevelAbove(done.name);
            fail(doneShown, systemError(error));
        } else {
            SPDLOG_DEBUG("fs.rm(): Removed folder \"{}\"", logged(doneShown));
        }
    }

    // Opens the deepest level, closed to spare descriptors, again through ".." of the folder
    // `below` that was just read; if that is no longer the same folder (the tree was moved),
    // the walk stops there.
    bool reopenAbove(const Level &below)
    {
        Level &level = levels_.back();
        VNFileHandle fd = openFolder(::dirfd(below.dir), "..");
        const auto opened = fd.valid() ? entryAt(fd.get(), "") : std::nullopt;
        DIR *dir = opened && opened->identity == level.identity ? ::fdopendir(fd.get()) : nullptr;
        if (dir == nullptr) {
            fail(shown(), QStringLiteral("It was moved while it was being removed; the removal stopped there."));
            stopped_ = true;
            return false;
        }
        fd.release();
        level.dir = dir;
        firstOpen_ = levels_.size() - 1;
        return true;
    }

    void keepInLevelAbove(const std::string &name)
    {
        if (!levels_.empty()) {
            levels_.back().keeps = true;
            levels_.back().staying.insert(name);
        }
        complete_ = false;
    }

    // The entry `name` of the deepest level stays, for the reason given.
    void stay(const std::string &name, const QString &reason)
    {
        if (levels_.empty()) {
            fail(topShown_, reason);
            return;
        }
        keepInLevelAbove(name);
        fail(shown(QFile::decodeName(name.c_str())), reason);
    }

    void fail(const QString &path, const QString &reason)
    {
        complete_ = false;
        if (logged_ < loggedFailureLimit) {
            ++logged_;
            logFailure(path, reason);
        } else {
            ++unlogged_;
        }
    }

    // The path of the entry `name` of the deepest level, or of that level itself, for the log:
    // whole while it is short, else its top, "…" and its last folders.
    QString shown(const QString &name = {}) const
    {
        const qsizetype length = levels_.back().shownLength + (name.isEmpty() ? 0 : 1 + name.size());
        const std::size_t from = length <= shownPathLimit ? 1 : std::max<std::size_t>(1, levels_.size() - 2);
        QString text = levels_.front().shownName;
        if (from > 1) {
            text += QStringLiteral("/…");
        }
        for (std::size_t index = from; index < levels_.size(); ++index) {
            text += QLatin1Char('/') + levels_[index].shownName;
        }
        if (!name.isEmpty()) {
            text += QLatin1Char('/') + name;
        }
        return text;
    }

    const int parentFd_;
    const std::vector<ProtectedFolder> &protected_;
    Entry top_;
    QString topShown_;
    std::vector<Level> levels_;
    std::size_t firstOpen_ = 0; // the levels from here on are open
    bool complete_ = true;
    bool stopped_ = false;
    int logged_ = 0;
    long long unlogged_ = 0;
};

// Why the located entry, or the folder a link there points to, must not be removed; null
// when it may be.
const ProtectedFolder *refusal(const std::vector<ProtectedFolder> &folders, const Located &located)
{
    if (const ProtectedFolder *folder = protectedAs(folders, located.entry.identity)) {
        return folder;
    }
    return located.target ? protectedAs(folders, located.target->identity) : nullptr;
}

// The path of an open file or folder as the kernel resolved it when it was opened (as it
// is named now, if it was moved since); nothing where the process cannot tell: without
// /proc, for a path too long to be told, or for a folder that is gone.
std::optional<QString> openPath(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_nlink == 0) {
        return std::nullopt;
    }
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (length <= 0 || buffer[0] != '/') {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return QFile::decodeName(QByteArray(buffer.data(), static_cast<int>(length)));
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The path of the located entry, from the folder above it as it was opened: the name that
// the log shows of what is removed is the one that was resolved, not a second look-up by
// name, which a folder on the way swapped in between would send elsewhere. With `follow`,
// the path of what a link there points to. Nothing where the path cannot be told.
std::optional<QString> resolvedPath(const Located &located, bool follow = false)
{
    if (!located.parent.valid()) {
        return QStringLiteral("/"); // the only folder without one above it
    }
    if (follow && located.target) {
        const VNFileHandle target(::openat(located.parent.get(), located.name.c_str(), O_PATH | O_CLOEXEC));
        return target.valid() ? openPath(target.get()) : std::nullopt;
    }
    const std::optional<QString> folder = openPath(located.parent.get());
    if (!folder) {
        return std::nullopt;
    }
    const QString name = QFile::decodeName(located.name.c_str());
    return (*folder == QLatin1String("/") ? QString() : *folder) + QLatin1Char('/') + name;
}

// What the log names the located entry by: its resolved path, or else the path as given,
// said so once.
QString shownPath(const Located &located, const QString &given, bool follow = false)
{
    if (std::optional<QString> resolved = resolvedPath(located, follow)) {
        return *resolved;
    }
    SPDLOG_WARN("fs.rm(): The path of \"{}\" as it was resolved is not known: the log names it as given",
                logged(given));
    return given;
}

} // namespace

bool removeFromFileSystem(const QString &path)
{
    if (path.isEmpty()) {
        return false;
    }
    const NamedPath named = namedPath(path);
    if (named.dotted) {
        // "file/.." and "missing/.." lead nowhere, whatever their text leaves.
        struct stat status {};
        if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
            notFound(path, errno);
            return false;
        }
        if (!S_ISDIR(status.st_mode)) {
            return false;
        }
    }
    const QString last = named.path.section(QLatin1Char('/'), -1);
    const bool folderOnly = last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..");
    const std::optional<Located> located = folderOnly ? locateFolder(path, named.path) : locateEntry(path, named.path);
    if (!located) {
        return false;
    }
    const std::vector<ProtectedFolder> folders = protectedFolders();
    const ProtectedFolder *folder = refusal(folders, *located);
    if (folder != nullptr || !located->parent.valid()) {
        const QString canonical = shownPath(*located, path, true);
        QString reason = folder == nullptr ? QStringLiteral("it has no folder above it") : folder->reason;
        if (folder != nullptr && canonical != folder->path) {
            reason += QStringLiteral("; the same folder as \"%1\"").arg(folder->path);
        }
        SPDLOG_ERROR("fs.rm(): Refused to remove \"{}\" (\"{}\"): {}. Nothing was removed.", logged(path), logged(canonical),
                     logged(reason));
        return false;
    }
    const QString shown = shownPath(*located, path);
    if (!located->entry.isFolder()) {
        if (::unlinkat(located->parent.get(), located->name.c_str(), 0) != 0) {
            logFailure(shown, systemError(errno));
            return false;
        }
        SPDLOG_DEBUG("fs.rm(): Removed \"{}\"", logged(shown));
        return true;
    }
    return TreeRemoval(located->parent.get(), folders).run(located->name, located->entry, shown);
}

} // namespace zorv::backend
