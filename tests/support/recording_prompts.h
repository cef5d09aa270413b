// Prompts for window tests: every call is recorded, and the answers come from a script queued by
// the test beforehand. A call the script does not expect fails the running test and gets a
// neutral answer (cancel, no file, no colour, no menu choice, dialog rejected).
#pragma once

#include "gui/common/prompts.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

class RecordingPrompts final : public Prompts {
public:
    enum class Kind { Message, OpenFile, SaveFile, Color, Menu, Dialog };

    // One recorded call; only the fields of its kind are filled.
    struct Call {
        Kind kind = Kind::Message;
        MessageIcon icon = MessageIcon::Information; // Message
        QString caption;      // Message; the dialog's window title for Dialog
        QString text;         // Message
        int buttons = mbNone; // Message
        QString filter;       // OpenFile, SaveFile
        QString defaultSuffix;
        QColor startColor;        // Color
        QStringList menuItems;    // Menu: texts of the visible actions, '&' removed
        QStringList enabledItems; // Menu: those of them that are enabled
        QString dialogClass;      // Dialog: class name of the dialog
    };

    // The answers, taken in the order queued. An empty path or menu text means the user cancelled.
    void ExpectMessage(MessageButton answer);
    void ExpectOpenFile(const QString& path);
    void ExpectSaveFile(const QString& path);
    void ExpectColor(const QColor& choice);
    void ExpectColorCancel();
    void ExpectMenuChoice(const QString& actionText);
    // The dialog is shown (not modally) with its result reset, then the callback drives its
    // widgets, e.g. types into a field and clicks OK. A dialog still open afterwards is rejected.
    // ExecDialog returns the dialog's result.
    void ExpectDialog(std::function<void(QDialog&)> drive);

    MessageButton Message(QWidget* parent, MessageIcon icon, const QString& caption,
                          const QString& text, int buttons) override;
    QString OpenFileName(QWidget* parent, const QString& filter,
                         const QString& defaultSuffix) override;
    QString SaveFileName(QWidget* parent, const QString& filter,
                         const QString& defaultSuffix) override;
    bool ChooseColor(QWidget* parent, QColor& color) override;
    QAction* PopupMenu(QMenu* menu, const QPoint& globalPos) override;
    int ExecDialog(QDialog* dialog) override;

    const std::vector<Call>& Calls() const { return calls_; }
    // Recorded calls of one kind, e.g. all messages.
    std::vector<Call> CallsOf(Kind kind) const;
    // The texts of the recorded messages, in order.
    QStringList MessageTexts() const;
    // True once a call came that the script did not expect; UnexpectedText() tells which.
    bool Unexpected() const { return !unexpected_.isEmpty(); }
    QString UnexpectedText() const { return unexpected_.join(QLatin1Char('\n')); }
    // Number of queued answers not yet used.
    int Pending() const { return static_cast<int>(script_.size()); }
    // Forgets the recorded calls, the failures and the remaining script.
    void Clear();

private:
    struct Answer {
        Kind kind = Kind::Message;
        MessageButton button = mbNone;
        QString text; // path or menu text
        QColor color;
        bool chosen = false; // Color
        std::function<void(QDialog&)> drive;
    };

    // Takes the next answer when it is of the expected kind; otherwise records the failure.
    bool Take(Kind kind, const QString& what, Answer& answer);

    std::deque<Answer> script_;
    std::vector<Call> calls_;
    QStringList unexpected_;
};
