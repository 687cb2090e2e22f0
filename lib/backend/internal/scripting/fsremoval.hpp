#pragma once

#include <QString>

namespace zorv::backend {

// Removes a file, a link (never what it points to) or a folder with everything in it. The
// path is looked up once; from there on everything goes through open folders. Refused, with
// nothing removed and the reason in the log, when it names the file-system root, a home
// folder or a folder that holds one, however it is reached (links, "..", bind mounts).
// False when nothing is at the path or when something stays; what stays is logged.
bool removeFromFileSystem(const QString &path);

} // namespace zorv::backend
