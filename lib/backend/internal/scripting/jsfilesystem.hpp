#pragma once

#include "scripting/jsbase.hpp"

#include <QVariant>

namespace zorv::backend {

// The script object zorv.io.fs: files and folders. Paths go to Qt's file classes as the
// script gives them.
class JsFileSystem : public JsBase<JsFileSystem>
{
    W_OBJECT(JsFileSystem)

public:
    static constexpr std::string_view scriptName = "io.fs";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)

    // The script functions, in their meta-object order.
    QVariant exists(QVariant path);
    W_INVOKABLE(exists)
    QVariant mkpath(QVariant path);
    W_INVOKABLE(mkpath)
    QVariant cleanFileName(QVariant name, QVariant replacement);
    W_INVOKABLE(cleanFileName)
    QVariant cleanRelativeDirPath(QVariant path, QVariant replacement);
    W_INVOKABLE(cleanRelativeDirPath)
    QVariant cleanAbsoluteDirPath(QVariant path, QVariant replacement);
    W_INVOKABLE(cleanAbsoluteDirPath)
    QVariant readFile(QVariant path);
    W_INVOKABLE(readFile)
    QVariant writeFile(QVariant path, QVariant data);
    W_INVOKABLE(writeFile)
    QVariant symlink(QVariant targetPath, QVariant linkPath);
    W_INVOKABLE(symlink)
    QVariant rm(QVariant path);
    W_INVOKABLE(rm)
    QVariant canonicalFilePath(QVariant path);
    W_INVOKABLE(canonicalFilePath)
    QVariant canonicalPath(QVariant path);
    W_INVOKABLE(canonicalPath)
    QVariant baseName(QVariant path);
    W_INVOKABLE(baseName)
    QVariant completeBaseName(QVariant path);
    W_INVOKABLE(completeBaseName)
    QVariant createTmpDir();
    W_INVOKABLE(createTmpDir)
};

} // namespace zorv::backend
