/*
 * Keeps replication results beside the address of the copy or model they came from and hands them
 * out only while that address is still the current one.
 */
#include "gui/common/model_session.h"

#include "study/replications.h"

const ReplicationResult* ModelSession::Replications() const {
    // The null test keeps a missing copy from matching a null replicationsCopy_.
    const bool belongs = replications_ != nullptr && !ExperimentCopyShared() &&
                         ExperimentCopy() != nullptr && ExperimentCopy() == replicationsCopy_;
    return belongs ? replications_.get() : nullptr;
}

void ModelSession::SetReplications(std::shared_ptr<const ReplicationResult> result) {
    replications_ = std::move(result);
    replicationsCopy_ = replications_ != nullptr ? ExperimentCopy() : nullptr;
}

const FactorReplicationResult* ModelSession::FactorReplications() const {
    // factorModel_ is only compared here, never dereferenced.
    return factorReplications_ != nullptr && &Model() == factorModel_ ? factorReplications_.get()
                                                                      : nullptr;
}

void ModelSession::SetFactorReplications(std::shared_ptr<const FactorReplicationResult> result) {
    factorReplications_ = std::move(result);
    factorModel_ = factorReplications_ != nullptr ? &Model() : nullptr;
}

void ModelSession::ForgetReplications() {
    SetReplications(nullptr);
    SetFactorReplications(nullptr);
}
