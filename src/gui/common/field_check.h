// Checks input fields when they lose the focus, the way every window of the editor validates:
// a rejected value shows its message and the focus goes back to the field before any click
// elsewhere in the window takes effect.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QAbstractButton;
class QWidget;

class FieldCheck final : public QObject {
    Q_OBJECT

public:
    // The check shows its own message on failure and returns false; true accepts the value.
    using Check = std::function<bool()>;

    // Watches the fields added to window; owned by window.
    explicit FieldCheck(QWidget* window);
    ~FieldCheck() override;

    // field is a line edit, spin box or any widget that takes the focus inside the window.
    void Add(QWidget* field, Check check);
    // A button that closes the window without checks (Cancel). It never takes the focus, so a
    // click on it leaves the field as it is, and presses on it are not checked.
    void AddCloseButton(QAbstractButton* button);
    // For OK: runs the check of the field that has the focus, if it is one of the watched fields.
    // False when that check refuses the value (the focus is then back in the field).
    bool CheckFocused();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Field {
        QPointer<QWidget> widget;
        Check check;
    };

    Field* FindField(const QWidget* widget);
    bool InWindow(const QWidget* widget) const;
    bool IsCloseButton(const QWidget* widget) const;
    // Runs the check with re-entry blocked; on failure gives the focus back to the field.
    bool Run(Field& field);

    QWidget* window_;
    std::vector<Field> fields_;
    std::vector<QAbstractButton*> closeButtons_;
    // True while a check runs: its message box moves the focus, which must not check again.
    bool checking_ = false;
    // The widget a mouse press tried to give the focus to when the check refused; the press
    // itself arrives right after the focus change and is dropped.
    QPointer<QWidget> swallowPressOn_;
    // The widget whose press was dropped: its release is dropped too, or an item view would click
    // the item it pressed last. The next press forgets it.
    QPointer<QWidget> swallowReleaseOn_;
};
