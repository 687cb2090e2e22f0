#pragma once

// Work that the program has started and that must finish before the process ends, such
// as file writes. The program ends its process without joining threads or running
// destructors; before it does, it waits here for what is still in progress.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstddef>

namespace vnqtbase {

// Marks one piece of must-finish work as in progress for its lifetime.
class PendingWork
{
public:
    PendingWork();
    ~PendingWork();
    PendingWork(const PendingWork &) = delete;
    PendingWork &operator=(const PendingWork &) = delete;

    // The number of pieces of work in progress now.
    [[nodiscard]] static std::size_t count();

    // Waits until no work is in progress or the bound has passed; true when none is left.
    [[nodiscard]] static bool waitForAll(std::chrono::milliseconds bound);
};

// Replaces the file's content with the bytes as one step: they go to a temporary file
// beside it, which is renamed over the file only when written completely, so a reader (or
// a process that ends meanwhile) sees the old content or the new one, never a part. The
// write counts as pending work while it runs. Throws VNexception when it fails; the old
// file is then unchanged.
void writeFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace vnqtbase
