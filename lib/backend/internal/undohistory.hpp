#pragma once

// The graph values that the graph manipulator has gone through, one step per completed
// manipulation, for undo and redo from scripts. Lives in the script thread.

#include "zorvbackend/backendtypes.hpp"

#include <QObject>

#include <wobjectdefs.h>

#include <memory>
#include <thread>

namespace zorv::backend {

class UndoHistory : public QObject
{
    W_OBJECT(UndoHistory)

public:
    // One step. The older step is only referred to; the newer ones (the redo chain) are
    // owned, so the oldest step owns the whole chain.
    struct DocumentGraphStackElement
    {
        std::shared_ptr<const zorv::DocumentGraph> graph;
        std::weak_ptr<DocumentGraphStackElement> previous;
        std::shared_ptr<DocumentGraphStackElement> next;

        // Releases the newer steps one after the other, so that a long chain does not
        // nest one destructor call per step.
        ~DocumentGraphStackElement();
    };

    explicit UndoHistory(QObject *parent = nullptr);
    ~UndoHistory() override;

    void documentGraphChanged(std::shared_ptr<const zorv::DocumentGraph> documentGraph)
        W_SIGNAL(documentGraphChanged, documentGraph)
    void undoPossible(bool possible) W_SIGNAL(undoPossible, possible)
    void redoPossible(bool possible) W_SIGNAL(redoPossible, possible)

    // Records a graph value: a new step once the current step's graph is fully
    // processed, else it replaces the current step's graph.
    void onDocumentGraphChanged(std::shared_ptr<const zorv::DocumentGraph> documentGraph);
    W_SLOT(onDocumentGraphChanged)
    void onClear();
    W_SLOT(onClear)
    void onUndo();
    W_SLOT(onUndo)
    void onRedo();
    W_SLOT(onRedo)
    // Lets go of the steps before the current one: undo no longer reaches them. Their
    // graphs are destroyed on a thread of the history's own, so that a load into a
    // cleared document does not wait for the document before; under a limit of the
    // address space they are destroyed here, before the caller allocates anything new.
    void forgetEarlierSteps();
    // Returns once the steps let go of have been destroyed.
    void waitForForgottenSteps();
    // The number of steps kept, counted back from the current one; 0 keeps all.
    void onSetMaxSize(unsigned long size);
    W_SLOT(onSetMaxSize)
    [[nodiscard]] unsigned long maxHistorySize() const { return maxSize; }

private:
    std::shared_ptr<DocumentGraphStackElement> first;
    std::shared_ptr<DocumentGraphStackElement> current;
    unsigned long maxSize = 1;
    // Destroys the steps that forgetEarlierSteps let go of; at most one at a time.
    std::thread releaser;
};

} // namespace zorv::backend
