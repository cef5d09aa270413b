// What the experiment windows need of the document they work on: the current model and the
// experiment copy holding the results of the last run. The main window is the implementation;
// the experiment windows see only this, so they do not depend on the editor.
#pragma once

#include <memory>

class CQueuingSystem;

class ModelSession {
public:
    virtual CQueuingSystem& Model() const = 0;
    // The experiment copy with the results of the last experiment, or null. While shared it is
    // the current model itself.
    virtual CQueuingSystem* ExperimentCopy() const = 0;
    virtual bool ExperimentCopyShared() const = 0;
    // Ends sharing.
    virtual void SetExperimentCopy(std::unique_ptr<CQueuingSystem> copy) = 0;
    // Right after a run in the experiment window: a separate copy is destroyed and the current
    // model itself serves as the experiment copy until SetExperimentCopy.
    virtual void ShareExperimentCopy() = 0;

protected:
    ~ModelSession() = default;
};
