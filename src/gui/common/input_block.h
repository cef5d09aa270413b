// While a run goes on the program's one thread, the windows' own event rounds must not let the
// user edit the model under it: every input of the program is dropped but that of the widgets
// that watch the run. A click still queued when the run ends is dropped too, so none is
// replayed afterwards.
#pragma once

#include <QObject>

#include <vector>

class QEvent;
class QWidget;

class InputBlock final : public QObject {
public:
    // The allowed widgets (null ones are left out) take their own input and that of everything
    // inside them (their popups too); a window among them may also be closed.
    explicit InputBlock(std::vector<QWidget*> allowed);
    ~InputBlock() override;
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Allowed(const QWidget* widget) const;

    std::vector<QWidget*> allowed_;
};
