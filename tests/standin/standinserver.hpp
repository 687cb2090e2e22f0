#pragma once

// The local stand-in of the table server and key-value store for tests: set up in a
// folder of its own, started on a free port of 127.0.0.1, stopped with SIGTERM.

#include "testsupport.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace standin {

// Network code needs an application object; tests share one.
inline void ensureApplication()
{
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "tests";
        static char *argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
    }
}

// Runs the event loop until done() holds or the time is up; true when done.
inline bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(static_cast<int>(limit.count()));
    while (!done() && deadline.isActive())
        loop.processEvents(QEventLoop::WaitForMoreEvents); // the deadline timer wakes it at the latest
    return done();
}

class Server
{
public:
    explicit Server(const std::string &name)
        : Server(QString::fromStdString(zorvtest::makeTempDir(name)), QString::fromStdString(zorvtest::python()))
    {
    }
    // In a given empty folder, run by a given Python interpreter.
    Server(QString folder, QString pythonPath) : dir(std::move(folder)), python(std::move(pythonPath))
    {
        ensureApplication();
        run({QStringLiteral("setup"), dir});
    }
    ~Server() { stop(); }
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    void start()
    {
        QFile::remove(path("port"));
        process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(python,
                       {QStringLiteral(TABLESERVER_SCRIPT), QStringLiteral("serve"), dir});
        for (int i = 0; i < 200 && !QFile::exists(path("port")); ++i)
            QThread::msleep(25);
        QFile file(path("port"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("stand-in server did not start");
        port = file.readAll().toInt();
    }
    void stop()
    {
        if (process) {
            process->terminate();
            process->waitForFinished(5000);
            process.reset();
        }
    }

    [[nodiscard]] QString path(const QString &name) const { return QDir(dir).filePath(name); }
    [[nodiscard]] QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(port); }
    [[nodiscard]] QByteArray certificate() const { return readAll(path(QStringLiteral("cert.pem"))); }
    [[nodiscard]] QJsonObject accounts() const
    {
        return QJsonDocument::fromJson(readAll(path(QStringLiteral("accounts.json")))).object();
    }
    [[nodiscard]] QString credential() const { return accounts().keys().value(0); }
    [[nodiscard]] QString storeUuid() const
    {
        return accounts().value(credential()).toArray().at(0).toObject().value(QLatin1String("kvStoreUserUuid")).toString();
    }
    void writeFile(const QString &name, const QByteArray &content) const
    {
        QDir(dir).mkpath(QFileInfo(path(name)).path());
        QFile file(path(name));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
    }
    void setFaults(const QJsonArray &rules) const { writeFile(QStringLiteral("faults.json"), QJsonDocument(rules).toJson()); }
    // The logged requests, oldest first.
    [[nodiscard]] QJsonArray requests() const
    {
        QJsonArray lines;
        for (const QByteArray &line : readAll(path(QStringLiteral("requests.log"))).split('\n'))
            if (!line.trimmed().isEmpty())
                lines.append(QJsonDocument::fromJson(line).object());
        return lines;
    }
    void clearRequests() const { QFile::remove(path(QStringLiteral("requests.log"))); }

    QString dir;
    int port = 0;

private:
    static QByteArray readAll(const QString &name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void run(const QStringList &args) const
    {
        QProcess p;
        p.start(python, QStringList{QStringLiteral(TABLESERVER_SCRIPT)} + args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            throw std::runtime_error("stand-in set-up failed: " + p.readAllStandardError().toStdString());
    }

    QString python;
    std::unique_ptr<QProcess> process;
};

// A gateway in front of a started stand-in (gatewayproxy.py beside the stand-in's script),
// as a proxy in front of a store is: it passes every request on, and answers one that
// matches its rules itself (a 504, or its connection closed) when the store is slow,
// while the store goes on with it. Stopped with SIGTERM.
class Gateway
{
public:
    explicit Gateway(const Server &store) : store(store)
    {
        const QString script = QFileInfo(QStringLiteral(TABLESERVER_SCRIPT)).dir().filePath(QStringLiteral("gatewayproxy.py"));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QString::fromStdString(zorvtest::python()), {script, store.dir, QString::number(store.port)});
        if (!process.waitForReadyRead(10000))
            throw std::runtime_error("gateway did not start");
        port = process.readLine().trimmed().toInt();
    }
    ~Gateway()
    {
        process.terminate();
        process.waitForFinished(5000);
    }
    Gateway(const Gateway &) = delete;
    Gateway &operator=(const Gateway &) = delete;

    [[nodiscard]] QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(port); }
    void setRules(const QJsonArray &rules) const
    {
        store.writeFile(QStringLiteral("gateway.json"), QJsonDocument(rules).toJson());
    }
    // "METHOD path did" for each request it got, oldest first.
    [[nodiscard]] QStringList requests() const
    {
        QFile file(store.path(QStringLiteral("gateway.log")));
        QStringList lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QJsonObject request = QJsonDocument::fromJson(line).object();
            if (!request.isEmpty())
                lines.append(QStringList{request.value(QLatin1String("method")).toString(),
                                         request.value(QLatin1String("path")).toString(),
                                         request.value(QLatin1String("did")).toString()}
                                 .join(QLatin1Char(' ')));
        }
        return lines;
    }
    void clearRequests() const { QFile::remove(store.path(QStringLiteral("gateway.log"))); }

    int port = 0;

private:
    const Server &store;
    QProcess process;
};

// A base URL on 127.0.0.1 where nothing listens: a port bound once, then closed.
inline QString unreachableBaseUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("https://127.0.0.1:%1").arg(port);
}

} // namespace standin
