#include "undohistory.hpp"

#include "zorvbase/graph/documentgraph.hpp"

#include <wobjectimpl.h>

#include <sys/resource.h>

#include <system_error>
#include <utility>

W_OBJECT_IMPL(zorv::backend::UndoHistory)

namespace zorv::backend {

namespace {

using Element = UndoHistory::DocumentGraphStackElement;

// A missing graph is never complete, so it never ends a step.
bool isComplete(const Element &step)
{
    return step.graph && step.graph->allNodesFinished();
}

bool hasLivePrevious(const Element &step)
{
    return !step.previous.expired();
}

// The step n steps older, or the oldest live one on the way.
std::shared_ptr<Element> ancestor(std::shared_ptr<Element> step, unsigned long n)
{
    for (; n > 0; --n) {
        auto older = step->previous.lock();
        if (!older) {
            break;
        }
        step = std::move(older);
    }
    return step;
}

// Whether the process runs under a limit of its address space, where an allocation fails
// rather than waits for memory that another thread is about to hand back.
bool addressSpaceLimited()
{
    rlimit limit{};
    return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

} // namespace

UndoHistory::DocumentGraphStackElement::~DocumentGraphStackElement()
{
    auto newer = std::move(next);
    // Only the steps that nothing else holds end here; the loop stops at the first one
    // still held elsewhere (the current step, say).
    while (newer && newer.use_count() == 1) {
        auto after = std::move(newer->next);
        newer.reset();
        newer = std::move(after);
    }
}

UndoHistory::UndoHistory(QObject *parent)
    : QObject(parent)
{
}

UndoHistory::~UndoHistory()
{
    waitForForgottenSteps();
    current.reset();
    first.reset();
}

void UndoHistory::onDocumentGraphChanged(std::shared_ptr<const zorv::DocumentGraph> documentGraph)
{
    if (!current) {
        current = std::make_shared<Element>();
        current->graph = std::move(documentGraph);
    } else if (current->graph == documentGraph) {
        return;
    } else if (isComplete(*current)) {
        const bool undoWasPossible = hasLivePrevious(*current);
        const bool redoWasPossible = current->next != nullptr;
        auto step = std::make_shared<Element>();
        step->graph = std::move(documentGraph);
        step->previous = current;
        current->next = step;
        current = std::move(step);
        if (maxSize != 1 && !undoWasPossible) {
            Q_EMIT undoPossible(true);
        }
        if (redoWasPossible) {
            Q_EMIT redoPossible(false);
        }
    } else {
        current->graph = std::move(documentGraph);
    }
    if (!first && isComplete(*current)) {
        first = current;
    }
    if (maxSize != 0) {
        first = ancestor(current, maxSize - 1);
    }
}

void UndoHistory::onClear()
{
    current.reset();
    first.reset();
    Q_EMIT undoPossible(false);
    Q_EMIT redoPossible(false);
}

void UndoHistory::onUndo()
{
    if (!current) {
        return;
    }
    auto older = current->previous.lock();
    if (!older) {
        return;
    }
    const bool redoWasPossible = current->next != nullptr;
    current = std::move(older);
    if (!redoWasPossible) {
        Q_EMIT redoPossible(true);
    }
    if (!hasLivePrevious(*current)) {
        Q_EMIT undoPossible(false);
    }
    Q_EMIT documentGraphChanged(current->graph);
}

void UndoHistory::onRedo()
{
    if (!current) {
        return;
    }
    const bool undoWasPossible = hasLivePrevious(*current);
    if (!current->next) {
        return;
    }
    current = current->next;
    if (hasLivePrevious(*current) && !undoWasPossible) {
        Q_EMIT undoPossible(true);
    }
    if (!current->next) {
        Q_EMIT redoPossible(false);
    }
    Q_EMIT documentGraphChanged(current->graph);
}

void UndoHistory::forgetEarlierSteps()
{
    if (!current || !hasLivePrevious(*current)) {
        return;
    }
    // The oldest step owns the chain up to the current one. The chain is cut before the
    // current step, so that what is released holds nothing that the history still uses:
    // its graphs are only shared with the live ones through shared pointers, whose counts
    // may drop on any thread, and they hold no object tied to a thread.
    auto forgotten = std::exchange(first, current);
    if (auto before = current->previous.lock()) {
        before->next.reset();
    }
    current->previous.reset();
    Q_EMIT undoPossible(false);
    waitForForgottenSteps();
    if (!forgotten || addressSpaceLimited()) {
        return;
    }
    try {
        releaser = std::thread([steps = std::move(forgotten)]() mutable { steps.reset(); });
    } catch (const std::system_error &) {
        // No thread to be had: the steps are destroyed here, as the lambda is.
    }
}

void UndoHistory::waitForForgottenSteps()
{
    if (releaser.joinable()) {
        releaser.join();
    }
}

void UndoHistory::onSetMaxSize(unsigned long size)
{
    maxSize = size;
    if (!current) {
        return;
    }
    first = ancestor(current, maxSize - 1);
    current->next.reset();
    Q_EMIT redoPossible(false);
    Q_EMIT undoPossible(first != current);
}

} // namespace zorv::backend
