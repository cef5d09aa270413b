/*
 * Stands in for the user while windows are tested. The Expect methods queue answers in script_,
 * and each prompt method first logs its arguments in calls_, then asks Take for the front answer,
 * so an unscripted prompt still shows up in the log. Problems go to unexpected_ and to QTest,
 * after which the prompt returns a neutral value and the calling code runs on. Answers must
 * therefore be queued before the action that opens the prompt, in the order the prompts will
 * appear.
 */
#include "recording_prompts.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QtTest/QTest>

#include <utility>

namespace {

const char* KindName(RecordingPrompts::Kind kind) {
    switch (kind) {
    case RecordingPrompts::Kind::Message:
        return "message";
    case RecordingPrompts::Kind::OpenFile:
        return "open file";
    case RecordingPrompts::Kind::SaveFile:
        return "save file";
    case RecordingPrompts::Kind::Color:
        return "colour";
    case RecordingPrompts::Kind::Menu:
        return "menu";
    case RecordingPrompts::Kind::Dialog:
        return "dialog";
    }
    return "?";
}

// Used both for recording and for matching, so scripted menu texts are written without the
// mnemonic: "&Open" becomes "Open". Every '&' goes, so an escaped "A&&B" becomes "AB".
QString PlainActionText(const QAction* action) {
    QString text = action->text();
    text.remove(QLatin1Char('&'));
    return text;
}

// What a user who closes the box without choosing gets.
MessageButton NeutralButton(int buttons) {
    // The order matters when several bits are set: mbOk | mbCancel gives mbCancel, and mbOk counts
    // only when neither of the others is offered.
    if (buttons & mbCancel) {
        return mbCancel;
    }
    if (buttons & mbNo) {
        return mbNo;
    }
    return (buttons & mbOk) ? mbOk : mbNone;
}

} // namespace

void RecordingPrompts::ExpectMessage(MessageButton answer) {
    Answer a;
    a.kind = Kind::Message;
    a.button = answer;
    script_.push_back(std::move(a));
}

void RecordingPrompts::ExpectOpenFile(const QString& path) {
    Answer a;
    a.kind = Kind::OpenFile;
    a.text = path;
    script_.push_back(std::move(a));
}

void RecordingPrompts::ExpectSaveFile(const QString& path) {
    Answer a;
    a.kind = Kind::SaveFile;
    a.text = path;
    script_.push_back(std::move(a));
}

void RecordingPrompts::ExpectColor(const QColor& choice) {
    Answer a;
    a.kind = Kind::Color;
    a.color = choice;
    // Tells a choice from a cancel without looking at the colour; ExpectColorCancel leaves it
    // false.
    a.chosen = true;
    script_.push_back(std::move(a));
}

void RecordingPrompts::ExpectColorCancel() {
    Answer a;
    a.kind = Kind::Color;
    script_.push_back(std::move(a));
}

void RecordingPrompts::ExpectMenuChoice(const QString& actionText) {
    Answer a;
    a.kind = Kind::Menu;
    a.text = actionText;
    script_.push_back(std::move(a));
}

void RecordingPrompts::ExpectDialog(std::function<void(QDialog&)> drive) {
    Answer a;
    a.kind = Kind::Dialog;
    a.drive = std::move(drive);
    script_.push_back(std::move(a));
}

bool RecordingPrompts::Take(Kind kind, const QString& what, Answer& answer) {
    // Only the front answer is compared, and a mismatch leaves it queued. With a menu answer in
    // front, a stray colour prompt fails, yet the menu prompt after it still gets its answer.
    if (!script_.empty() && script_.front().kind == kind) {
        answer = std::move(script_.front());
        script_.pop_front();
        return true;
    }
    QString problem = QStringLiteral("unexpected %1: %2").arg(QLatin1String(KindName(kind)), what);
    if (!script_.empty()) {
        problem += QStringLiteral(" (the script expects a %1)")
                       .arg(QLatin1String(KindName(script_.front().kind)));
    }
    unexpected_.append(problem);
    // qFail marks the test as failed but returns here, so callers need a fallback value.
    QTest::qFail(qPrintable(problem), __FILE__, __LINE__);
    return false;
}

MessageButton RecordingPrompts::Message(QWidget*, MessageIcon icon, const QString& caption,
                                        const QString& text, int buttons) {
    Call call;
    call.kind = Kind::Message;
    call.icon = icon;
    call.caption = caption;
    call.text = text;
    call.buttons = buttons;
    calls_.push_back(call);
    Answer answer;
    if (!Take(Kind::Message, caption + QStringLiteral(": ") + text, answer)) {
        return NeutralButton(buttons);
    }
    // The answer has already left the script, so an unoffered button uses it up, unlike an answer
    // of the wrong kind.
    if (!(answer.button & buttons)) {
        const QString problem =
            QStringLiteral("scripted answer %1 is not among the buttons %2 of: %3")
                .arg(int(answer.button))
                .arg(buttons)
                .arg(text);
        unexpected_.append(problem);
        QTest::qFail(qPrintable(problem), __FILE__, __LINE__);
        return NeutralButton(buttons);
    }
    return answer.button;
}

QString RecordingPrompts::OpenFileName(QWidget*, const QString& filter,
                                       const QString& defaultSuffix) {
    Call call;
    call.kind = Kind::OpenFile;
    call.filter = filter;
    call.defaultSuffix = defaultSuffix;
    calls_.push_back(call);
    Answer answer;
    // A scripted cancel and an unexpected call both give an empty path; only unexpected_ tells
    // them apart.
    return Take(Kind::OpenFile, filter, answer) ? answer.text : QString();
}

QString RecordingPrompts::SaveFileName(QWidget*, const QString& filter,
                                       const QString& defaultSuffix) {
    Call call;
    call.kind = Kind::SaveFile;
    call.filter = filter;
    call.defaultSuffix = defaultSuffix;
    calls_.push_back(call);
    Answer answer;
    return Take(Kind::SaveFile, filter, answer) ? answer.text : QString();
}

bool RecordingPrompts::ChooseColor(QWidget*, QColor& color) {
    Call call;
    call.kind = Kind::Color;
    // Copied before the answer is applied, because color is both the starting value and the
    // result. On cancel or failure it keeps its starting value.
    call.startColor = color;
    calls_.push_back(call);
    Answer answer;
    if (!Take(Kind::Color, color.name(), answer) || !answer.chosen) {
        return false;
    }
    color = answer.color;
    return true;
}

QAction* RecordingPrompts::PopupMenu(QMenu* menu, const QPoint&) {
    Call call;
    call.kind = Kind::Menu;
    // Only the menu's own actions are listed; those inside submenus are not visited.
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible()) {
            continue;
        }
        call.menuItems.append(PlainActionText(action));
        if (action->isEnabled()) {
            call.enabledItems.append(PlainActionText(action));
        }
    }
    calls_.push_back(call);
    Answer answer;
    if (!Take(Kind::Menu, call.menuItems.join(QStringLiteral(", ")), answer) ||
        answer.text.isEmpty()) {
        return nullptr;
    }
    // The match is exact and case-sensitive, and the first of several equal texts wins. The action
    // is returned without being triggered.
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && action->isVisible() && action->isEnabled() &&
            PlainActionText(action) == answer.text) {
            return action;
        }
    }
    const QString problem =
        QStringLiteral("menu item \"%1\" is not there or not enabled").arg(answer.text);
    unexpected_.append(problem);
    QTest::qFail(qPrintable(problem), __FILE__, __LINE__);
    return nullptr;
}

int RecordingPrompts::ExecDialog(QDialog* dialog) {
    Call call;
    call.kind = Kind::Dialog;
    call.caption = dialog->windowTitle();
    call.dialogClass = QString::fromLatin1(dialog->metaObject()->className());
    calls_.push_back(call);
    Answer answer;
    if (!Take(Kind::Dialog, call.dialogClass + QStringLiteral(" ") + call.caption, answer)) {
        return QDialog::Rejected;
    }
    // As exec() does: a fresh result, the window shown and active so focus moves work.
    dialog->setResult(QDialog::Rejected);
    // Unlike exec(), show() returns at once, so the callback runs right here and has finished
    // before the result is read.
    dialog->show();
    dialog->activateWindow();
    QApplication::setActiveWindow(dialog);
    if (answer.drive) {
        answer.drive(*dialog);
    }
    // accept() hides the dialog, so a callback that clicked OK skips this and its Accepted result
    // stands. An empty callback leaves the dialog open, and it is rejected.
    if (dialog->isVisible()) {
        dialog->reject();
    }
    return dialog->result();
}

// Returns copies, which stay valid after Clear() or further prompts, unlike the reference from
// Calls().
std::vector<RecordingPrompts::Call> RecordingPrompts::CallsOf(Kind kind) const {
    std::vector<Call> result;
    for (const Call& call : calls_) {
        if (call.kind == kind) {
            result.push_back(call);
        }
    }
    return result;
}

QStringList RecordingPrompts::MessageTexts() const {
    QStringList texts;
    for (const Call& call : calls_) {
        if (call.kind == Kind::Message) {
            texts.append(call.text);
        }
    }
    return texts;
}

// Unused answers vanish without a failure, so check Pending() first if they matter. Failures
// already reported to QTest stay.
void RecordingPrompts::Clear() {
    script_.clear();
    calls_.clear();
    unexpected_.clear();
}
