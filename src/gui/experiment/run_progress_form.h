// The window "Выполнение эксперимента" that watches a run: what runs, how far it got by model
// time or by arrivals, the level of a one-factor experiment, the time passed, and the button
// "Прервать". The run stays on this thread (the random source is the program's one state): the
// engine's look every few thousand events lets this window repaint the program and take the
// click on "Прервать", while every other input of the program is dropped until the run is over.
#pragma once

#include "engine/run_control.h"

#include <QDialog>
#include <QElapsedTimer>

class CQueuingSystem;
class QLabel;
class QProgressBar;
class QPushButton;

class TRunProgressForm final : public QDialog, public CRunObserver {
    Q_OBJECT

public:
    explicit TRunProgressForm(QWidget* parent = nullptr);
    ~TRunProgressForm() override;

    // Carries out model.Run () under the window and returns its code; with doubleTime the run
    // keeps its time and sums in double (engine/double_time_run.h). The window shows only when
    // the run lasts longer than showSeconds. Memory that runs out outside the run loop ends the
    // call with OutOfMemory () set instead of an exception.
    uint8_t Execute(CQueuingSystem& model, bool doubleTime = false);
    bool OutOfMemory() const { return outOfMemory_; }
    // Whether "Прервать" (or Esc, or closing the window) stopped the last run.
    bool Interrupted() const { return interrupted_; }
    bool Running() const { return running_; }

    bool RunProgress(const CQueuingSystem& model) override;

    QLabel* WhatLabel;
    QLabel* CriterionLabel;
    QProgressBar* ProgressBar;
    QLabel* ValueLabel;
    QLabel* LevelLabel;
    QLabel* TimeLabel;
    QPushButton* AbortButton;

    // Wall time between two rounds of the program's events, and before the window shows.
    double pumpSeconds = 0.05;
    double showSeconds = 0.3;

protected:
    void reject() override;

private:
    void AbortButtonClick();
    void Describe(const CQueuingSystem& model);
    void Update(const CQueuingSystem& model);

    QElapsedTimer clock_;
    qint64 lastPump_ = 0;
    bool running_ = false;
    bool interrupted_ = false;
    bool outOfMemory_ = false;
};
