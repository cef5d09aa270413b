// What the experiment windows need of the document they work on: the current model and the
// experiment copy holding the results of the last run, and the results of the last independent
// replications, which no model holds. The main window is the implementation; the experiment
// windows see only this, so they do not depend on the editor.
#pragma once

#include <memory>

class CQueuingSystem;
struct FactorReplicationResult;
struct ReplicationResult;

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

    // The last replications of single runs while the separate experiment copy they left (their
    // first replication's) is still the experiment copy; null otherwise. An implementation
    // forgets them when it takes another experiment copy.
    const ReplicationResult* Replications() const;
    // Call right after SetExperimentCopy with the copy the replications left; null forgets.
    void SetReplications(std::shared_ptr<const ReplicationResult> result);
    // The last replications of the one-factor experiment, while the current model is the one
    // they ran and no experiment has run on the Dependencies page since; null otherwise.
    const FactorReplicationResult* FactorReplications() const;
    void SetFactorReplications(std::shared_ptr<const FactorReplicationResult> result);
    // Both are forgotten, as when another model replaces the current one.
    void ForgetReplications();

protected:
    ~ModelSession() = default;

private:
    std::shared_ptr<const ReplicationResult> replications_;
    const CQueuingSystem* replicationsCopy_ = nullptr;
    std::shared_ptr<const FactorReplicationResult> factorReplications_;
    const CQueuingSystem* factorModel_ = nullptr;
};
