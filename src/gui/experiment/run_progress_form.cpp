#include "gui/experiment/run_progress_form.h"

#include "analysis/application_data.h"
#include "engine/double_time_run.h"
#include "engine/queuing_system.h"
#include "gui/common/input_block.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

QString Elapsed(qint64 ms) {
    const qint64 s = ms / 1000;
    return QStringLiteral("Прошло: %1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

TRunProgressForm::TRunProgressForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RunProgressForm"));
    setWindowTitle(QStringLiteral("Выполнение эксперимента"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(400, 170);
    QFont small = font();
    small.setPointSizeF(7.5);
    setFont(small);

    WhatLabel = new QLabel(this);
    WhatLabel->setObjectName(QStringLiteral("WhatLabel"));
    WhatLabel->setGeometry(16, 12, 368, 16);
    QFont bold = small;
    bold.setBold(true);
    WhatLabel->setFont(bold);
    CriterionLabel = new QLabel(this);
    CriterionLabel->setObjectName(QStringLiteral("CriterionLabel"));
    CriterionLabel->setGeometry(16, 32, 368, 16);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setAccessibleName(QStringLiteral("Ход прогона"));
    ProgressBar->setGeometry(16, 56, 368, 20);
    ProgressBar->setRange(0, 1000);
    ProgressBar->setTextVisible(false);
    ValueLabel = new QLabel(this);
    ValueLabel->setObjectName(QStringLiteral("ValueLabel"));
    ValueLabel->setGeometry(16, 80, 368, 16);
    LevelLabel = new QLabel(this);
    LevelLabel->setObjectName(QStringLiteral("LevelLabel"));
    LevelLabel->setGeometry(16, 100, 200, 16);
    TimeLabel = new QLabel(this);
    TimeLabel->setObjectName(QStringLiteral("TimeLabel"));
    TimeLabel->setGeometry(224, 100, 160, 16);
    TimeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AbortButton = new QPushButton(QStringLiteral("Прервать"), this);
    AbortButton->setObjectName(QStringLiteral("AbortButton"));
    AbortButton->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    AbortButton->setGeometry(288, 132, 97, 25);
    AbortButton->setToolTip(
        QStringLiteral("Остановить прогон; показатели будут получены на момент остановки"));
    connect(AbortButton, &QPushButton::clicked, this, &TRunProgressForm::AbortButtonClick);
}

TRunProgressForm::~TRunProgressForm() = default;

uint8_t TRunProgressForm::Execute(CQueuingSystem& model, bool doubleTime) {
    interrupted_ = false;
    outOfMemory_ = false;
    running_ = true;
    Describe(model);
    clock_.start();
    lastPump_ = 0;
    uint8_t code = 0;
    {
        InputBlock block({this});
        CRunObserver* previous = model.runObserver;
        model.runObserver = this;
        try {
            code = doubleTime ? RunInDoubleTime(model, 1) : model.Run();
        } catch (const std::bad_alloc&) {
            outOfMemory_ = true;
        }
        model.runObserver = previous;
        running_ = false;
        hide();
    }
    return code;
}

bool TRunProgressForm::RunProgress(const CQueuingSystem& model) {
    const qint64 now = clock_.elapsed();
    if (interrupted_ || double(now - lastPump_) < pumpSeconds * 1000.0)
        return interrupted_;
    lastPump_ = now;
    if (!isVisible() && double(now) >= showSeconds * 1000.0) {
        if (parentWidget() != nullptr) {
            const QRect area = parentWidget()->window()->frameGeometry();
            move(area.center() - rect().center());
        }
        show();
        activateWindow();
    }
    if (isVisible())
        Update(model);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return interrupted_;
}

void TRunProgressForm::Describe(const CQueuingSystem& model) {
    if (model.factorRun) {
        const FactorPlan f = model.GetFactor();
        WhatLabel->setText(QStringLiteral("Однофакторный эксперимент: ") +
                           Text(FactorCaption(f.object, f.requestType, f.parameter, model)));
    } else {
        WhatLabel->setText(QStringLiteral("Прогон модели ") +
                           (model.name.empty() ? QString() : Text("\"" + model.name + "\"")));
    }
    CriterionLabel->setText(model.stopByTime
                                ? QStringLiteral("Критерий остановки: время моделирования ") +
                                      Text(FormatValue(model.timeLimit))
                                : QStringLiteral("Критерий остановки: число поступивших заявок ") +
                                      QString::number(model.arrivalLimit));
    LevelLabel->setVisible(model.factorRun != 0);
    LevelLabel->clear();
    ValueLabel->clear();
    TimeLabel->setText(Elapsed(0));
    ProgressBar->setValue(0);
}

void TRunProgressForm::Update(const CQueuingSystem& model) {
    // A run by arrivals ends as the one past the criterion arrives; that one is not counted here,
    // so the count never goes past the criterion it is shown against.
    const uint64_t entered = std::min<uint64_t>(model.entered, model.arrivalLimit);
    double share = model.stopByTime ? double(model.now) / double(model.timeLimit)
                                    : double(entered) / double(model.arrivalLimit);
    share = std::clamp(std::isfinite(share) ? share : 0.0, 0.0, 1.0);
    ProgressBar->setValue(int(share * 1000.0));
    ValueLabel->setText(model.stopByTime
                            ? QStringLiteral("Модельное время: ") + Text(FormatValue(model.now)) +
                                  QStringLiteral(" из ") + Text(FormatValue(model.timeLimit))
                            : QStringLiteral("Поступило заявок: ") + QString::number(entered) +
                                  QStringLiteral(" из ") + QString::number(model.arrivalLimit));
    if (model.factorRun)
        LevelLabel->setText(QStringLiteral("Уровень %1 из %2")
                                .arg(int(model.RunLevel()) + 1)
                                .arg(int(model.GetFactor().levels)));
    TimeLabel->setText(Elapsed(clock_.elapsed()));
}

void TRunProgressForm::AbortButtonClick() {
    if (running_)
        interrupted_ = true;
}

void TRunProgressForm::reject() {
    // Esc or the window's close: the run is interrupted, the window stays until it has ended.
    AbortButtonClick();
}
