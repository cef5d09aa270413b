#include "gui/common/prompts.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStringList>

#include <algorithm>

namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Qt's own file dialog takes these labels; a native dialog keeps its own.
void SetRussianLabels(QFileDialog& dialog, bool save) {
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Папка:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Тип файла:"));
    dialog.setLabelText(QFileDialog::Accept,
                        save ? QStringLiteral("Сохранить") : QStringLiteral("Открыть"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));
}

QString RunFileDialog(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                      bool save) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The list shows each filter's own name; the patterns Qt filters by stay hidden.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = QtFileFilter(filter).split(QStringLiteral(";;"));
    dialog.setNameFilters(filters);
    // The default extension belongs to the first filter; another filter of a single extension
    // ("Документ PDF (*.pdf)") gives its own, while "rep2" with "Все файлы (*.*)" stays "rep2".
    // The dialog reports a choice by the shown name.
    const auto suffixOf = [&filters, &defaultSuffix](const QString& chosen) {
        for (qsizetype i = 0; i < filters.size(); ++i) {
            if (chosen == filters[i] || chosen == ShownFilterName(filters[i])) {
                return i == 0 ? defaultSuffix : FilterSuffix(filters[i]);
            }
        }
        return QString();
    };
    dialog.setDefaultSuffix(defaultSuffix);
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog, &suffixOf](const QString& chosen) { dialog.setDefaultSuffix(suffixOf(chosen)); });
    SetRussianLabels(dialog, save);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    const QString path = dialog.selectedFiles().constFirst();
    return save ? WithDefaultSuffix(path, suffixOf(dialog.selectedNameFilter())) : path;
}

// The widest box Qt lets a message box grow to (it fixes the box at that width and would cut a
// wider label off): the whole of a small screen, otherwise at most 1000 pixels.
int MessageBoxWidthLimit(const QWidget& box) {
    const QScreen* screen =
        box.screen() != nullptr ? box.screen() : QGuiApplication::primaryScreen();
    const int width = screen != nullptr ? screen->availableGeometry().width() : 1024;
    return width <= 1024 ? width : std::min(width - 480, 1000);
}

// What the box's layout needs beside its text: the icon, the spacing and the margins.
int BesideLabelWidth(QMessageBox& box, const QLabel& label) {
    QLayout* layout = box.layout();
    if (layout == nullptr) {
        return 0;
    }
    layout->invalidate();
    return std::max(0, layout->totalMinimumSize().width() - label.minimumWidth());
}

// The pieces of a line: its sentences, or with clauses set its clauses. A piece ends after a
// sentence's or a clause's mark that a space follows, or before an opening parenthesis; the
// spaces between pieces are dropped. A dash stays at the end of its line, as Russian sets it.
QStringList SplitLine(const QString& line, bool clauses) {
    QStringList pieces;
    qsizetype start = 0;
    const auto cut = [&](qsizetype end, qsizetype next) {
        const QString piece = line.mid(start, end - start).trimmed();
        if (!piece.isEmpty()) {
            pieces.append(piece);
        }
        start = next;
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        const bool spaceBefore = i > 0 && line[i - 1] == QLatin1Char(' ');
        const bool spaceAfter = i + 1 < line.size() && line[i + 1] == QLatin1Char(' ');
        const bool sentenceEnd =
            c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('?');
        const bool clauseEnd = c == QLatin1Char(',') || c == QLatin1Char(';') ||
                               c == QLatin1Char(':') || c == QLatin1Char(')') ||
                               (c == QChar(0x2014) && spaceBefore);
        if (spaceAfter && (sentenceEnd || (clauses && clauseEnd))) {
            cut(i + 1, i + 1);
        } else if (clauses && c == QLatin1Char('(') && spaceBefore && i > start) {
            cut(i, i);
        }
    }
    cut(line.size(), line.size());
    return pieces;
}

// Puts as many pieces on each line as fit in maxChars; a piece longer than that has a line
// of its own. A short last piece ("1.") stays with the line before rather than alone.
void Pack(const QStringList& pieces, int maxChars, QStringList& lines) {
    constexpr qsizetype kShortTail = 10;
    QString current;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        const bool shortTail = i + 1 == pieces.size() && piece.size() <= kShortTail;
        if (current.isEmpty()) {
            current = piece;
        } else if (current.size() + 1 + piece.size() <= maxChars || shortTail) {
            current += QLatin1Char(' ') + piece;
        } else {
            lines.append(current);
            current = piece;
        }
    }
    if (!current.isEmpty()) {
        lines.append(current);
    }
}

} // namespace

QString WrapMessageText(const QString& text, int maxChars) {
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.size() <= maxChars) {
            lines.append(line);
            continue;
        }
        // Short sentences share lines; a long one is broken at its clauses on lines of its own.
        QStringList sentences;
        for (const QString& sentence : SplitLine(line, false)) {
            if (sentence.size() <= maxChars) {
                sentences.append(sentence);
                continue;
            }
            Pack(sentences, maxChars, lines);
            sentences.clear();
            Pack(SplitLine(sentence, true), maxChars, lines);
        }
        Pack(sentences, maxChars, lines);
    }
    return lines.join(QLatin1Char('\n'));
}

MessageButton QtPrompts::Message(QWidget* parent, MessageIcon icon, const QString& caption,
                                 const QString& givenText, int buttons) {
    const QString text = WrapMessageText(givenText);
    QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    struct Choice {
        MessageButton ours;
        QMessageBox::StandardButton qt;
        const char* text;
    };
    const Choice choices[] = {
        {mbOk, QMessageBox::Ok, "OK"},
        {mbYes, QMessageBox::Yes, "Да"},
        {mbNo, QMessageBox::No, "Нет"},
        {mbCancel, QMessageBox::Cancel, "Отмена"},
    };
    if (!(buttons & (mbOk | mbYes | mbNo | mbCancel))) {
        buttons = mbOk;
    }
    QAbstractButton* escape = nullptr;
    bool firstButton = true;
    for (const Choice& choice : choices) {
        if (!(buttons & choice.ours)) {
            continue;
        }
        QPushButton* button = box.addButton(choice.qt);
        button->setText(QString::fromUtf8(choice.text));
        if (firstButton) {
            box.setDefaultButton(button);
            firstButton = false;
        }
        // Esc and the close box mean the most cautious answer offered.
        if (choice.ours != mbYes) {
            escape = button;
        }
    }
    if (escape != nullptr) {
        box.setEscapeButton(escape);
    }
    // The box is as wide as its longest line, so lines break only where the text has "\n" or
    // WrapMessageText broke it; a clause too long for a sensible box wraps at words instead.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        int widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
        }
        label->setMinimumWidth(widest + 4);
        const int widestLabel = MessageBoxWidthLimit(box) - BesideLabelWidth(box, *label);
        if (widest + 4 > widestLabel) {
            label->setMinimumWidth(std::max(widestLabel, 1));
            label->setWordWrap(true);
        }
    }
    box.exec();
    const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    for (const Choice& choice : choices) {
        if (choice.qt == pressed && (buttons & choice.ours)) {
            return choice.ours;
        }
    }
    return (buttons & mbCancel) ? mbCancel : mbNo;
}

QString QtPrompts::OpenFileName(QWidget* parent, const QString& filter,
                                const QString& defaultSuffix) {
    return RunFileDialog(parent, filter, defaultSuffix, false);
}

QString QtPrompts::SaveFileName(QWidget* parent, const QString& filter,
                                const QString& defaultSuffix) {
    return RunFileDialog(parent, filter, defaultSuffix, true);
}

bool QtPrompts::ChooseColor(QWidget* parent, QColor& color) {
    const QColor chosen = QColorDialog::getColor(color, parent);
    if (!chosen.isValid()) {
        return false;
    }
    color = chosen;
    return true;
}

QAction* QtPrompts::PopupMenu(QMenu* menu, const QPoint& globalPos) {
    return menu->exec(globalPos);
}

int QtPrompts::ExecDialog(QDialog* dialog) {
    return dialog->exec();
}

QString QtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // The shown name stays as written, "(*.*)" included; the patterns after the bar are
        // the real ones and follow it in their own parentheses.
        QString name = parts[i].trimmed();
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString p = pattern.trimmed();
            if (!p.isEmpty()) {
                patterns.append(p == QStringLiteral("*.*") ? QStringLiteral("*") : p);
            }
        }
        if (patterns.isEmpty()) {
            patterns.append(QStringLiteral("*"));
        }
        const QString shown = patterns.join(QLatin1Char(' '));
        if (name.isEmpty()) {
            name = shown;
        } else if (!name.endsWith(QLatin1Char(')'))) {
            name += QStringLiteral(" (") + shown + QLatin1Char(')');
        }
        result.append(name + QStringLiteral(" (") + shown + QLatin1Char(')'));
    }
    return result.join(QStringLiteral(";;"));
}

QString ShownFilterName(const QString& qtFilter) {
    const qsizetype open = qtFilter.lastIndexOf(QStringLiteral(" ("));
    return open > 0 && qtFilter.endsWith(QLatin1Char(')')) ? qtFilter.left(open) : qtFilter;
}

QString FilterSuffix(const QString& qtFilter) {
    static const QRegularExpression single(QStringLiteral("\\(\\*\\.(\\w+)\\)$"));
    const QRegularExpressionMatch match = single.match(qtFilter);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString WithDefaultSuffix(const QString& path, const QString& suffix) {
    if (path.isEmpty() || suffix.isEmpty()) {
        return path;
    }
    const QString fileName = QFileInfo(path).fileName();
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('.'))) {
        return path;
    }
    return path + QLatin1Char('.') + suffix;
}
