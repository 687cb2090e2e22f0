#include "vnqtbase/pendingwork.hpp"

#include "vnstd/vnexception.hpp"

#include <QSaveFile>

#include <condition_variable>
#include <mutex>

namespace vnqtbase {

namespace {

struct Registry
{
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t inProgress = 0;
};

Registry &registry()
{
    // Never destroyed: work may still end while the process is shutting down.
    static auto *instance = new Registry;
    return *instance;
}

} // namespace

PendingWork::PendingWork()
{
    Registry &r = registry();
    const std::lock_guard lock(r.mutex);
    ++r.inProgress;
}

PendingWork::~PendingWork()
{
    Registry &r = registry();
    {
        const std::lock_guard lock(r.mutex);
        --r.inProgress;
    }
    r.finished.notify_all();
}

std::size_t PendingWork::count()
{
    Registry &r = registry();
    const std::lock_guard lock(r.mutex);
    return r.inProgress;
}

bool PendingWork::waitForAll(std::chrono::milliseconds bound)
{
    Registry &r = registry();
    std::unique_lock lock(r.mutex);
    return r.finished.wait_for(lock, bound, [&r] { return r.inProgress == 0; });
}

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    const PendingWork pending;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw VNexception("Cannot open \"" + path.toStdString() + "\" for writing: " + file.errorString().toStdString());
    }
    if (file.write(bytes) != bytes.size()) {
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        throw VNexception("Cannot write \"" + path.toStdString() + "\": " + reason);
    }
    if (!file.commit()) {
        throw VNexception("Cannot replace \"" + path.toStdString() + "\": " + file.errorString().toStdString());
    }
}

} // namespace vnqtbase
