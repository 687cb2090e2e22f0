// A program that loses memory in the places where the program's own code runs: in main,
// in a slot that the event loop calls, in a task of the thread pool and in a method of an
// object that a script calls. Each loss comes from a function of its own with a size of its
// own, so that the leak report of a sanitizer build, read with the suppressions that the
// program's runs use, must name every one of them (tests/leakcheck/leakreport.py).

#include <QCoreApplication>
#include <QJSEngine>
#include <QObject>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <wobjectdefs.h>
#include <wobjectimpl.h>

#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

// The last block lost, written through a volatile pointer so that the compiler neither
// drops the allocation nor keeps its address anywhere the leak check would find it.
void *volatile lastBlock = nullptr;

void lose(char *block, std::size_t size)
{
    std::memset(block, 1, size);
    lastBlock = block;
    lastBlock = nullptr;
}

// Each allocates in its own frame (not in a helper that a tail call would leave it out of),
// so that the stack of its leak names it.
[[gnu::noinline]] void plantedLeakInMain() { lose(new char[4000], 4000); }
[[gnu::noinline]] void plantedLeakInSlot() { lose(new char[16000], 16000); }
[[gnu::noinline]] void plantedLeakInPoolTask() { lose(new char[24000], 24000); }
[[gnu::noinline]] void plantedLeakInScriptCall() { lose(new char[32000], 32000); }

} // namespace

// What a script is handed: its method loses a block each call.
class Planter : public QObject
{
    W_OBJECT(Planter)

public:
    void plant() { plantedLeakInScriptCall(); }
    W_INVOKABLE(plant)
};

W_OBJECT_IMPL(Planter)

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QJSEngine engine;
    // The script engine lives to the end of the run, as the program's does, and holds the
    // object it calls.
    engine.globalObject().setProperty(QStringLiteral("planter"), engine.newQObject(new Planter));
    plantedLeakInMain();
    QTimer::singleShot(0, &app, [&] {
        plantedLeakInSlot();
        QtConcurrent::run(plantedLeakInPoolTask).waitForFinished();
        const QJSValue result = engine.evaluate(QStringLiteral("planter.plant(); 'planted'"));
        std::cout << result.toString().toStdString() << std::endl;
        QCoreApplication::exit(0);
    });
    return QCoreApplication::exec();
}
