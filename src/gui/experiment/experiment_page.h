// What the experiment window and its result pages share: the window gives each page an
// ExperimentContext, and calls the page's hooks on opening, page changes, runs and the bottom
// buttons (Show table, Save, Copy).
#pragma once

#include <QWidget>

class CQueuingSystem;
class Prompts;
class TTableForm;
struct FactorReplicationResult;
struct ReplicationResult;

// absent: no results; shared: the experiment copy is the current model itself (right after a run
// on the Indicators or Distributions page); separate: a copy owned by the main window.
enum class ExperimentCopyState { Absent, Shared, Separate };

class ExperimentContext {
public:
    virtual ~ExperimentContext() = default;

    virtual Prompts& Dialogs() const = 0;
    // The parent of message boxes and file dialogs.
    virtual QWidget* DialogParent() const = 0;
    // The model the editor edits; runs and factor settings act on it.
    virtual CQueuingSystem& Model() const = 0;
    // The model whose statistics the pages show: null when absent, the current model when
    // shared.
    virtual CQueuingSystem* ExperimentCopy() const = 0;
    virtual ExperimentCopyState CopyState() const = 0;
    // The table window created at start-up, or null.
    virtual TTableForm* TableWindow() const = 0;
    // A page calls this when what ButtonsEnabled answers has changed.
    virtual void UpdateBottomButtons() = 0;
    // The last independent replications whose results the pages show instead of one run's:
    // of single runs (the experiment copy is their first replication's) and of the one-factor
    // experiment (the responses' values are their means); null when the last results are a
    // single run's.
    virtual const ReplicationResult* Replications() const { return nullptr; }
    virtual const FactorReplicationResult* FactorReplications() const { return nullptr; }
};

class ExperimentPage : public QWidget {
public:
    explicit ExperimentPage(ExperimentContext& context, QWidget* parent = nullptr)
        : QWidget(parent), context_(context) {}

    // Every opening of the window, before any other hook: fill the page from the models.
    virtual void WindowOpened() {}
    // The page became the active one (also at opening when it is the active page).
    virtual void PageEntered() {}
    // The page stops being the active one: another page is chosen or the window closes.
    virtual void PageLeft() {}
    // A run started on this page ended with result 0 (the completion notice is already shown).
    virtual void ModelRun() {}
    // Whether Show table, Save and Copy are enabled while this page is active.
    virtual bool ButtonsEnabled() const { return false; }
    virtual void ShowTableButtonClick() {}
    virtual void SaveResultsButtonClick() {}
    virtual void CopyButtonClick() {}

protected:
    ExperimentContext& Context() const { return context_; }

private:
    ExperimentContext& context_;
};
