// Every message box, file dialog, colour dialog, context menu and modal dialog of the windows goes
// through this interface, so tests can replace it with a recorder that answers from a script.
#pragma once

#include <QColor>
#include <QPoint>
#include <QString>

class QAction;
class QDialog;
class QMenu;
class QWidget;

enum class MessageIcon { Warning, Error, Information, Question };

// Buttons of a message box; a box offers an OR of these and returns the one pressed.
enum MessageButton : int {
    mbNone = 0,
    mbOk = 1,
    mbYes = 2,
    mbNo = 4,
    mbCancel = 8,
};

class Prompts {
public:
    virtual ~Prompts() = default;

    // A modal message box; returns the button pressed (mbCancel or mbNo when closed otherwise).
    virtual MessageButton Message(QWidget* parent, MessageIcon icon, const QString& caption,
                                  const QString& text, int buttons) = 0;
    // Filters in the form "Файл модели (*.qsf)|*.qsf|Все файлы (*.*)|*.*". The empty text means
    // the user cancelled. The save dialog adds defaultSuffix when the typed name has none.
    virtual QString OpenFileName(QWidget* parent, const QString& filter,
                                 const QString& defaultSuffix) = 0;
    virtual QString SaveFileName(QWidget* parent, const QString& filter,
                                 const QString& defaultSuffix) = 0;
    // True when the user chose a colour; color holds the start colour and receives the choice.
    virtual bool ChooseColor(QWidget* parent, QColor& color) = 0;
    // Shows the menu at a global position; returns the action chosen or null.
    virtual QAction* PopupMenu(QMenu* menu, const QPoint& globalPos) = 0;
    // Runs a dialog modally; returns its result code (QDialog::Accepted or Rejected).
    virtual int ExecDialog(QDialog* dialog) = 0;
};

// The real prompts on Qt's widgets (QMessageBox with plain text and Russian button texts).
class QtPrompts final : public Prompts {
public:
    MessageButton Message(QWidget* parent, MessageIcon icon, const QString& caption,
                          const QString& text, int buttons) override;
    QString OpenFileName(QWidget* parent, const QString& filter,
                         const QString& defaultSuffix) override;
    QString SaveFileName(QWidget* parent, const QString& filter,
                         const QString& defaultSuffix) override;
    bool ChooseColor(QWidget* parent, QColor& color) override;
    QAction* PopupMenu(QMenu* menu, const QPoint& globalPos) override;
    int ExecDialog(QDialog* dialog) override;
};

// Converts "Name (*.a)|*.a|Other (*.*)|*.*" into Qt's "Name (*.a) (*.a);;Other (*.*) (*)": each
// shown name as written (a name without patterns gets them), then the real patterns, those after
// each bar (";" separating several), where "*.*" means every file, as it does there. The file
// dialog shows only the names.
QString QtFileFilter(const QString& filter);
// The shown name of one Qt filter made by QtFileFilter: "Other (*.*) (*)" gives "Other (*.*)".
QString ShownFilterName(const QString& qtFilter);
// The extension of a Qt filter made by QtFileFilter whose patterns are one "*.ext": "pdf" of
// "Документ PDF (*.pdf) (*.pdf)"; empty for several patterns or every file.
QString FilterSuffix(const QString& qtFilter);
// The path with "." + suffix added when its file name has no extension; otherwise unchanged.
QString WithDefaultSuffix(const QString& path, const QString& suffix);

// The longest line, in characters, a message box shows as written; longer lines read badly.
inline constexpr int kMessageLineLength = 80;
// The text with every line longer than maxChars broken where a reader pauses: between sentences
// first, then after a comma, colon or semicolon and around a parenthesis, packing as much as fits
// on each line. A clause longer than maxChars stays whole; shorter lines are left as written.
QString WrapMessageText(const QString& text, int maxChars = kMessageLineLength);
