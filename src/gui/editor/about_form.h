// The About box: what the program is and its version.
#pragma once

#include <QDialog>

class TAboutForm final : public QDialog {
    Q_OBJECT

public:
    explicit TAboutForm(QWidget* parent = nullptr);
};
