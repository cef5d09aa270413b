// The main window: the editor of the one current model. It owns the model, the experiment copy,
// the scheme view and the current file name. Every change the drawing, the object tree, the
// toolbar and the dialogs make goes to the model as a command (src/edit) kept in the window's
// history, so "Правка" can take it back and make it again.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edit/records.h"
#include "gui/common/model_session.h"

class CQSView;
class CQueuingSystem;
class ModelCommand;
class ObjectTreeWidget;
class Prompts;
class QAction;
class QComboBox;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QPlainTextEdit;
class QRubberBand;
class QScrollArea;
class QSettings;
class QSplitter;
class QToolButton;
class QUndoStack;
class QWidget;
class DragGhost;
class SchemeImage;
class TAboutForm;
class TRunWatchBar;
class TAddObjectForm;

enum ToolMode : int {
    tmPointer = 0,
    tmLink = 1,
    tmGenerator = 2,
    tmQueue = 3,
    tmChannel = 4,
    tmDispose = 5,
};

// The windows the start-up code creates after the main window. A missing one makes its command
// do nothing.
struct MainFormWindows {
    TAddObjectForm* addObject = nullptr;
    TAboutForm* about = nullptr;
    // The properties dialog for an object or a request type of the current model, returning
    // what it edited: the record of the object or request type as OK left it, nothing after
    // Cancel. The model itself is not touched; the main window makes the change a command.
    std::function<std::optional<RecordBytes>(uint8_t object)> objectSettings;
    std::function<std::optional<RecordBytes>(uint8_t requestType)> requestTypeSettings;
    // Used where the above are not given: dialogs that edit the model's object or request type
    // in place, true on OK. The main window takes their change back and makes it a command.
    std::function<bool(uint8_t object)> editObject;
    std::function<bool(uint8_t requestType)> editRequestType;
    // The experiment window, shown modally. It edits its plan on the model; the main window keeps
    // what it changed as one command.
    std::function<void()> experiment;
    // The comparison with queueing theory, shown modally.
    std::function<void()> theory;
    // The report of the model and its results, written as HTML or PDF.
    std::function<void()> report;
};

// How a save attempt ended. The file commands go on after Saved and Cancelled, never after Failed,
// so a model that could not be written is not thrown away.
enum class SaveOutcome { Saved, Cancelled, Failed };

class TMainForm final : public QMainWindow, public ModelSession {
    Q_OBJECT

public:
    // Creates a fresh model: Тип_заявки1, Генератор1 and "Сток отказов".
    explicit TMainForm(Prompts& prompts, QWidget* parent = nullptr);
    ~TMainForm() override;

    void SetWindows(MainFormWindows windows);
    // Keeps the list of recent files in these settings from now on, starting from the list they
    // hold; without settings the list lasts as long as the window.
    void KeepRecentFilesIn(std::unique_ptr<QSettings> settings);
    // The files last opened or saved, the latest first; at most kRecentFileCount.
    const QStringList& RecentFiles() const { return recentFiles_; }
    static constexpr int kRecentFileCount = 5;

    CQueuingSystem& Model() const override { return *model_; }
    CQueuingSystem* ExperimentCopy() const override {
        return experimentCopyShared_ ? model_.get() : experimentCopy_.get();
    }
    bool ExperimentCopyShared() const override { return experimentCopyShared_; }
    void SetExperimentCopy(std::unique_ptr<CQueuingSystem> copy) override;
    void ShareExperimentCopy() override;
    CQSView& View() const { return *view_; }
    // The bar "Показ прогона", shown by its toggle in the menu "Модель" and the toolbar.
    TRunWatchBar& RunWatch() const { return *WatchBar; }
    const QString& FileName() const { return fileName_; }
    ToolMode Mode() const { return mode_; }
    ObjectTreeWidget& Tree() const { return *ObjectTree; }

    // Editing commands shared by the drawing, the tree and the menus.
    void ConfirmDeleteObject(uint8_t i);
    void EditObject(uint8_t i);
    void ShowObjectLimit();
    void ShowRequestTypeLimit();
    // All six mode buttons up and no link source picked.
    void ReleaseToolButtons();
    // Grows the drawing to the scrolling area; it never shrinks.
    void FitDrawing();
    void ChooseTool(ToolMode mode);

    // Tree and file commands.
    void AddByTreeSelection();
    void ConfirmDeleteRequestType();
    void EditRequestType();
    void NewModel(bool repaint);
    SaveOutcome SaveCurrent();
    bool SaveModel(const QString& path);
    void OpenModel();
    // Replaces the model by the file's contents without asking to save the current one; on a
    // file that cannot be read shows the file message and keeps everything. True when opened.
    bool OpenFile(const QString& path);
    // "Создать": asks whether to save, then starts a fresh model.
    void NewCommand();
    void SaveAsCommand();
    void ShowTree();
    void CopyScheme();
    // "Сохранить схему…": SVG or PNG, as the name the user gives ends.
    void SaveSchemeCommand();
    void RunExperimentWindow();

    // The history of the model's changes. New and Open start it afresh; a save marks the state
    // the file holds, and the title's modified mark shows whenever the model is elsewhere.
    QUndoStack& History() const { return *history_; }
    // Makes the change and keeps it in the history: true when the model took it (the command then
    // belongs to the history), false when the model refused it (the command stays the caller's,
    // with the reason in it).
    bool Perform(std::unique_ptr<ModelCommand>& command);
    bool Perform(std::unique_ptr<ModelCommand>&& command) { return Perform(command); }
    // For the history's entries: the command made again (apply) or taken back.
    void Replay(ModelCommand& command, bool apply);

    // The objects chosen on the drawing, in index order, and the Edit menu's commands on them.
    const std::vector<uint8_t>& Chosen() const;
    void Choose(std::vector<uint8_t> objects);
    void ChooseAll();
    // Deletes the chosen objects after the usual confirmation; the refusal dispose and the
    // last generator are kept, each with its message.
    void DeleteChosen();
    void CutChosen();
    void CopyChosen();
    // Pastes the objects on the clipboard (from this or another running program): at the mouse
    // when asked from the keyboard with the mouse over the drawing, otherwise beside where they
    // were copied from.
    void Paste();
    void DuplicateChosen();

    // The drawing's zoom, 1 for 100%. The point of the drawing under `anchor` (a point of the
    // visible area) stays there.
    qreal Zoom() const;
    void SetZoom(qreal zoom, const QPoint& anchor);
    void ZoomIn();
    void ZoomOut();
    // The whole scheme in the visible area, between 25% and 400%.
    void ZoomToFit();
    void ZoomToActualSize();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // No menu for hiding the toolbar: nothing would bring it back.
    QMenu* createPopupMenu() override { return nullptr; }

private:
    void CreateActions();
    void CreateEditMenu(QMenu* edit);
    void CreateToolBar();
    void CreateCentre();
    void CreateRunWatch();
    void ShowRunWatch(bool shown);
    // After an edit: the scheme stops showing the last run's state (true when it did); the
    // caller repaints. DropRunView repaints itself.
    bool EndRunView();
    void DropRunView();
    void FirstShow();

    // Mouse on the drawing, in drawing pixels.
    void Image1MouseDown(QMouseEvent* event);
    void Image1MouseMove(QMouseEvent* event);
    void Image1MouseUp(QMouseEvent* event);
    void Image1DblClick(QMouseEvent* event);
    // Keys on the drawing: the arrows choose the current object, Enter and Space act on it as a
    // click does, the menu key opens its menu. True when the key was taken.
    bool Image1Key(QKeyEvent* event);
    void Image1KeyDown(QKeyEvent* event);
    // Makes the object (255: none) the current one, repainting when that changes what is marked.
    void SetCurrent(uint8_t i);
    void LinkClick(uint8_t a);
    void PlaceObject(int x, int y);
    void ObjectMenu(const QPoint& globalPos, bool fromTree);
    void LinkMenu(const QPoint& globalPos);

    // The object named by the tree's selection, or 255.
    uint8_t SelectedTreeObject() const;
    void TreeDelete();
    void TreeEdit();
    // Full repaint; the focus rectangle shows only during a drag.
    void DrawScheme();
    void ResizeDrawing(int width, int height);
    void FillRefusalList();
    void RefDisComboBoxSelect(int index);
    void UpdateCaption();
    // Asks Q1 and saves on Yes; false when the save failed and the command must stop.
    bool AskSaveBeforeReplacing();
    void ShowFileError(const QString& text);
    // Puts the file first in the recent files, each file once.
    void RememberRecentFile(const QString& path);
    // "Файл" → a recent file: a file no longer there is told and leaves the list; otherwise it
    // opens as through "Открыть", after the question whether to save the current model.
    void OpenRecentFile(int index);
    void UpdateRecentFilesMenu();
    // Replaces the current model and the experiment copy, clearing the view's references and
    // the history.
    void ReplaceModel(std::unique_ptr<CQueuingSystem> model, std::unique_ptr<CQueuingSystem> copy);

    // What the tree and the marks of the drawing follow: the objects (names and kinds, in
    // index order) and the request types.
    struct Shape {
        std::vector<std::string> objects;
        std::vector<uint8_t> kinds;
        std::vector<std::string> requestTypes;
    };
    Shape CurrentShape() const;
    // The one notice after every change: the tree, the refusal list, the marks, the drawing and
    // the title follow the model.
    void ModelChanged(const Shape& before);
    void SyncTree(const Shape& before, const Shape& after);
    // Keeps a change already made on the model (by a window that edits in place).
    void KeepDone(std::unique_ptr<ModelCommand> command, const Shape& before);
    // The dialogs, returning what they edited.
    std::optional<RecordBytes> ObjectSettings(uint8_t object);
    std::optional<RecordBytes> RequestTypeSettings(uint8_t requestType);
    // Deletes objects (a cut: without asking), keeping the protected ones with their messages.
    void DeleteObjects(const std::vector<uint8_t>& objects, bool cut);
    void PasteCopied(const RecordBytes& copied, bool duplicate, bool atMouse);
    // The point of the drawing under the mouse, when the mouse is over its visible part.
    bool MouseOnDrawing(QPoint& at) const;
    void UpdateEditActions();
    // One step of the zoom, about the mouse over the drawing or the middle of what is shown;
    // for the wheel, about the point of the visible area given.
    void ZoomStep(bool in);
    void ZoomWheel(bool in, const QPoint& anchor);
    // Grows the drawing so that it holds the whole scheme.
    void GrowToScheme();
    // A rubber band from the press on empty room; objects it touches are chosen.
    void StartBand(const QPoint& at, bool add);
    void MoveBand(const QPoint& at);
    // Moves the chosen objects where the ghost was dropped.
    void DropChosen();

    Prompts& prompts_;
    MainFormWindows windows_;
    std::unique_ptr<CQueuingSystem> model_;
    std::unique_ptr<CQueuingSystem> experimentCopy_;
    bool experimentCopyShared_ = false;
    std::unique_ptr<CQSView> view_;
    QString fileName_;
    ToolMode mode_ = tmPointer;
    bool shown_ = false;
    // Set once the close was agreed, so a second close request does not ask again.
    bool closing_ = false;

    std::array<QToolButton*, 6> modeButtons_{};
    QComboBox* RefDisComboBox = nullptr;
    TRunWatchBar* WatchBar = nullptr;
    QAction* watchAction_ = nullptr;
    QWidget* TreePanel = nullptr;
    QSplitter* mainSplitter_ = nullptr;
    ObjectTreeWidget* ObjectTree = nullptr;
    QPlainTextEdit* CommentMemo = nullptr;
    QScrollArea* MainScrollBox = nullptr;
    SchemeImage* Image1 = nullptr;
    DragGhost* DragImage = nullptr;
    QRubberBand* band_ = nullptr;
    // The band's corner where it was started, in drawing pixels, and the objects chosen before
    // it when it adds to them.
    QPoint bandOrigin_;
    std::vector<uint8_t> bandBase_;
    // A press on one of several chosen objects keeps them for a drag; without one it chooses
    // that object alone when the button comes up.
    bool chooseOnRelease_ = false;
    // Where the dragged objects stood together when the drag started (drawing pixels).
    QRect dragFrom_;

    QUndoStack* history_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QAction* cutAction_ = nullptr;
    QAction* copyAction_ = nullptr;
    QAction* pasteAction_ = nullptr;
    QAction* duplicateAction_ = nullptr;
    QAction* deleteAction_ = nullptr;
    QAction* chooseAllAction_ = nullptr;
    // Set while the paste comes from its keys, which paste at the mouse.
    bool pasteByKeys_ = false;

    QStringList recentFiles_;
    std::unique_ptr<QSettings> recentStore_;
    std::array<QAction*, kRecentFileCount> recentActions_{};
    QAction* recentSeparator_ = nullptr;

    QMenu* ObjectPopupMenu = nullptr;
    QAction* addObjectAction_ = nullptr;
    QAction* deleteObjectAction_ = nullptr;
    QAction* objectPropertiesAction_ = nullptr;
    QMenu* LinkPopupMenu = nullptr;
    QAction* deleteLinkAction_ = nullptr;
    QAction* sourcePropertiesAction_ = nullptr;
    QAction* receiverPropertiesAction_ = nullptr;
};
