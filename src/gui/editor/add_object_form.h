// The name dialog: asks for the name of a new object or request type and refuses an empty name,
// a name already in use within its own kind, and one that a model file cannot store.
#pragma once

#include <QDialog>

#include <functional>
#include <utility>

class FieldCheck;
class Prompts;
class QLabel;
class QLineEdit;
class QPushButton;

// The warning for a name that no object or request type may have (empty, or with characters the
// model file cannot store), or the empty text when the name is acceptable so far.
QString BadNameWarning(const QString& name);

class TAddObjectForm final : public QDialog {
    Q_OBJECT

public:
    // Whose names the check compares against.
    enum Mode : int { ObjectMode = 0, RequestTypeMode = 1 };
    // Whether a name is in use among the objects (ObjectMode) or the request types.
    using NameInUse = std::function<bool(Mode mode, const QString& name)>;

    explicit TAddObjectForm(Prompts& prompts, QWidget* parent = nullptr);

    // The caller sets these before showing the dialog.
    void Prepare(const QString& caption, const QString& labelText, const QString& proposedName,
                 Mode mode);
    void SetNameInUse(NameInUse nameInUse) { nameInUse_ = std::move(nameInUse); }
    Mode mode() const { return mode_; }
    // The name as typed, blanks included.
    QString Name() const;

    // The name check, run when the name field loses the focus and before OK closes the dialog.
    // Shows its warning and returns false when the name is refused.
    bool Edit1Exit();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OKButtonClick();

    Prompts& prompts_;
    NameInUse nameInUse_;
    Mode mode_ = ObjectMode;
    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    FieldCheck* checks_;
};
