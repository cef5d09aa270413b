/*
 * Runs the model editor's main window: it builds the menus, tool bar, object tree and drawing, and
 * turns mouse, keyboard and menu input into changes of one model. Edits are made as command
 * objects handed to Perform, and the undo history's clean state tells whether the model differs
 * from its file. The window owns the model and the view, while the view keeps a plain pointer to
 * the model and marks objects by index, so ReplaceModel must reset them together. Dialogs,
 * questions and popup menus go through the prompts object. Drawing and fitting on resize wait for
 * the first show, when the visible area has its real size.
 */
#include "gui/editor/main_form.h"

#include "edit/commands.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "gui/common/pictures.h"
#include "gui/common/prompts.h"
#include "gui/editor/about_form.h"
#include "gui/editor/add_object_form.h"
#include "gui/editor/object_tree.h"
#include "gui/editor/qsview.h"
#include "gui/editor/run_watch.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRubberBand>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

const QString kBaseCaption = QStringLiteral("Имитационное моделирование СМО");
// Pairs of a label and a pattern, all divided by "|", as handed to the prompts' file dialogs. This
// is not the ";;" form that Qt's own file dialogs take.
const QString kFileFilter = QStringLiteral("Файл модели (*.qsf)|*.qsf|Все файлы (*.*)|*.*");
// NewModel uses this text twice, to name the dispose and then to find it by that name, so both
// must stay the same string.
const QString kRefusalDisposeName = QStringLiteral("Сток отказов");
const QString kWarning = QStringLiteral("Предупреждение");
const QString kMessage = QStringLiteral("Сообщение");
const QString kConfirmDelete = QStringLiteral("Подтверждение удаления");
const QString kRecentFilesKey = QStringLiteral("recentFiles");
// M6 and M7 share their text.
const QString kDisposeNotSource =
    QStringLiteral("Сток не может быть выбран в качестве источника заявок.");

// The side of an object's square in drawing pixels, before any zoom. The drag outlines, the menu
// position and the scrolling to an object all reckon with it.
constexpr int kIconSize = 48;

// Names in the model are UTF-8 in std::string, and the interface works with QString. Each name
// crosses through this pair, so a Russian name typed in a dialog is found again by its bytes.
QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}
std::string ToStd(const QString& text) {
    return text.toStdString();
}

} // namespace

// The order of the steps matters. The tool bar's watch button needs the action made by
// CreateActions, the run watch needs the scroll box made by CreateCentre, and NewModel writes to
// the drawing and the comment field. NewModel(false) leaves out the repaint and the lists, so the
// refusal list and the tree are filled here, and the first drawing waits for FirstShow.
TMainForm::TMainForm(Prompts& prompts, QWidget* parent)
    : QMainWindow(parent), prompts_(prompts), view_(std::make_unique<CQSView>()) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(kBaseCaption);
    history_ = new QUndoStack(this);
    connect(history_, &QUndoStack::cleanChanged, this, &TMainForm::UpdateCaption);
    connect(history_, &QUndoStack::indexChanged, this, &TMainForm::UpdateEditActions);
    CreateActions();
    CreateToolBar();
    CreateCentre();
    CreateRunWatch();
    NewModel(false);
    FillRefusalList();
    ObjectTree->RebuildTree(*model_);
    UpdateEditActions();
}

TMainForm::~TMainForm() = default;

// May be called after construction, because the menu commands look into windows_ only when they
// are triggered. The name check given to the dialog captures this window, so the window must still
// exist whenever the dialog runs its check.
void TMainForm::SetWindows(MainFormWindows windows) {
    windows_ = std::move(windows);
    if (windows_.addObject != nullptr) {
        // The dialog always checks against the current model, whichever model that is by then.
        windows_.addObject->SetNameInUse([this](TAddObjectForm::Mode mode, const QString& name) {
            return mode == TAddObjectForm::ObjectMode
                       ? model_->FindObject(ToStd(name)) != nullptr
                       : model_->FindRequestType(ToStd(name)) != nullptr;
        });
    }
}

// Takes over the store and reads the list from it, leaving out empty paths, repeats and whatever
// exceeds kRecentFileCount. The menu update at the end also writes the tidied list back. With a
// null store the list starts empty and is kept in memory only.
void TMainForm::KeepRecentFilesIn(std::unique_ptr<QSettings> settings) {
    recentStore_ = std::move(settings);
    recentFiles_.clear();
    if (recentStore_ != nullptr) {
        for (const QString& path : recentStore_->value(kRecentFilesKey).toStringList()) {
            if (!path.isEmpty() && !recentFiles_.contains(path) &&
                recentFiles_.size() < kRecentFileCount) {
                recentFiles_.append(path);
            }
        }
    }
    UpdateRecentFilesMenu();
}

// The experiment's copy is either owned here, and then written by SaveModel next to the model, or
// only marked as shared. This method and ShareExperimentCopy each undo the other's state, so the
// two never hold at once.
void TMainForm::SetExperimentCopy(std::unique_ptr<CQueuingSystem> copy) {
    experimentCopy_ = std::move(copy);
    experimentCopyShared_ = false;
}

// Frees the owned copy, so that SaveModel passes a null copy from now on.
void TMainForm::ShareExperimentCopy() {
    experimentCopy_.reset();
    experimentCopyShared_ = true;
}

// ---------------------------------------------------------------------------------------------
// Construction of the window

void TMainForm::CreateActions() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
    QAction* create = file->addAction(QStringLiteral("Создать"), this, &TMainForm::NewCommand);
    create->setObjectName(QStringLiteral("NewAction"));
    create->setShortcut(QKeySequence::New);
    QAction* open = file->addAction(QStringLiteral("Открыть"), this, &TMainForm::OpenModel);
    open->setObjectName(QStringLiteral("OpenAction"));
    open->setShortcut(QKeySequence::Open);
    QAction* save = file->addAction(QStringLiteral("Сохранить"), this, [this] { SaveCurrent(); });
    save->setObjectName(QStringLiteral("SaveAction"));
    save->setShortcut(QKeySequence::Save);
    QAction* saveAs =
        file->addAction(QStringLiteral("Сохранить как"), this, &TMainForm::SaveAsCommand);
    saveAs->setObjectName(QStringLiteral("SaveAsAction"));
    // The callback is looked up when the item is chosen, not when the menu is built, since
    // SetWindows runs later. Without a callback the item does nothing.
    QAction* report = file->addAction(QStringLiteral("Отчёт…"), this, [this] {
        if (windows_.report) {
            windows_.report();
        }
    });
    report->setObjectName(QStringLiteral("ReportAction"));
    file->addSeparator();
    // The recent files, shown once there are some; each tells its whole path as its tooltip.
    file->setToolTipsVisible(true);
    // The actions are made once, hidden, and later only renamed and shown by
    // UpdateRecentFilesMenu. Each one captures a position in the list, not a path, so it opens
    // whatever file stands at that position at the time. Object names count from 1: position 0 is
    // RecentFileAction1.
    for (int i = 0; i < kRecentFileCount; ++i) {
        QAction* recent = file->addAction(QString(), this, [this, i] { OpenRecentFile(i); });
        recent->setObjectName(QStringLiteral("RecentFileAction%1").arg(i + 1));
        recent->setVisible(false);
        recentActions_[std::size_t(i)] = recent;
    }
    recentSeparator_ = file->addSeparator();
    recentSeparator_->setVisible(false);
    QAction* exit = file->addAction(QStringLiteral("Выход"), this, &QWidget::close);
    exit->setObjectName(QStringLiteral("ExitAction"));

    CreateEditMenu(menuBar()->addMenu(QStringLiteral("Правка")));

    QMenu* model = menuBar()->addMenu(QStringLiteral("Модель"));
    model->addAction(QStringLiteral("Дерево объектов"), this, &TMainForm::ShowTree)
        ->setObjectName(QStringLiteral("ShowTreeAction"));
    model
        ->addAction(QStringLiteral("Управление экспериментом"), this,
                    &TMainForm::RunExperimentWindow)
        ->setObjectName(QStringLiteral("ExperimentAction"));
    // The tool bar's button shares this action, so a click in either place flips one checked
    // state, and toggled brings both to ShowRunWatch.
    watchAction_ = model->addAction(QStringLiteral("Показ прогона"));
    watchAction_->setObjectName(QStringLiteral("WatchAction"));
    watchAction_->setCheckable(true);
    connect(watchAction_, &QAction::toggled, this, &TMainForm::ShowRunWatch);
    model->addAction(QStringLiteral("Копировать схему"), this, &TMainForm::CopyScheme)
        ->setObjectName(QStringLiteral("CopySchemeAction"));
    model
        ->addAction(QStringLiteral("Сравнить с теорией…"), this,
                    [this] {
                        if (windows_.theory) {
                            windows_.theory();
                        }
                    })
        ->setObjectName(QStringLiteral("TheoryAction"));

    // The zoom and the scheme as a file, after the menus the program always had.
    QMenu* view = menuBar()->addMenu(QStringLiteral("Вид"));
    view->setObjectName(QStringLiteral("ViewMenu"));
    QAction* zoomIn = view->addAction(QStringLiteral("Крупнее"), this, &TMainForm::ZoomIn);
    zoomIn->setObjectName(QStringLiteral("ZoomInAction"));
    // Ctrl+= is where Ctrl++ lies without Shift on most keyboards.
    zoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    QAction* zoomOut = view->addAction(QStringLiteral("Мельче"), this, &TMainForm::ZoomOut);
    zoomOut->setObjectName(QStringLiteral("ZoomOutAction"));
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    view->addAction(QStringLiteral("По размеру окна"), this, &TMainForm::ZoomToFit)
        ->setObjectName(QStringLiteral("ZoomToFitAction"));
    QAction* actual = view->addAction(QStringLiteral("100%"), this, &TMainForm::ZoomToActualSize);
    actual->setObjectName(QStringLiteral("ZoomActualAction"));
    actual->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    view->addSeparator();
    view->addAction(QStringLiteral("Сохранить схему…"), this, &TMainForm::SaveSchemeCommand)
        ->setObjectName(QStringLiteral("SaveSchemeAction"));

    QMenu* about = menuBar()->addMenu(QStringLiteral("О программе"));
    about
        ->addAction(QStringLiteral("О программе"), this,
                    [this] {
                        if (windows_.about != nullptr) {
                            prompts_.ExecDialog(windows_.about);
                        }
                    })
        ->setObjectName(QStringLiteral("AboutAction"));
    // The chain above ends in setObjectName, which returns nothing, so the action just added is
    // fetched back as the menu's last one.
    about->actions().constLast()->setShortcut(QKeySequence::HelpContents);

    // The context menus are shown through the prompts, which return the chosen action; their
    // commands are dispatched on that, so nothing is connected to the actions themselves.
    ObjectPopupMenu = new QMenu(this);
    ObjectPopupMenu->setObjectName(QStringLiteral("ObjectPopupMenu"));
    addObjectAction_ = ObjectPopupMenu->addAction(QStringLiteral("Добавить объект"));
    deleteObjectAction_ = ObjectPopupMenu->addAction(QStringLiteral("Удалить объект"));
    objectPropertiesAction_ = ObjectPopupMenu->addAction(QStringLiteral("Свойства объекта"));

    LinkPopupMenu = new QMenu(this);
    LinkPopupMenu->setObjectName(QStringLiteral("LinkPopupMenu"));
    deleteLinkAction_ = LinkPopupMenu->addAction(QStringLiteral("Удалить связь"));
    sourcePropertiesAction_ = LinkPopupMenu->addAction(QStringLiteral("Свойства источника заявок"));
    receiverPropertiesAction_ =
        LinkPopupMenu->addAction(QStringLiteral("Свойства приемника заявок"));
}

void TMainForm::CreateToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("Панель инструментов"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setIconSize(QSize(16, 16));

    // The hints are Cyrillic literals and must be read as UTF-8, while the object names are plain
    // ASCII. The picture is a number for SmallIcon.
    auto button = [this, bar](const char* name, const char* hint, int picture, bool check) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromUtf8(hint));
        // A button with only a picture is known by its hint.
        b->setAccessibleName(QString::fromUtf8(hint));
        b->setIcon(SmallIcon(picture));
        b->setCheckable(check);
        b->setAutoRaise(true);
        // Tab reaches the buttons, and Space presses them; a click leaves the focus where it is.
        b->setFocusPolicy(Qt::TabFocus);
        bar->addWidget(b);
        return b;
    };
    QToolButton* newButton = button("ToolButton1", "Новый проект", 0, false);
    connect(newButton, &QToolButton::clicked, this, &TMainForm::NewCommand);
    QToolButton* openButton = button("ToolButton2", "Открыть проект", 1, false);
    connect(openButton, &QToolButton::clicked, this, &TMainForm::OpenModel);
    QToolButton* saveButton = button("ToolButton3", "Сохранить проект", 2, false);
    connect(saveButton, &QToolButton::clicked, this, [this] { SaveCurrent(); });
    bar->addSeparator();

    static const char* const names[] = {"CursorToolButton", "LinkToolButton", "GenToolButton",
                                        "QueToolButton",    "ChanToolButton", "DispToolButton"};
    static const char* const hints[] = {"Указатель",  "Установка связи", "Генератор",
                                        "Накопитель", "Канал",           "Сток"};
    // One number serves as place in both tables, as ToolMode and, plus 3, as picture: m = 2 is the
    // generator tool with picture 5. The tables must therefore keep the order of ToolMode. A click
    // flips a checkable button by itself, but ChooseTool releases all six and presses the chosen
    // one, so clicking the active tool leaves it pressed.
    for (int m = 0; m < 6; ++m) {
        modeButtons_[m] = button(names[m], hints[m], 3 + m, true);
        connect(modeButtons_[m], &QToolButton::clicked, this,
                [this, m] { ChooseTool(ToolMode(m)); });
    }
    QToolButton* reqButton = button("ReqToolButton", "Тип заявки", 9, false);
    // Adding goes by the tree's selection, so the request type group is selected first. The
    // selection stays there afterwards, even when the dialog is cancelled.
    connect(reqButton, &QToolButton::clicked, this, [this] {
        ObjectTree->setCurrentItem(ObjectTree->Group(tgRequestTypes));
        AddByTreeSelection();
    });

    auto* refusalLabel = new QLabel(QStringLiteral("  Сток отказов: "), bar);
    bar->addWidget(refusalLabel);
    RefDisComboBox = new QComboBox(bar);
    RefDisComboBox->setObjectName(QStringLiteral("RefDisComboBox"));
    RefDisComboBox->setAccessibleName(QStringLiteral("Сток отказов"));
    refusalLabel->setBuddy(RefDisComboBox);
    RefDisComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    RefDisComboBox->setMinimumContentsLength(16);
    // The activated signal comes only from the user's choice, not from code. FillRefusalList can
    // therefore clear and refill the list without starting a command.
    connect(RefDisComboBox, &QComboBox::activated, this, &TMainForm::RefDisComboBoxSelect);
    bar->addWidget(RefDisComboBox);
    bar->addSeparator();
    QToolButton* experiment = button("ToolButton5", "Управление экспериментом", 12, false);
    connect(experiment, &QToolButton::clicked, this, &TMainForm::RunExperimentWindow);
    // The same toggle as the menu's item.
    QToolButton* watch = button("ToolButton6", "Показ прогона", spWatch, true);
    // From here the button copies its text, hint and checked state from the action. It copies the
    // icon too, and the action has none yet, which is why the icon is set again below, on both.
    watch->setDefaultAction(watchAction_);
    watch->setIcon(SmallIcon(spWatch));
    watchAction_->setIcon(SmallIcon(spWatch));
    watchAction_->setToolTip(QStringLiteral("Показ прогона на схеме"));
}

void TMainForm::CreateCentre() {
    mainSplitter_ = new QSplitter(Qt::Horizontal, this);
    mainSplitter_->setObjectName(QStringLiteral("MainSplitter"));
    // Neither pane can be dragged down to nothing, so the tree goes away only through its close
    // button and comes back through ShowTree.
    mainSplitter_->setChildrenCollapsible(false);

    TreePanel = new QWidget(mainSplitter_);
    TreePanel->setObjectName(QStringLiteral("TreePanel"));
    auto* panelLayout = new QVBoxLayout(TreePanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(2, 1, 2, 1);
    strip->addStretch();
    auto* closeTree = new QToolButton(TreePanel);
    closeTree->setObjectName(QStringLiteral("CloseTreeButton"));
    closeTree->setText(QStringLiteral("×"));
    QFont bold = closeTree->font();
    bold.setBold(true);
    closeTree->setFont(bold);
    closeTree->setAccessibleName(QStringLiteral("Закрыть дерево объектов"));
    closeTree->setAutoRaise(true);
    closeTree->setFocusPolicy(Qt::NoFocus);
    connect(closeTree, &QToolButton::clicked, TreePanel, &QWidget::hide);
    strip->addWidget(closeTree);
    panelLayout->addLayout(strip);

    auto* treeSplitter = new QSplitter(Qt::Vertical, TreePanel);
    ObjectTree = new ObjectTreeWidget(treeSplitter);
    std::array<QIcon, 5> groupIcons;
    // Pictures 5 to 9 are those the tool bar shows for generator, queue, channel, dispose and
    // request type, so the groups must keep that order.
    for (int g = 0; g < 5; ++g) {
        groupIcons[g] = SmallIcon(5 + g);
    }
    ObjectTree->SetPictures(SmallIcon(10), groupIcons);
    CommentMemo = new QPlainTextEdit(treeSplitter);
    CommentMemo->setObjectName(QStringLiteral("CommentMemo"));
    CommentMemo->setAccessibleName(QStringLiteral("Комментарий к модели"));
    CommentMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    treeSplitter->setStretchFactor(0, 3);
    treeSplitter->setStretchFactor(1, 1);
    panelLayout->addWidget(treeSplitter);

    MainScrollBox = new QScrollArea(mainSplitter_);
    MainScrollBox->setObjectName(QStringLiteral("MainScrollBox"));
    MainScrollBox->setWidgetResizable(false);
    MainScrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    MainScrollBox->setBackgroundRole(QPalette::Base);
    QPalette white = MainScrollBox->viewport()->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    MainScrollBox->viewport()->setPalette(white);
    MainScrollBox->viewport()->setAutoFillBackground(true);

    Image1 = new SchemeImage(MainScrollBox);
    // The drawing borrows the view, and the window keeps owning it.
    Image1->SetView(view_.get());
    band_ = new QRubberBand(QRubberBand::Rectangle, Image1);
    // The filter on the drawing catches keys and the wheel. The one set on the viewport below
    // catches its resizing, and the wheel where the drawing does not cover it.
    Image1->installEventFilter(this);
    ResizeDrawing(600, 400);
    MainScrollBox->setWidget(Image1);
    connect(Image1, &SchemeImage::MouseDown, this, &TMainForm::Image1MouseDown);
    connect(Image1, &SchemeImage::MouseMove, this, &TMainForm::Image1MouseMove);
    connect(Image1, &SchemeImage::MouseUp, this, &TMainForm::Image1MouseUp);
    connect(Image1, &SchemeImage::DoubleClick, this, &TMainForm::Image1DblClick);
    connect(Image1, &SchemeImage::KeyDown, this, &TMainForm::Image1KeyDown);
    MainScrollBox->viewport()->installEventFilter(this);
    // The ghost lives in the visible area, above the drawing, so it never scrolls away.
    DragImage = new DragGhost(MainScrollBox->viewport());

    mainSplitter_->addWidget(TreePanel);
    mainSplitter_->addWidget(MainScrollBox);
    mainSplitter_->setStretchFactor(0, 0);
    mainSplitter_->setStretchFactor(1, 1);
    TreePanel->resize(250, TreePanel->height());
    // The stretch factors above give all further width to the drawing, so the tree keeps about 250
    // pixels when the window grows.
    mainSplitter_->setSizes({250, 1000});
    setCentralWidget(mainSplitter_);

    connect(ObjectTree, &ObjectTreeWidget::AddRequested, this, &TMainForm::AddByTreeSelection);
    connect(ObjectTree, &ObjectTreeWidget::DeleteRequested, this, &TMainForm::TreeDelete);
    connect(ObjectTree, &ObjectTreeWidget::EditRequested, this, &TMainForm::TreeEdit);
    // A request from the tree clears MenuObject first. Otherwise ObjectMenu would act on the
    // object last clicked in the drawing instead of the tree's selected item.
    connect(ObjectTree, &ObjectTreeWidget::MenuRequested, this, [this](const QPoint& at) {
        view_->MenuObject = kNone;
        ObjectMenu(at, true);
    });
}

void TMainForm::CreateRunWatch() {
    // The bar starts hidden, and its status text sits in the window's status bar, which is shown
    // only from the start of a run until EndRunView.
    WatchBar = new TRunWatchBar(prompts_, *this, this);
    addToolBar(Qt::BottomToolBarArea, WatchBar);
    WatchBar->hide();
    statusBar()->addWidget(WatchBar->StatusLabel, 1);
    statusBar()->setSizeGripEnabled(false);
    statusBar()->hide();
    // The scheme may be scrolled to follow a run.
    WatchBar->AllowDuringRun(MainScrollBox->horizontalScrollBar());
    WatchBar->AllowDuringRun(MainScrollBox->verticalScrollBar());
    // A run starts in the pointer mode. A link with only its source picked is given up, and no
    // object stays grabbed.
    connect(WatchBar, &TRunWatchBar::RunStarted, this, [this] {
        ReleaseToolButtons();
        ChooseTool(tmPointer);
        view_->Selected = kNone;
        statusBar()->show();
    });
    // The view gets the address of the bar's own snapshot, not a copy. EndRunView must set it back
    // to null before the scheme is drawn as a plain model again.
    connect(WatchBar, &TRunWatchBar::SnapshotShown, this, [this] {
        view_->RunState = &WatchBar->Shown();
        view_->RunActed = WatchBar->Acted();
        DrawScheme();
    });
}

void TMainForm::ShowRunWatch(bool shown) {
    // While a run is going the toggle changes nothing here, and the bar stays as it is.
    if (WatchBar->Running()) {
        return;
    }
    WatchBar->setVisible(shown);
    if (!shown) {
        DropRunView();
    }
}

// Takes the run's figures off the view but does not draw. It returns true only when there was
// something to take off, so DropRunView repaints just then, while callers such as LinkClick and
// ReplaceModel leave the drawing to a later step. The queues are refilled even when no snapshot is
// shown, though not during a run.
bool TMainForm::EndRunView() {
    if (WatchBar != nullptr && !WatchBar->Running()) {
        WatchBar->RefillQueues();
    }
    if (view_->RunState == nullptr) {
        return false;
    }
    view_->RunState = nullptr;
    view_->RunActed = kNone;
    statusBar()->hide();
    return true;
}

void TMainForm::DropRunView() {
    if (EndRunView()) {
        DrawScheme();
    }
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) {
        return;
    }
    // Set before FirstShow, since ChooseTool draws and the event filter fits the drawing only once
    // this is true. Later shows, for example after minimising, skip the setup.
    shown_ = true;
    FirstShow();
}

void TMainForm::FirstShow() {
    view_->Selected = kNone;
    DrawScheme();
    ChooseTool(tmPointer);
    // Fitted only now, because before the first show the viewport does not yet have its size from
    // the layout.
    FitDrawing();
}

// ---------------------------------------------------------------------------------------------
// Tool modes and the mouse on the drawing

void TMainForm::ReleaseToolButtons() {
    for (QToolButton* b : modeButtons_) {
        b->setChecked(false);
    }
    // The source picked for a link belongs to the link tool, so releasing the tools gives it up
    // too.
    view_->LinkSource = kNone;
}

void TMainForm::ChooseTool(ToolMode mode) {
    // The marks belong to the mode they were made in.
    const bool marked = view_->Current != kNone || view_->LinkSource != kNone;
    // Whether anything was marked had to be read before this line and the next clear both marks.
    // Read later, it would always be false and the old frame would stay on the drawing.
    view_->Current = kNone;
    ReleaseToolButtons();
    if (marked && shown_) {
        DrawScheme();
    }
    // The mode is also the index of its button, as set up in CreateToolBar.
    modeButtons_[mode]->setChecked(true);
    mode_ = mode;
    switch (mode) {
    case tmPointer:
        Image1->setCursor(Qt::ArrowCursor);
        break;
    case tmLink:
        Image1->setCursor(Qt::UpArrowCursor);
        break;
    default:
        Image1->setCursor(Qt::CrossCursor);
        break;
    }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // Resizing before the first show is passed over, since FirstShow does the fitting itself.
    if (watched == MainScrollBox->viewport() && event->type() == QEvent::Resize && shown_) {
        FitDrawing();
    }
    if ((watched == Image1 || watched == MainScrollBox->viewport()) &&
        event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Ctrl with the wheel zooms about the mouse; the wheel alone scrolls.
        if ((wheel->modifiers() & Qt::ControlModifier) && wheel->angleDelta().y() != 0) {
            // The event may come from the drawing or from the viewport, so the mouse position is
            // taken from the screen and turned into viewport coordinates, which fit both.
            // Returning true keeps the scroll area from scrolling on the same turn of the wheel.
            ZoomWheel(wheel->angleDelta().y() > 0,
                      MainScrollBox->viewport()->mapFromGlobal(wheel->globalPosition().toPoint()));
            return true;
        }
    }
    if (watched == Image1 && event->type() == QEvent::KeyPress &&
        Image1Key(static_cast<QKeyEvent*>(event))) {
        return true;
    }
    // The filter sees the shortcut before the action is triggered, so the flag is already set when
    // the paste runs. The event is still passed on below, or the paste would not happen at all.
    if (watched == pasteAction_ && event->type() == QEvent::Shortcut) {
        pasteByKeys_ = true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::Image1Key(QKeyEvent* event) {
    const uint8_t count = model_->ObjectCount();
    // The drawing may remember an index from before objects were deleted. One that is past the end
    // counts as no current object.
    const uint8_t current = Image1->Current() < count ? Image1->Current() : kNone;
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier));
    // Shift+F10 is turned into the menu key, so both reach the same case.
    switch (menuKey ? int(Qt::Key_Menu) : event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Up: {
        // The arrows go through the objects in their order, round at the ends.
        if (count == 0) {
            return true;
        }
        const bool forward = event->key() == Qt::Key_Right || event->key() == Qt::Key_Down;
        // Going back adds count - 1 instead of subtracting 1, so the remainder never sees a
        // negative number. With 5 objects, Left from 0 gives (0 + 4) % 5 = 4 and Right from 4
        // gives 5 % 5 = 0. With no current object the forward keys start at the first and the
        // others at the last.
        const int next = current == kNone ? (forward ? 0 : count - 1)
                                          : (current + (forward ? 1 : count - 1)) % count;
        // In the pointer mode the current object is framed, as after a click.
        if (mode_ == tmPointer) {
            SetCurrent(uint8_t(next));
        } else {
            // The other tools have no frame, so only the drawing's own current object moves, and
            // the view's marks stay untouched.
            Image1->SetCurrent(uint8_t(next));
        }
        const CQSObject* shown = model_->Object(uint8_t(next));
        const QPoint centre =
            Image1->ToWidget(QPoint(shown->x + kIconSize / 2, shown->y + kIconSize / 2));
        // The margins of 48 pixels around the centre bring the object's neighbourhood into view,
        // not just its middle point.
        MainScrollBox->ensureVisible(centre.x(), centre.y(), kIconSize, kIconSize);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // As a click on the object: its properties in pointer mode, a link end in link mode.
        if (current != kNone && mode_ == tmPointer) {
            EditObject(current);
        } else if (current != kNone && mode_ == tmLink) {
            LinkClick(current);
        }
        // The key is used up even when there is no current object or when a placing tool is
        // active.
        return true;
    case Qt::Key_Menu:
        if (current != kNone) {
            // ObjectMenu reads its object from MenuObject, so that is set first. The menu opens at
            // the middle of the object, 24 drawing pixels in from its corner, as there is no mouse
            // position to go by.
            view_->MenuObject = current;
            const CQSObject* object = model_->Object(current);
            ObjectMenu(Image1->mapToGlobal(Image1->ToWidget(
                           QPoint(object->x + kIconSize / 2, object->y + kIconSize / 2))),
                       false);
        }
        return true;
    default:
        return false;
    }
}

void TMainForm::Image1MouseDown(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        switch (mode_) {
        case tmPointer: {
            const uint8_t hit = view_->ObjectAt(at.x(), at.y());
            const bool shift = event->modifiers() & Qt::ShiftModifier;
            // Cleared at every left press in the pointer mode, so that an earlier click cannot
            // change the choice on this release.
            chooseOnRelease_ = false;
            // A press on empty room drops the frame and starts the rubber band, which is told
            // whether Shift was held.
            if (hit == kNone) {
                SetCurrent(kNone);
                view_->Selected = kNone;
                StartBand(at, shift);
                break;
            }
            if (shift) {
                // Shift with a click adds the object to the chosen ones, or takes it out.
                std::vector<uint8_t> chosen = view_->Chosen;
                const auto it = std::find(chosen.begin(), chosen.end(), hit);
                if (it == chosen.end()) {
                    chosen.push_back(hit);
                } else {
                    chosen.erase(it);
                }
                Choose(std::move(chosen));
                SetCurrent(hit);
                view_->Selected = kNone;
                break;
            }
            // Pressing an object outside the choice chooses it alone. Pressing one of several
            // chosen objects keeps them all, so that a drag can move the group. If no drag
            // follows, Image1MouseUp narrows the choice to the pressed object.
            if (!view_->IsChosen(hit)) {
                Choose({hit});
            } else {
                chooseOnRelease_ = view_->Chosen.size() > 1;
            }
            SetCurrent(hit);
            // Must come after SetCurrent, which clears Selected whenever the current object
            // changes. The other way round, a newly clicked object could not be dragged.
            view_->Selected = hit;
            break;
        }
        case tmLink: {
            const uint8_t a = view_->ObjectAt(at.x(), at.y());
            if (a != kNone) {
                Image1->SetCurrent(a);
            }
            LinkClick(a);
            break;
        }
        default:
            PlaceObject(at.x(), at.y());
            break;
        }
        return;
    }
    // A right press while the left button is down opens no menu, so it cannot break into a drag.
    // Image1MouseUp takes a held right button as giving the drag up.
    if (event->button() == Qt::RightButton && !(event->buttons() & Qt::LeftButton)) {
        const uint8_t o = view_->ObjectAt(at.x(), at.y());
        if (o != kNone) {
            view_->MenuObject = o;
            // The menu's object is marked as a click would mark it, in the pointer mode.
            if (mode_ == tmPointer) {
                SetCurrent(o);
            }
            ObjectMenu(event->globalPosition().toPoint(), false);
        } else if (view_->LinkAt(at.x(), at.y())) {
            // LinkMenu gets only the position. It takes the two ends of the link from the view's
            // HitLinkSource and HitLinkReceiver, so it belongs directly after this test.
            LinkMenu(event->globalPosition().toPoint());
        }
    }
}

void TMainForm::SetCurrent(uint8_t i) {
    // A screen reader keeps the object last told until another one is chosen; the frame, and
    // with it Delete, goes with a click on empty room.
    if (i != kNone) {
        Image1->SetCurrent(i);
    }
    // An unchanged current object returns here without a repaint, and Selected keeps its value.
    if (i == view_->Current) {
        return;
    }
    view_->Current = i;
    // A drag's focus rectangle is drawn only once the drag moves.
    view_->Selected = kNone;
    DrawScheme();
}

// Only a bare Delete in the pointer mode counts. Chosen objects go before the current one, which
// matters when Shift has just taken the current object out of the choice.
void TMainForm::Image1KeyDown(QKeyEvent* event) {
    if (event->key() != Qt::Key_Delete || event->modifiers() != Qt::NoModifier ||
        mode_ != tmPointer) {
        return;
    }
    // The chosen objects, or the object clicked last.
    if (!view_->Chosen.empty()) {
        event->accept();
        DeleteChosen();
    } else if (view_->Current < model_->ObjectCount()) {
        event->accept();
        ConfirmDeleteObject(view_->Current);
    }
}

// Sets a link in two clicks: the first picks the source, the second the receiver. The picked
// source waits in the view's LinkSource between them. Clicks on empty room, or on the source
// again, change nothing and keep it waiting.
void TMainForm::LinkClick(uint8_t a) {
    if (a == kNone) {
        return;
    }
    CQSView& view = *view_;
    if (view.LinkSource == kNone) {
        if (model_->Object(a)->kind == okDispose) {
            prompts_.Message(this, MessageIcon::Information, kMessage, kDisposeNotSource, mbOk);
        } else {
            // The picked source is framed until the link is set or given up.
            view.LinkSource = a;
            DrawScheme();
        }
        return;
    }
    if (a == view.LinkSource) {
        return;
    }
    const uint8_t source = view.LinkSource;
    // Held as the base type and passed without a move, because a refused command is read again
    // below for its result code. After a success the command is not touched, and 0 is used in its
    // place.
    std::unique_ptr<ModelCommand> link = std::make_unique<AddLinkCommand>(source, a);
    const bool added = Perform(link);
    switch (added ? uint8_t(0) : static_cast<const AddLinkCommand&>(*link).Result()) {
    case 0:
        // The repaint below draws the new arrow and drops the source's frame.
        view.LinkSource = kNone;
        EndRunView();
        break;
    case 14:
        prompts_.Message(this, MessageIcon::Warning, kMessage, kDisposeNotSource, mbOk);
        view.LinkSource = kNone;
        break;
    case 15:
        prompts_.Message(
            this, MessageIcon::Information, kMessage,
            QStringLiteral("Генератор не может быть выбран в качестве приемника заявок."), mbOk);
        view.LinkSource = kNone;
        break;
    // This refusal shows no message and keeps the source, so the user can go straight on to
    // another receiver. Codes 14, 15 and 19 explain themselves and drop the source, while other
    // codes show a message and keep it.
    case 16:
        break;
    case 19:
        prompts_.Message(this, MessageIcon::Information, kMessage,
                         QStringLiteral("Накопитель не может быть выбран \nв качестве источника "
                                        "заявок для другого накопителя \n(между двумя "
                                        "накопителями нельзя установить связь)."),
                         mbOk);
        view.LinkSource = kNone;
        break;
    default:
        prompts_.Message(this, MessageIcon::Warning, kMessage, QStringLiteral("Объект не найден."),
                         mbOk);
        break;
    }
    // An empty LinkSource here means the link was set or given up, so the source's frame has to
    // go. If the source is kept, the drawing is still right.
    if (view.LinkSource == kNone) {
        DrawScheme();
    }
}

void TMainForm::PlaceObject(int x, int y) {
    // The limit is checked before a name is made up, and the placing tool stays active after the
    // message.
    if (model_->ObjectCount() >= kMaxObjects) {
        ShowObjectLimit();
        return;
    }
    static constexpr uint8_t kinds[] = {okGenerator, okQueue, okChannel, okDispose};
    // The kinds stand in the order of the placing tools, so the distance from tmGenerator is the
    // index. Only modes from tmGenerator on may come here, which the switch in Image1MouseDown
    // sees to.
    const uint8_t kind = kinds[mode_ - tmGenerator];
    // The object is centred on the click, and near the top or left edge it is held at 1. A click
    // at (100, 10) gives x = 100 - 24 = 76 and y = 1.
    auto add = std::make_unique<AddObjectCommand>(kind, model_->DefaultObjectName(kind),
                                                  x < 25 ? 1 : x - 24, y < 25 ? 1 : y - 24);
    // Perform takes the pointer away, so a reference is kept to ask for the new object's index. It
    // is read only after a success, as a refused command may be gone by then.
    const AddObjectCommand& added = *add;
    if (!Perform(std::move(add))) {
        return;
    }
    // One click places one object, and then the pointer comes back. The new object becomes the
    // drawing's current one, so the keys go on from it.
    ChooseTool(tmPointer);
    Image1->SetCurrent(added.Added());
}

void TMainForm::Image1MouseMove(QMouseEvent* event) {
    CQSView& view = *view_;
    if (mode_ != tmPointer || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    const QPoint at = event->position().toPoint();
    // A visible band means the press was on empty room, so the move stretches the band and drags
    // nothing.
    if (band_->isVisible()) {
        MoveBand(at);
        return;
    }
    // Selected is checked against the present count and the choice, so a mark that no longer fits
    // the model starts no drag.
    if (view.Selected == kNone || view.Selected >= model_->ObjectCount() ||
        !view.IsChosen(view.Selected)) {
        return;
    }
    const qreal zoom = Image1->Zoom();
    const CQSObject* grabbed = model_->Object(view.Selected);
    if (DragImage->isHidden()) {
        // The ghost outlines every chosen object and starts where they stand, so a move the
        // rules below refuse leaves it there.
        dragFrom_ = QRect();
        // Joins the squares of all chosen objects into one rectangle. The empty rectangle it
        // starts from adds nothing to the union, so the top left corner is that of the objects
        // alone.
        for (uint8_t i : view.Chosen) {
            dragFrom_ |= QRect(model_->Object(i)->x, model_->Object(i)->y, kIconSize, kIconSize);
        }
        // The outlines are measured from that common corner, because the ghost is one widget moved
        // as a whole, and are turned into widget pixels at the present zoom.
        std::vector<QRect> squares;
        for (uint8_t i : view.Chosen) {
            const CQSObject* object = model_->Object(i);
            squares.push_back(Image1->ToWidget(QRect(
                object->x - dragFrom_.left(), object->y - dragFrom_.top(), kIconSize, kIconSize)));
        }
        DragImage->SetOutlines(squares);
        DragImage->move(Image1->pos() + Image1->ToWidget(dragFrom_.topLeft()));
    }
    // Where the chosen objects' common corner goes as the grabbed object follows the mouse.
    const QPoint corner(at.x() - view.GrabX - (grabbed->x - dragFrom_.left()),
                        at.y() - view.GrabY - (grabbed->y - dragFrom_.top()));
    // With GrabX = 10, the mouse at x = 210 and the grabbed object 60 to the right of the common
    // corner, the corner goes to 210 - 10 - 60 = 140. At zoom 2, with the drawing scrolled to x =
    // -30, that is 280 - 30 = 250 in the viewport.
    const int left = Image1->x() + qRound(corner.x() * zoom);
    const int top = Image1->y() + qRound(corner.y() * zoom);
    const QWidget* area = MainScrollBox->viewport();
    // Each direction is judged alone. When the mouse leaves through the right edge, the ghost
    // stops moving sideways but still follows up and down, so it stays wholly inside the visible
    // area.
    if (left > 0 && left + DragImage->width() < area->width()) {
        DragImage->move(left, DragImage->y());
    }
    if (top > 0 && top + DragImage->height() < area->height()) {
        DragImage->move(DragImage->x(), top);
    }
    // Still true on the first move of a drag, because the ghost is shown only after it has been
    // given its place. The block therefore runs once per drag.
    if (DragImage->isHidden()) {
        view.DrawObject(view.Selected, *Image1);
        DragImage->show();
        DragImage->raise();
    }
}

void TMainForm::Image1MouseUp(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || mode_ != tmPointer) {
        return;
    }
    CQSView& view = *view_;
    if (band_->isVisible()) {
        // The band takes in the release point before it is hidden, since the last move event may
        // have come from elsewhere.
        MoveBand(event->position().toPoint());
        band_->hide();
        return;
    }
    // The ghost is visible only after a real move, which tells a drag from a click.
    if (view.Selected != kNone && view.Selected < model_->ObjectCount() && DragImage->isVisible()) {
        DragImage->hide();
        view.Selected = kNone;
        // Releasing the left button while the right one is held gives the drag up: the objects
        // stay, and the repaint below removes the traces.
        if (!(event->buttons() & Qt::RightButton)) {
            DropChosen();
        }
        DrawScheme();
    } else if (chooseOnRelease_ && view.Selected != kNone) {
        // A click without a drag on one of several chosen objects chooses it alone.
        Choose({view.Selected});
    }
    chooseOnRelease_ = false;
    view.Selected = kNone;
}

void TMainForm::Image1DblClick(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || mode_ != tmPointer) {
        return;
    }
    const QPoint at = event->position().toPoint();
    const uint8_t o = view_->ObjectAt(at.x(), at.y());
    if (o != kNone) {
        EditObject(o);
    }
}

// ---------------------------------------------------------------------------------------------
// Context menus

void TMainForm::ObjectMenu(const QPoint& globalPos, bool fromTree) {
    // From the drawing there is always an object under the menu. From the tree a group heading may
    // be selected, and then only adding makes sense, so the other two items are greyed.
    const bool onItem = !fromTree || ObjectTree->ChildSelected();
    addObjectAction_->setVisible(fromTree);
    deleteObjectAction_->setEnabled(onItem);
    objectPropertiesAction_->setEnabled(onItem);
    QAction* chosen = prompts_.PopupMenu(ObjectPopupMenu, globalPos);
    if (chosen == addObjectAction_) {
        AddByTreeSelection();
        return;
    }
    // Closing the menu without a choice ends here as well.
    if (chosen != deleteObjectAction_ && chosen != objectPropertiesAction_) {
        return;
    }
    uint8_t object = view_->MenuObject;
    // No object from the drawing means the menu came from the tree. Request types are not objects
    // and have their own commands, while any other item is looked up by its name.
    if (object == kNone) {
        if (ObjectTree->SelectedGroup() == tgRequestTypes) {
            if (chosen == deleteObjectAction_) {
                ConfirmDeleteRequestType();
            } else {
                EditRequestType();
            }
            return;
        }
        object = SelectedTreeObject();
    }
    if (chosen == deleteObjectAction_) {
        ConfirmDeleteObject(object);
    } else {
        EditObject(object);
    }
}

void TMainForm::LinkMenu(const QPoint& globalPos) {
    CQSView& view = *view_;
    // Both ends are copied before the menu opens, so the command concerns the link that was
    // clicked even if the view's marks change meanwhile. They are checked against the object count
    // after the menu closes.
    const uint8_t source = view.HitLinkSource;
    const uint8_t receiver = view.HitLinkReceiver;
    QAction* chosen = prompts_.PopupMenu(LinkPopupMenu, globalPos);
    if (source >= model_->ObjectCount() || receiver >= model_->ObjectCount()) {
        return;
    }
    if (chosen == deleteLinkAction_) {
        Perform(std::make_unique<RemoveLinkCommand>(source, receiver));
    } else if (chosen == sourcePropertiesAction_) {
        EditObject(source);
    } else if (chosen == receiverPropertiesAction_) {
        EditObject(receiver);
    }
}

// ---------------------------------------------------------------------------------------------
// Object commands

void TMainForm::ShowObjectLimit() {
    prompts_.Message(this, MessageIcon::Warning, kWarning,
                     QStringLiteral("Невозможно добавить новый объект.\nМодель содержит "
                                    "максимально возможное количество объектов (%1).")
                         .arg(int(kMaxObjects)),
                     mbOk);
}

void TMainForm::ShowRequestTypeLimit() {
    prompts_.Message(this, MessageIcon::Warning, kWarning,
                     QStringLiteral("Невозможно добавить новый тип заявки.\nМодель содержит "
                                    "максимально возможное количество типов заявок (%1).")
                         .arg(int(kMaxRequestTypes)),
                     mbOk);
}

void TMainForm::ConfirmDeleteObject(uint8_t i) {
    // The test also turns away kNone, which SelectedTreeObject returns when no object is selected.
    if (i < model_->ObjectCount()) {
        DeleteObjects({i}, false);
    }
}

void TMainForm::EditObject(uint8_t i) {
    if (i >= model_->ObjectCount()) {
        return;
    }
    // The settings come back as a record, and the model changes only through the command built
    // from it. An empty result leaves the model and the history alone.
    const std::optional<RecordBytes> record = ObjectSettings(i);
    if (record) {
        Perform(ObjectEdit(*model_, i, *record));
    }
}

// ---------------------------------------------------------------------------------------------
// Tree commands

uint8_t TMainForm::SelectedTreeObject() const {
    // The tree is asked only for a name, so this relies on names being unique among the objects.
    // Request types are ruled out first, because a type may bear the same name as an object and
    // would then lead to the wrong one.
    if (!ObjectTree->ChildSelected() || ObjectTree->SelectedGroup() == tgRequestTypes) {
        return kNone;
    }
    return model_->ObjectIndex(ToStd(ObjectTree->SelectedText()));
}

void TMainForm::TreeDelete() {
    // With a group heading selected there is nothing to delete.
    if (!ObjectTree->ChildSelected()) {
        return;
    }
    if (ObjectTree->SelectedGroup() == tgRequestTypes) {
        ConfirmDeleteRequestType();
    } else {
        ConfirmDeleteObject(SelectedTreeObject());
    }
}

void TMainForm::TreeEdit() {
    if (!ObjectTree->ChildSelected()) {
        return;
    }
    if (ObjectTree->SelectedGroup() == tgRequestTypes) {
        EditRequestType();
    } else {
        EditObject(SelectedTreeObject());
    }
}

void TMainForm::AddByTreeSelection() {
    const TreeGroup group = ObjectTree->SelectedGroup();
    // With no group selected, or before SetWindows has supplied the dialog, nothing can be added.
    if (group == tgNone || windows_.addObject == nullptr) {
        return;
    }
    TAddObjectForm& dialog = *windows_.addObject;
    if (group == tgRequestTypes) {
        // The limit is checked before the dialog, so the user is not asked for a name that cannot
        // be used.
        if (model_->RequestTypeCount() >= kMaxRequestTypes) {
            ShowRequestTypeLimit();
            return;
        }
        dialog.Prepare(QStringLiteral("Добавить тип заявки"),
                       QStringLiteral("Название типа заявки"),
                       FromStd(model_->DefaultRequestTypeName()), TAddObjectForm::RequestTypeMode);
        if (prompts_.ExecDialog(&dialog) != QDialog::Accepted) {
            return;
        }
        Perform(std::make_unique<AddRequestTypeCommand>(ToStd(dialog.Name())));
        return;
    }
    if (model_->ObjectCount() >= kMaxObjects) {
        ShowObjectLimit();
        return;
    }
    struct KindText {
        uint8_t kind;
        const char* caption;
        const char* label;
    };
    static const KindText texts[] = {
        {okGenerator, "Добавить генератор", "Название генератора"},
        {okQueue, "Добавить накопитель", "Название накопителя"},
        {okChannel, "Добавить канал", "Название канала"},
        {okDispose, "Добавить сток", "Название стока"},
    };
    // The table is indexed by the tree group, so its rows must keep the order generators, queues,
    // channels, disposes. Request types have returned above and have no row.
    const KindText& text = texts[group];
    dialog.Prepare(QString::fromUtf8(text.caption), QString::fromUtf8(text.label),
                   FromStd(model_->DefaultObjectName(text.kind)), TAddObjectForm::ObjectMode);
    if (prompts_.ExecDialog(&dialog) != QDialog::Accepted) {
        return;
    }
    // The tree gives no position, so each object added this way starts at (15, 15), even when
    // another one already stands there.
    Perform(std::make_unique<AddObjectCommand>(text.kind, ToStd(dialog.Name()), 15, 15));
}

void TMainForm::ConfirmDeleteRequestType() {
    if (!ObjectTree->ChildSelected() || ObjectTree->SelectedGroup() != tgRequestTypes) {
        return;
    }
    const QString name = ObjectTree->SelectedText();
    // A model must keep at least one request type, so the last one is refused before any question
    // is asked.
    if (model_->RequestTypeCount() <= 1) {
        prompts_.Message(this, MessageIcon::Warning, kWarning,
                         QStringLiteral("Тип заявок \"%1\" является единственным,\nпоэтому не "
                                        "может быть удален.")
                             .arg(name),
                         mbOk);
        return;
    }
    if (prompts_.Message(
            this, MessageIcon::Question, kConfirmDelete,
            QStringLiteral("Вы действительно хотите удалить тип заявок \"%1\"?").arg(name),
            mbYes | mbNo) != mbYes) {
        return;
    }
    // The type is looked up by name only after the answer, so the index fits the model as it is at
    // that moment.
    const uint8_t type = model_->RequestTypeIndex(ToStd(name));
    if (type != kNone) {
        Perform(std::make_unique<DeleteRequestTypeCommand>(type));
    }
}

void TMainForm::EditRequestType() {
    if (!ObjectTree->ChildSelected() || ObjectTree->SelectedGroup() != tgRequestTypes) {
        return;
    }
    const uint8_t t = model_->RequestTypeIndex(ToStd(ObjectTree->SelectedText()));
    if (t == kNone) {
        return;
    }
    // Works as EditObject does: the command is made only when a record comes back.
    const std::optional<RecordBytes> record = RequestTypeSettings(t);
    if (record) {
        Perform(RequestTypeEdit(*model_, t, *record));
    }
}

void TMainForm::ShowTree() {
    TreePanel->show();
    ObjectTree->setFocus();
}

// ---------------------------------------------------------------------------------------------
// The refusal dispose list

void TMainForm::FillRefusalList() {
    QStringList names;
    for (uint8_t i = 0; i < model_->ObjectCount(); ++i) {
        if (model_->Object(i)->kind == okDispose) {
            names.append(FromStd(model_->Object(i)->name));
        }
    }
    // The sorted order differs from the model's, so a row number says nothing about an object's
    // index. Both this method and RefDisComboBoxSelect go by the name instead.
    SortRussian(names);
    RefDisComboBox->clear();
    RefDisComboBox->addItems(names);
    const CQSObject* refusal = model_->RefusalDispose();
    // With no refusal dispose in the model, -1 leaves the box without a choice.
    RefDisComboBox->setCurrentIndex(refusal != nullptr ? names.indexOf(FromStd(refusal->name))
                                                       : -1);
}

void TMainForm::RefDisComboBoxSelect(int index) {
    if (index < 0) {
        return;
    }
    const uint8_t dispose = model_->ObjectIndex(ToStd(RefDisComboBox->itemText(index)));
    if (dispose != kNone) {
        Perform(std::make_unique<ChooseRefusalDisposeCommand>(dispose));
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TMainForm::DrawScheme() {
    view_->DrawScheme(*Image1);
}

void TMainForm::ResizeDrawing(int width, int height) {
    // The drawing's size and the view's DrawArea must change together, so the size is meant to be
    // set through here.
    Image1->SetDrawingSize(QSize(width, height));
    view_->DrawArea = QRect(0, 0, width, height);
}

void TMainForm::FitDrawing() {
    const QWidget* area = MainScrollBox->viewport();
    // Grows a side that is smaller than the visible area and never shrinks it. A side of 600 in an
    // area of 800 lacks 200 and becomes 800. In an area of 630 it lacks only 30 and grows by the
    // least step of 50, to 650.
    auto grow = [](int size, int client) {
        if (size < client) {
            return client - size >= 50 ? client : size + 50;
        }
        return size;
    };
    // The visible area in drawing pixels.
    const QSize client = (QSizeF(area->size()) / Image1->Zoom()).toSize();
    // Both sizes are now in drawing pixels: a viewport 800 wide at zoom 2 shows 400 of them.
    const QSize drawing = Image1->DrawingSize();
    const int height = grow(drawing.height(), client.height());
    const int width = grow(drawing.width(), client.width());
    const bool changed = height != drawing.height() || width != drawing.width();
    if (changed) {
        ResizeDrawing(width, height);
    }
    view_->DrawArea = QRect(QPoint(0, 0), Image1->DrawingSize());
    view_->Selected = kNone;
    // An unchanged size needs no repaint.
    if (changed) {
        DrawScheme();
    }
}

void TMainForm::CopyScheme() {
    view_->CopyScheme(*Image1);
}

// ---------------------------------------------------------------------------------------------
// Models and files

void TMainForm::ReplaceModel(std::unique_ptr<CQueuingSystem> model,
                             std::unique_ptr<CQueuingSystem> copy) {
    CQSView& view = *view_;
    // The view is pointed at the new model before the old one is freed by the move into model_
    // below. All the marks are indexes into the old model and would name other objects, or none,
    // in the new one.
    view.ShownModel = model.get();
    view.Selected = kNone;
    view.Current = kNone;
    view.LinkSource = kNone;
    view.MenuObject = kNone;
    view.HitLinkSource = kNone;
    view.HitLinkReceiver = kNone;
    view.Chosen.clear();
    model_ = std::move(model);
    experimentCopy_ = std::move(copy);
    experimentCopyShared_ = false;
    Image1->SetCurrent(kNone);
    // Only takes the run's state off. Drawing the new model is left to the callers.
    EndRunView();
    // The history belongs to the model it was made on.
    history_->clear();
    // Called directly, so that the edit actions are right even when the history was already empty
    // and clearing it gave no signal.
    UpdateEditActions();
}

void TMainForm::NewModel(bool repaint) {
    auto model = std::make_unique<CQueuingSystem>();
    CRequestType* type = model->AddRequestType(model->DefaultRequestTypeName());
    CGenerator* generator = model->AddGenerator(model->DefaultObjectName(okGenerator));
    // The only request type gets probability 1, so the fresh generator makes nothing else.
    generator->AddType(type->index);
    generator->typeProbs[0] = 1.0f;
    generator->x = 15;
    generator->y = 15;
    CDispose* refusal = model->AddDispose(ToStd(kRefusalDisposeName));
    model->SetRefusalDispose(ToStd(kRefusalDisposeName));
    refusal->x = 15;
    // This is 48 + 35 = 83. The generator covers 15 to 63, which leaves a gap of 20 between the
    // two objects.
    refusal->y = kIconSize + 35;
    model->description = "Новая модель";
    ReplaceModel(std::move(model), nullptr);

    CommentMemo->setPlainText(QStringLiteral("Новая модель"));
    // Without a file name the next Save asks for one, rather than writing over the file of the
    // model just replaced.
    fileName_.clear();
    UpdateCaption();
    // The constructor passes false and fills the lists itself, and its first drawing comes with
    // FirstShow.
    if (repaint) {
        // The new objects stand at the top left, as after Open.
        MainScrollBox->horizontalScrollBar()->setValue(0);
        MainScrollBox->verticalScrollBar()->setValue(0);
        DrawScheme();
        FillRefusalList();
        ObjectTree->RebuildTree(*model_);
    }
}

void TMainForm::UpdateCaption() {
    // Put together afresh each time from the file name and the history: a changed model.qsf gives
    // the base caption followed by " - [model.qsf] *". The history's cleanChanged signal also
    // leads here, so the star comes and goes with undo and redo.
    QString caption = kBaseCaption;
    if (!fileName_.isEmpty()) {
        caption += QStringLiteral(" - [") + QFileInfo(fileName_).fileName() + QStringLiteral("]");
    }
    // The model differs from its file (or, never saved, from the fresh one).
    if (!history_->isClean()) {
        caption += QStringLiteral(" *");
    }
    setWindowTitle(caption);
}

void TMainForm::ShowFileError(const QString& text) {
    prompts_.Message(this, MessageIcon::Warning, QStringLiteral("Ошибка"), text, mbOk);
}

void TMainForm::RememberRecentFile(const QString& path) {
    // Made absolute, so that one file reached by different relative paths is listed once. An entry
    // already in the list moves to the front instead of being repeated.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    recentFiles_.removeAll(absolute);
    recentFiles_.prepend(absolute);
    while (recentFiles_.size() > kRecentFileCount) {
        recentFiles_.removeLast();
    }
    UpdateRecentFilesMenu();
}

void TMainForm::OpenRecentFile(int index) {
    if (index < 0 || index >= recentFiles_.size()) {
        return;
    }
    // A copy, not a reference, because the entry may be removed below while the message still
    // needs its path.
    const QString path = recentFiles_.at(index);
    // Checked before the question about saving, so a vanished file costs the user only one message
    // and loses its place in the menu.
    if (!QFileInfo(path).isFile()) {
        recentFiles_.removeAt(index);
        UpdateRecentFilesMenu();
        ShowFileError(QStringLiteral("Невозможно открыть файл \"%1\" для чтения.").arg(path));
        return;
    }
    if (AskSaveBeforeReplacing()) {
        OpenFile(path);
    }
}

void TMainForm::UpdateRecentFilesMenu() {
    for (int i = 0; i < kRecentFileCount; ++i) {
        QAction* action = recentActions_[std::size_t(i)];
        if (i >= recentFiles_.size()) {
            action->setVisible(false);
            continue;
        }
        const QString& path = recentFiles_.at(i);
        QString shown = QFileInfo(path).fileName();
        // Two files of one name are told apart by their folders.
        for (int j = 0; j < recentFiles_.size(); ++j) {
            if (j != i && QFileInfo(recentFiles_.at(j)).fileName() == shown) {
                shown = QDir::toNativeSeparators(path);
                break;
            }
        }
        // The number after "&" is the item's access key, and "&" within a name is doubled to be
        // shown as itself. The name is put in last, so a "%1" in it is not taken for a place to
        // fill.
        action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(
            shown.replace(QLatin1Char('&'), QStringLiteral("&&"))));
        action->setToolTip(QDir::toNativeSeparators(path));
        action->setVisible(true);
    }
    recentSeparator_->setVisible(!recentFiles_.isEmpty());
    // Each update writes the list to the store at once, so it is kept even if the program ends
    // abnormally later.
    if (recentStore_ != nullptr) {
        recentStore_->setValue(kRecentFilesKey, recentFiles_);
        recentStore_->sync();
    }
}

// Returns whether the replacement may go ahead. Only a failed write stops it: answering no, or
// giving no file name after yes, lets it proceed.
bool TMainForm::AskSaveBeforeReplacing() {
    if (prompts_.Message(this, MessageIcon::Question, QStringLiteral("Новая модель"),
                         QStringLiteral("Сохранить текущую модель?"), mbYes | mbNo) == mbYes) {
        return SaveCurrent() != SaveOutcome::Failed;
    }
    return true;
}

void TMainForm::NewCommand() {
    if (!AskSaveBeforeReplacing()) {
        return;
    }
    NewModel(true);
}

// Writes to the model's own file, or asks for a name when there is none yet. The three outcomes
// let callers tell a cancelled file dialog from a write that failed.
SaveOutcome TMainForm::SaveCurrent() {
    QString path = fileName_;
    if (path.isEmpty()) {
        path = prompts_.SaveFileName(this, kFileFilter, QStringLiteral("qsf"));
        if (path.isEmpty()) {
            return SaveOutcome::Cancelled;
        }
    }
    return SaveModel(path) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

void TMainForm::SaveAsCommand() {
    const QString path = prompts_.SaveFileName(this, kFileFilter, QStringLiteral("qsf"));
    if (!path.isEmpty()) {
        SaveModel(path);
    }
}

bool TMainForm::SaveModel(const QString& path) {
    // The comment lives in the text field until now, and editing it makes no command. The model's
    // description is brought up to date only here, just before writing.
    model_->description = ToStd(CommentMemo->toPlainText());
    if (!SaveModelFile(QFile::encodeName(path).toStdString(), *model_, experimentCopy_.get())) {
        ShowFileError(QStringLiteral("Невозможно открыть файл \"%1\" для записи.").arg(path));
        return false;
    }
    // The file name, the clean mark and the recent list change only after a successful write. A
    // failed Save As leaves the model tied to its earlier file.
    fileName_ = path;
    history_->setClean();
    UpdateCaption();
    RememberRecentFile(path);
    return true;
}

void TMainForm::OpenModel() {
    const QString path = prompts_.OpenFileName(this, kFileFilter, QStringLiteral("qsf"));
    // The file is chosen first, so cancelling that dialog asks no question about the current
    // model.
    if (path.isEmpty() || !AskSaveBeforeReplacing()) {
        return;
    }
    OpenFile(path);
}

bool TMainForm::OpenFile(const QString& path) {
    // The file is read into local models, and the current one is replaced only when reading has
    // succeeded. Each early return leaves the window as it was.
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    switch (LoadModelFile(QFile::encodeName(path).toStdString(), model, copy)) {
    case LoadResult::CannotOpen:
        ShowFileError(QStringLiteral("Невозможно открыть файл \"%1\" для чтения.").arg(path));
        return false;
    case LoadResult::ReadError:
        ShowFileError(QStringLiteral("Ошибка при чтении файла \"%1\".").arg(path));
        return false;
    case LoadResult::Ok:
        break;
    }
    // A load reported as good but without a model is treated as a read error, since everything
    // below needs one.
    if (model == nullptr) {
        ShowFileError(QStringLiteral("Ошибка при чтении файла \"%1\".").arg(path));
        return false;
    }
    ReplaceModel(std::move(model), std::move(copy));
    // The steps below read model_, so they come after ReplaceModel. Placing comes before the first
    // drawing, so that no object is drawn without a position.
    PlaceUnplacedObjects(*model_);
    ObjectTree->RebuildTree(*model_);
    ObjectTree->OpenEveryGroup();
    for (int g = tgGenerators; g <= tgRequestTypes; ++g) {
        ObjectTree->SortGroup(TreeGroup(g));
    }
    fileName_ = path;
    // SaveModel takes the description from this field, so it has to be filled from the loaded
    // model, or the next save would write the earlier model's comment.
    CommentMemo->setPlainText(FromStd(model_->description));
    FillRefusalList();
    UpdateCaption();
    RememberRecentFile(path);

    DrawScheme();
    GrowToScheme();
    MainScrollBox->horizontalScrollBar()->setValue(0);
    MainScrollBox->verticalScrollBar()->setValue(0);
    view_->Selected = kNone;
    DrawScheme();
    return true;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Once leaving has been agreed to, a second close event passes without asking again.
    if (closing_) {
        event->accept();
        return;
    }
    const MessageButton answer =
        prompts_.Message(this, MessageIcon::Question, QStringLiteral("Выход из программы"),
                         QStringLiteral("Сохранить текущую модель?"), mbYes | mbNo | mbCancel);
    // An answer of mbNone counts as cancel. After yes, only a failed write keeps the window open,
    // while cancelling the file dialog still lets it close.
    if (answer == mbCancel || answer == mbNone ||
        (answer == mbYes && SaveCurrent() == SaveOutcome::Failed)) {
        event->ignore();
        return;
    }
    closing_ = true;
    event->accept();
}
