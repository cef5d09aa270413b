// The main window's editing: the history of commands, the Edit menu, the objects chosen on the
// drawing, the clipboard, the zoom and the scheme's export.
#include "gui/editor/main_form.h"

#include "edit/clipboard.h"
#include "edit/commands.h"
#include "edit/experiment_plan.h"
#include "engine/queuing_system.h"
#include "gui/common/prompts.h"
#include "gui/editor/object_tree.h"
#include "gui/editor/qsview.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QRubberBand>
#include <QScrollArea>
#include <QScrollBar>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <array>
#include <set>

namespace {

// Objects copied by this program or another running copy of it: the bytes of a model file that
// holds just them.
const QString kObjectsMime = QStringLiteral("application/x-smo-objects");

// Side of an object's square in drawing units, before zoom. The band's hit test, the placing of
// copies under the mouse and the scrolling to a pasted object all count on it.
constexpr int kIconSize = 48;
const QString kExperimentChanges = QStringLiteral("изменения в окне «Управление экспериментом»");
// Must stay in ascending order: NextZoom searches it from either end, and SetZoom and ZoomToFit
// take the first and last entries as the limits of the zoom.
constexpr std::array<qreal, 15> kZoomSteps{0.25, 0.33, 0.5,  0.67, 0.75, 0.9, 1.0, 1.1,
                                           1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0};

// The current zoom need not be one of the steps, since ZoomToFit can leave any value between the
// limits. From 0.6, zooming in gives 0.67 and zooming out gives 0.5. Past the last step in either
// direction the end step is returned, and SetZoom then finds nothing to do.
qreal NextZoom(qreal zoom, bool in) {
    if (in) {
        for (qreal step : kZoomSteps) {
            // The small margin keeps a zoom that equals a step, give or take rounding, from being
            // answered with that same step, which would leave the command stuck.
            if (step > zoom + 1e-6) {
                return step;
            }
        }
        return kZoomSteps.back();
    }
    for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it) {
        if (*it < zoom - 1e-6) {
            return *it;
        }
    }
    return kZoomSteps.front();
}

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// One change in the window's history. It was made before it was pushed, so the first redo,
// which the history asks for at once, has nothing to do.
class HistoryEntry final : public QUndoCommand {
public:
    HistoryEntry(TMainForm& form, std::unique_ptr<ModelCommand> command)
        : form_(form), command_(std::move(command)) {
        // This text comes back through undoText and redoText, and UpdateEditActions shows it in
        // the menu after the verb.
        setText(FromStd(command_->Text()));
    }
    void redo() override {
        if (made_) {
            made_ = false;
            return;
        }
        form_.Replay(*command_, true);
    }
    void undo() override { form_.Replay(*command_, false); }

private:
    // Held by reference, so the form has to outlive the entries of its history.
    TMainForm& form_;
    std::unique_ptr<ModelCommand> command_;
    // True only until the first redo. From then on each redo goes through Replay.
    bool made_ = true;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The history

void TMainForm::CreateEditMenu(QMenu* edit) {
    // history_ must exist before this runs, because the undo and redo actions are connected
    // straight to it. The actions created here are the ones UpdateEditActions later renames,
    // enables and disables.
    edit->setObjectName(QStringLiteral("EditMenu"));
    undoAction_ = edit->addAction(QStringLiteral("Отменить"), history_, &QUndoStack::undo);
    undoAction_->setObjectName(QStringLiteral("UndoAction"));
    undoAction_->setShortcut(QKeySequence::Undo);
    redoAction_ = edit->addAction(QStringLiteral("Повторить"), history_, &QUndoStack::redo);
    redoAction_->setObjectName(QStringLiteral("RedoAction"));
    redoAction_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    edit->addSeparator();
    cutAction_ = edit->addAction(QStringLiteral("Вырезать"), this, &TMainForm::CutChosen);
    cutAction_->setObjectName(QStringLiteral("CutAction"));
    cutAction_->setShortcut(QKeySequence::Cut);
    copyAction_ = edit->addAction(QStringLiteral("Копировать"), this, &TMainForm::CopyChosen);
    copyAction_->setObjectName(QStringLiteral("CopyAction"));
    copyAction_->setShortcut(QKeySequence::Copy);
    pasteAction_ = edit->addAction(QStringLiteral("Вставить"), this, [this] {
        // The flag is read and cleared before the clipboard is looked at. Otherwise a keyed paste
        // that found nothing to paste would leave it set, and the next paste from the menu would
        // land at the mouse.
        const bool atMouse = pasteByKeys_;
        pasteByKeys_ = false;
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (data != nullptr && data->hasFormat(kObjectsMime)) {
            const QByteArray bytes = data->data(kObjectsMime);
            PasteCopied(RecordBytes(bytes.begin(), bytes.end()), false, atMouse);
        }
    });
    pasteAction_->setObjectName(QStringLiteral("PasteAction"));
    pasteAction_->setShortcut(QKeySequence::Paste);
    // Its keys, unlike the menu, paste at the mouse: the action tells them by its shortcut event.
    pasteAction_->installEventFilter(this);
    duplicateAction_ =
        edit->addAction(QStringLiteral("Дублировать"), this, &TMainForm::DuplicateChosen);
    duplicateAction_->setObjectName(QStringLiteral("DuplicateAction"));
    duplicateAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    deleteAction_ = edit->addAction(QStringLiteral("Удалить"), this, &TMainForm::DeleteChosen);
    deleteAction_->setObjectName(QStringLiteral("DeleteAction"));
    edit->addSeparator();
    chooseAllAction_ = edit->addAction(QStringLiteral("Выделить всё"), this, &TMainForm::ChooseAll);
    chooseAllAction_->setObjectName(QStringLiteral("ChooseAllAction"));
    chooseAllAction_->setShortcut(QKeySequence::SelectAll);
    // Another program can replace the clipboard at any moment, so the paste action follows its
    // signal and not just this window's own copying.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &TMainForm::UpdateEditActions);
}

// Applies a new command and records it. The command is moved out only on success: after a false
// return the caller still owns it and can ask it why it failed, as PasteCopied does. A failed
// command leaves no entry in the history and triggers no refresh.
bool TMainForm::Perform(std::unique_ptr<ModelCommand>& command) {
    if (command == nullptr) {
        return false;
    }
    // Taken before Apply, as the old names and kinds can't be read from the model afterwards.
    const Shape before = CurrentShape();
    if (!command->Apply(*model_)) {
        return false;
    }
    // The push calls redo at once, and the entry's made_ flag swallows that call, so the command
    // isn't applied twice. Pushing also drops whatever had been undone and not redone.
    history_->push(new HistoryEntry(*this, std::move(command)));
    ModelChanged(before);
    return true;
}

// For a change already made on the model, which Perform would make a second time. The caller must
// have taken the shape before that change, or SyncTree will find no difference and leave the tree
// as it was.
void TMainForm::KeepDone(std::unique_ptr<ModelCommand> command, const Shape& before) {
    history_->push(new HistoryEntry(*this, std::move(command)));
    ModelChanged(before);
}

// Undo and redo both pass through here, so they refresh the tree, the drawing and the menus just
// as the first run of the command did.
void TMainForm::Replay(ModelCommand& command, bool apply) {
    const Shape before = CurrentShape();
    if (apply) {
        command.Apply(*model_);
    } else {
        command.Revert(*model_);
    }
    ModelChanged(before);
}

// Copies the names and kinds out of the model, so the result stays usable after objects are
// renamed or deleted. The objects and kinds lists run in parallel, with the same index for the
// same object.
TMainForm::Shape TMainForm::CurrentShape() const {
    Shape shape;
    for (uint8_t i = 0; i < model_->ObjectCount(); ++i) {
        shape.objects.push_back(model_->Object(i)->name);
        shape.kinds.push_back(model_->Object(i)->kind);
    }
    for (uint8_t t = 0; t < model_->RequestTypeCount(); ++t) {
        shape.requestTypes.push_back(model_->RequestType(t)->name);
    }
    return shape;
}

// The common end of every edit made through Perform, KeepDone or Replay. The order matters: stale
// indices are dropped before anything is drawn, the drawing is enlarged before it is painted, and
// the menu comes after the choice may have been cleared, because it reads that choice.
void TMainForm::ModelChanged(const Shape& before) {
    const Shape after = CurrentShape();
    SyncTree(before, after);
    FillRefusalList();
    // Just the kinds are compared, so a rename or a move keeps the choice. Adding or deleting an
    // object changes the length of the list and clears every remembered index.
    if (before.kinds != after.kinds) {
        // The indices moved, so a pick would now name another object.
        view_->LinkSource = kNone;
        view_->Current = kNone;
        view_->MenuObject = kNone;
        view_->HitLinkSource = kNone;
        view_->HitLinkReceiver = kNone;
        // The objects they were are gone or elsewhere: nothing is told of them.
        view_->Chosen.clear();
        Image1->SetCurrent(kNone);
    }
    view_->Selected = kNone;
    // An edit ends the last watched run's picture, which no longer fits the model.
    EndRunView();
    GrowToScheme();
    DrawScheme();
    UpdateEditActions();
    UpdateCaption();
}

// Brings the tree in line by comparing names within each group, without rebuilding it, so
// untouched items keep their place and state. Objects whose index moved but whose name and kind
// did not cause no change here. The sets also give set_difference the sorted input it requires.
void TMainForm::SyncTree(const Shape& before, const Shape& after) {
    std::array<std::set<std::string>, 5> was;
    std::array<std::set<std::string>, 5> now;
    for (size_t i = 0; i < before.objects.size(); ++i) {
        was[ObjectTreeWidget::GroupOfKind(before.kinds[i])].insert(before.objects[i]);
    }
    for (size_t i = 0; i < after.objects.size(); ++i) {
        now[ObjectTreeWidget::GroupOfKind(after.kinds[i])].insert(after.objects[i]);
    }
    // Request types have no kind to be grouped by, so they go into their own group directly.
    was[tgRequestTypes].insert(before.requestTypes.begin(), before.requestTypes.end());
    now[tgRequestTypes].insert(after.requestTypes.begin(), after.requestTypes.end());
    // The group values serve as array indices here and must run without gaps from tgGenerators to
    // tgRequestTypes, five in all.
    for (int g = tgGenerators; g <= tgRequestTypes; ++g) {
        std::vector<std::string> gone;
        std::vector<std::string> come;
        std::set_difference(was[g].begin(), was[g].end(), now[g].begin(), now[g].end(),
                            std::back_inserter(gone));
        std::set_difference(now[g].begin(), now[g].end(), was[g].begin(), was[g].end(),
                            std::back_inserter(come));
        const auto group = TreeGroup(g);
        // One name gone and one come in the same group is taken for a rename. Going from {A, B} to
        // {A, C} leaves gone = {B} and come = {C}, so the item B is relabelled C. Handled as a
        // removal and an addition, it would lose its selection.
        if (gone.size() == 1 && come.size() == 1) {
            ObjectTree->RenameTreeItem(group, FromStd(gone[0]), FromStd(come[0]));
            continue;
        }
        for (const std::string& name : gone) {
            ObjectTree->RemoveTreeItem(group, FromStd(name));
        }
        for (const std::string& name : come) {
            ObjectTree->AddTreeItem(group, FromStd(name));
        }
    }
}

// Recomputes the whole menu from the history, the choice, the clipboard and the model, so it can
// be called after a change to any of them, in any order.
void TMainForm::UpdateEditActions() {
    const auto named = [](QAction* action, const QString& verb, const QString& what) {
        // With nothing to undo or redo the bare verb is left. Otherwise the command's own text
        // follows it after a colon.
        action->setText(what.isEmpty() ? verb : verb + QStringLiteral(": ") + what);
    };
    named(undoAction_, QStringLiteral("Отменить"),
          history_->canUndo() ? history_->undoText() : QString());
    undoAction_->setEnabled(history_->canUndo());
    named(redoAction_, QStringLiteral("Повторить"),
          history_->canRedo() ? history_->redoText() : QString());
    redoAction_->setEnabled(history_->canRedo());
    const bool chosen = !view_->Chosen.empty();
    for (QAction* action : {cutAction_, copyAction_, duplicateAction_, deleteAction_}) {
        action->setEnabled(chosen);
    }
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    pasteAction_->setEnabled(data != nullptr && data->hasFormat(kObjectsMime));
    // The null test comes first because the clipboard's signal can call this at a time when the
    // window holds no model.
    chooseAllAction_->setEnabled(model_ != nullptr && model_->ObjectCount() > 0);
}

// ---------------------------------------------------------------------------------------------
// What the windows edited

std::optional<RecordBytes> TMainForm::ObjectSettings(uint8_t i) {
    // A window that returns the new record itself takes precedence over one that edits in place.
    // If neither is set, the answer is the same empty one as for a cancelled dialog.
    if (windows_.objectSettings) {
        return windows_.objectSettings(i);
    }
    if (!windows_.editObject) {
        return std::nullopt;
    }
    // A dialog that edits in place: its change is read off and taken back, to be made again as
    // a command.
    const RecordBytes before = ObjectRecord(*model_, i);
    // The index is tested again after the dialog has closed: had the model shrunk meanwhile, the
    // record below would be read from an object that is no longer there.
    if (!windows_.editObject(i) || i >= model_->ObjectCount()) {
        return std::nullopt;
    }
    // Read before the old record is put back, or the edit would be lost. The caller receives the
    // new settings while the model is as it was before the dialog.
    RecordBytes after = ObjectRecord(*model_, i);
    ReplaceObject(*model_, i, before);
    return after;
}

std::optional<RecordBytes> TMainForm::RequestTypeSettings(uint8_t t) {
    if (windows_.requestTypeSettings) {
        return windows_.requestTypeSettings(t);
    }
    if (!windows_.editRequestType) {
        return std::nullopt;
    }
    // The same exchange as for an object: keep the old record, let the dialog edit, read the new
    // record, restore the old one.
    const RecordBytes before = RequestTypeRecord(*model_, t);
    if (!windows_.editRequestType(t) || t >= model_->RequestTypeCount()) {
        return std::nullopt;
    }
    RecordBytes after = RequestTypeRecord(*model_, t);
    ReplaceRequestType(*model_, t, before);
    return after;
}

void TMainForm::RunExperimentWindow() {
    if (!windows_.experiment) {
        return;
    }
    // The shape, the full state and the plan are all taken before the window opens, since
    // afterwards there is nothing left to compare with or return to.
    const Shape before = CurrentShape();
    ModelState was = CaptureModel(*model_);
    const RecordBytes plan = ExperimentPlan(*model_);
    windows_.experiment();
    // The window changes its plan on the model itself; its runs leave their results there too,
    // which are no change of the model.
    if (ExperimentPlan(*model_) != plan) {
        // The entry keeps two whole states, one for undo and one for redo. The change is already
        // on the model, hence KeepDone and not Perform.
        ModelState now = CaptureModel(*model_);
        KeepDone(std::make_unique<ModelStateCommand>(std::move(was), std::move(now),
                                                     kExperimentChanges.toStdString()),
                 before);
    }
}

// ---------------------------------------------------------------------------------------------
// The chosen objects

const std::vector<uint8_t>& TMainForm::Chosen() const {
    return view_->Chosen;
}

// Puts a choice in its one valid form: indices within the model, ascending, without repeats. With
// six objects, {5, 2, 2, 9} becomes {2, 5}. That form lets a plain comparison tell whether
// anything changed.
void TMainForm::Choose(std::vector<uint8_t> objects) {
    objects.erase(std::remove_if(objects.begin(), objects.end(),
                                 [this](uint8_t i) { return i >= model_->ObjectCount(); }),
                  objects.end());
    std::sort(objects.begin(), objects.end());
    objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
    // MoveBand calls this on each movement of the mouse, and an unchanged choice should not cost a
    // redraw.
    if (objects == view_->Chosen) {
        return;
    }
    // Needs both the old and the new choice, so it comes before the new one is moved into place.
    Image1->TellChosen(view_->Chosen, objects);
    view_->Chosen = std::move(objects);
    DrawScheme();
    UpdateEditActions();
}

void TMainForm::ChooseAll() {
    std::vector<uint8_t> all;
    for (uint8_t i = 0; i < model_->ObjectCount(); ++i) {
        all.push_back(i);
    }
    Choose(std::move(all));
}

void TMainForm::StartBand(const QPoint& at, bool add) {
    bandOrigin_ = at;
    // What was chosen before the band began is kept aside when adding. MoveBand starts from it
    // each time.
    bandBase_ = add ? view_->Chosen : std::vector<uint8_t>();
    if (!add) {
        Choose({});
    }
    band_->setGeometry(QRect(Image1->ToWidget(at), QSize()));
    band_->show();
}

// The choice is rebuilt from bandBase_ on every movement and never extended from the last result,
// so an object drops out again when the band shrinks away from it. An object in both the base and
// the band is listed twice here, and Choose removes the repeat.
void TMainForm::MoveBand(const QPoint& at) {
    // Dragging up or to the left gives a negative width or height, which would spoil the
    // intersection test.
    const QRect area = QRect(bandOrigin_, at).normalized();
    band_->setGeometry(Image1->ToWidget(area));
    std::vector<uint8_t> chosen = bandBase_;
    for (uint8_t i = 0; i < model_->ObjectCount(); ++i) {
        const CQSObject* object = model_->Object(i);
        // Touching part of the picture is enough. The test is made in drawing units, so the zoom
        // has no bearing on it.
        if (area.intersects(QRect(object->x, object->y, kIconSize, kIconSize))) {
            chosen.push_back(i);
        }
    }
    Choose(std::move(chosen));
}

// Turns the place where the dragged picture was let go into one offset for all chosen objects.
// Subtracting the drawing's position accounts for scrolling, and dividing undoes the zoom: with
// the picture at 300, the drawing at -100 and a zoom of 2, the left edge is (300 + 100) / 2 = 200.
void TMainForm::DropChosen() {
    const qreal zoom = Image1->Zoom();
    const int left = qRound((DragImage->x() - Image1->x()) / zoom);
    const int top = qRound((DragImage->y() - Image1->y()) / zoom);
    // A coordinate of 0 marks an object never placed, so a drop keeps every one at 1 at least.
    const int dx = std::max(left - dragFrom_.left(), 1 - dragFrom_.left());
    const int dy = std::max(top - dragFrom_.top(), 1 - dragFrom_.top());
    std::vector<MoveObjectsCommand::Position> positions;
    for (uint8_t i : view_->Chosen) {
        // The same offset for each object keeps their layout relative to one another.
        positions.push_back({i, model_->Object(i)->x + dx, model_->Object(i)->y + dy});
    }
    Perform(std::make_unique<MoveObjectsCommand>(std::move(positions)));
    CQSView::Bounds bounds = view_->SchemeBounds();
    const QSize drawing = Image1->DrawingSize();
    // Keeps spare room around the scheme by adding 50 when its span comes within 50 of the
    // drawing's size. With a width of 800 and a span of 760, 810 exceeds 800 and the width becomes
    // 850.
    if ((bounds.right - bounds.left) + 50 > drawing.width()) {
        ResizeDrawing(drawing.width() + 50, drawing.height());
    }
    bounds = view_->SchemeBounds();
    // The drawing's size is asked for again because the width may just have changed, and the stale
    // size would undo that.
    if ((bounds.bottom - bounds.top) + 50 > Image1->DrawingSize().height()) {
        ResizeDrawing(Image1->DrawingSize().width(), Image1->DrawingSize().height() + 50);
    }
}

void TMainForm::GrowToScheme() {
    const QSize drawing = Image1->DrawingSize();
    // The drawing only grows here, as the larger value wins. A scheme ending at 795 in a drawing
    // 800 wide needs 805, while one ending at 700 leaves the width alone.
    const int width = std::max(drawing.width(), view_->SchemeRight() + 10);
    const int height = std::max(drawing.height(), view_->SchemeBottom() + 10);
    if (width != drawing.width() || height != drawing.height()) {
        ResizeDrawing(width, height);
    }
}

// ---------------------------------------------------------------------------------------------
// Deleting, the clipboard, duplicates

void TMainForm::DeleteObjects(const std::vector<uint8_t>& objects, bool cut) {
    std::vector<uint8_t> asked = objects;
    std::sort(asked.begin(), asked.end());
    // Repeats have to go, or a generator listed twice would count twice below. With two generators
    // in the model, asking for {0, 0} would look like asking for both.
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    int generators = 0;
    std::vector<uint8_t> generatorsAsked;
    for (uint8_t k = 0; k < model_->ObjectCount(); ++k) {
        generators += model_->Object(k)->kind == okGenerator ? 1 : 0;
    }
    // Suppose objects 0 and 3 are the generators. If both are asked for, 0 is kept and 3 is
    // deleted. If just 3 is asked for, the counts differ and nothing needs keeping.
    for (uint8_t i : asked) {
        if (i < model_->ObjectCount() && model_->Object(i)->kind == okGenerator) {
            generatorsAsked.push_back(i);
        }
    }
    // With every generator asked for, the first stays: it is the only one once the others go.
    const uint8_t keptGenerator = int(generatorsAsked.size()) == generators && generators > 0
                                      ? generatorsAsked.front()
                                      : uint8_t(kNone);
    // May be null, in which case no sink is held back.
    const CQSObject* refusal = model_->RefusalDispose();
    std::vector<uint8_t> deleted;
    for (uint8_t i : asked) {
        if (i >= model_->ObjectCount()) {
            continue;
        }
        const CQSObject* object = model_->Object(i);
        const QString name = FromStd(object->name);
        // A refused object is reported and skipped, and the rest of the list still goes ahead. The
        // sink for refusals is recognised by its name.
        if (object->kind == okDispose && refusal != nullptr && object->name == refusal->name) {
            prompts_.Message(this, MessageIcon::Warning, QStringLiteral("Предупреждение"),
                             QStringLiteral("Сток \"%1\" является стоком отказов,\nпоэтому не "
                                            "может быть удален.")
                                 .arg(name),
                             mbOk);
            continue;
        }
        if (i == keptGenerator) {
            prompts_.Message(this, MessageIcon::Warning, QStringLiteral("Предупреждение"),
                             QStringLiteral("Генератор заявок \"%1\" является единственным,\n"
                                            "поэтому не может быть удален.")
                                 .arg(name),
                             mbOk);
            continue;
        }
        deleted.push_back(i);
    }
    if (deleted.empty()) {
        return;
    }
    // Cutting asks nothing, since CutChosen has already put the objects on the clipboard. The
    // question counts just the objects that passed the checks above, and any answer but mbYes
    // leaves the model alone.
    if (!cut) {
        const QString question =
            deleted.size() == 1
                ? QStringLiteral("Вы действительно хотите удалить объект \"%1\"?")
                      .arg(FromStd(model_->Object(deleted[0])->name))
                : QStringLiteral("Вы действительно хотите удалить выбранные объекты (%1)?")
                      .arg(deleted.size());
        if (prompts_.Message(this, MessageIcon::Question, QStringLiteral("Подтверждение удаления"),
                             question, mbYes | mbNo) != mbYes) {
            return;
        }
    }
    // One command for the whole list, so a single undo brings all the objects back.
    Perform(std::make_unique<DeleteObjectsCommand>(std::move(deleted), cut));
}

void TMainForm::DeleteChosen() {
    DeleteObjects(view_->Chosen, false);
}

void TMainForm::CopyChosen() {
    if (view_->Chosen.empty()) {
        return;
    }
    const RecordBytes bytes = CopyObjects(*model_, view_->Chosen);
    // Not freed here: the clipboard takes ownership in setMimeData.
    auto* data = new QMimeData;
    data->setData(kObjectsMime,
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    // Elsewhere the names paste as text.
    QStringList names;
    for (uint8_t i : view_->Chosen) {
        names << FromStd(model_->Object(i)->name);
    }
    data->setText(names.join(QLatin1Char('\n')));
    QGuiApplication::clipboard()->setMimeData(data);
    UpdateEditActions();
}

void TMainForm::CutChosen() {
    if (view_->Chosen.empty()) {
        return;
    }
    // Copying has to come first, because a successful deletion clears the choice that the copy is
    // made from.
    CopyChosen();
    DeleteObjects(view_->Chosen, true);
}

void TMainForm::Paste() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data != nullptr && data->hasFormat(kObjectsMime)) {
        const QByteArray bytes = data->data(kObjectsMime);
        // Both flags are off: these are not duplicates, and the copies go beside the existing
        // objects, not to the mouse.
        PasteCopied(RecordBytes(bytes.begin(), bytes.end()), false, false);
    }
}

void TMainForm::DuplicateChosen() {
    if (!view_->Chosen.empty()) {
        // Goes straight from the model to the paste, so whatever the clipboard holds is left
        // untouched.
        PasteCopied(CopyObjects(*model_, view_->Chosen), true, false);
    }
}

// Fills in the point only when it returns true. The test is against the visible part of the scroll
// area, so a mouse over a scrolled-away part of the drawing doesn't count.
bool TMainForm::MouseOnDrawing(QPoint& at) const {
    const QPoint global = QCursor::pos();
    const QWidget* area = MainScrollBox->viewport();
    if (!area->isVisible() || !area->rect().contains(area->mapFromGlobal(global))) {
        return false;
    }
    at = Image1->ToDrawing(QPointF(Image1->mapFromGlobal(global))).toPoint();
    return true;
}

void TMainForm::PasteCopied(const RecordBytes& copied, bool duplicate, bool atMouse) {
    int32_t dx = 0;
    int32_t dy = 0;
    QPoint at;
    int32_t x = 0;
    int32_t y = 0;
    // Without a corner there is nothing to place, so bytes that yield none end the paste before a
    // command is made.
    if (!CopiedCorner(copied, x, y)) {
        return;
    }
    // With the mouse at (200, 150) and the copied corner at (40, 60), dx = 200 - 24 - 40 = 136 and
    // dy = 150 - 24 - 60 = 66, so the corner lands at (176, 126). If the mouse is off the drawing,
    // even a keyed paste falls back to the place beside.
    if (atMouse && MouseOnDrawing(at)) {
        // The copies' common corner half a picture up and left of the mouse, as a placed object
        // stands centred under it.
        dx = at.x() - kIconSize / 2 - x;
        dy = at.y() - kIconSize / 2 - y;
    } else {
        BesideOffset(*model_, copied, dx, dy);
    }
    auto paste = std::make_unique<PasteObjectsCommand>(copied, dx, dy, duplicate);
    // Stays valid throughout: moving the pointer doesn't move the object, which afterwards belongs
    // either to the local command, on failure, or to the history, on success.
    const PasteObjectsCommand& pasted = *paste;
    std::unique_ptr<ModelCommand> command = std::move(paste);
    if (!Perform(command)) {
        if (pasted.TooManyObjects()) {
            ShowObjectLimit();
        } else if (pasted.TooManyTypes()) {
            ShowRequestTypeLimit();
        }
        return;
    }
    const std::vector<uint8_t> objects = pasted.Pasted();
    // After Perform, whose refresh clears the choice when objects are added. The new copies end up
    // chosen, ready to be dragged or deleted.
    Choose(objects);
    if (!objects.empty()) {
        const CQSObject* first = model_->Object(objects.front());
        const QPoint centre =
            Image1->ToWidget(QPoint(first->x + kIconSize / 2, first->y + kIconSize / 2));
        // Takes widget coordinates, hence the conversion from drawing units, and leaves a margin
        // of one picture's size around the first copy.
        MainScrollBox->ensureVisible(centre.x(), centre.y(), kIconSize, kIconSize);
    }
}

// ---------------------------------------------------------------------------------------------
// Zoom

qreal TMainForm::Zoom() const {
    return Image1->Zoom();
}

// Keeps the drawing point under the anchor where it is on the screen. The anchor is in the
// viewport's coordinates. At zoom 1 with the drawing at x = -100 and the anchor at 200, the point
// is 300. At zoom 2 it lies at 600, so the bar is set to 600 - 200 = 400.
void TMainForm::SetZoom(qreal zoom, const QPoint& anchor) {
    zoom = std::clamp(zoom, kZoomSteps.front(), kZoomSteps.back());
    const qreal old = Image1->Zoom();
    if (zoom == old) {
        return;
    }
    // Worked out with the old zoom and position, before the calls below change them.
    const QPointF point = QPointF(anchor - Image1->pos()) / old;
    Image1->SetZoom(zoom);
    FitDrawing();
    DrawScheme();
    // Scroll bars cut a value to their current range, so they are set after the drawing has been
    // fitted to the new zoom.
    MainScrollBox->horizontalScrollBar()->setValue(qRound(point.x() * zoom) - anchor.x());
    MainScrollBox->verticalScrollBar()->setValue(qRound(point.y() * zoom) - anchor.y());
    UpdateEditActions();
}

void TMainForm::ZoomStep(bool in) {
    // About the mouse over the drawing, otherwise about the middle of what is shown.
    const QWidget* area = MainScrollBox->viewport();
    QPoint anchor = area->mapFromGlobal(QCursor::pos());
    if (!area->rect().contains(anchor)) {
        anchor = area->rect().center();
    }
    SetZoom(NextZoom(Zoom(), in), anchor);
}

void TMainForm::ZoomIn() {
    ZoomStep(true);
}

void TMainForm::ZoomOut() {
    ZoomStep(false);
}

void TMainForm::ZoomWheel(bool in, const QPoint& anchor) {
    // The wheel brings its own anchor, so the cursor isn't consulted as in ZoomStep.
    SetZoom(NextZoom(Zoom(), in), anchor);
}

void TMainForm::ZoomToFit() {
    const QRect scheme = view_->ExportArea();
    // An empty area would also mean dividing by zero below.
    if (scheme.isEmpty()) {
        return;
    }
    const QSize area = MainScrollBox->viewport()->size();
    // The tighter direction decides. A viewport of 800 by 600 and a scheme of 1000 by 500 give 0.8
    // and 1.2, so the zoom is 0.8. The result need not be one of the steps.
    const qreal zoom = std::clamp(
        std::min(qreal(area.width()) / scheme.width(), qreal(area.height()) / scheme.height()),
        kZoomSteps.front(), kZoomSteps.back());
    SetZoom(zoom, QPoint(0, 0));
    // Converted after SetZoom, since widget coordinates depend on the zoom. The bars are set even
    // if the zoom didn't change, which brings a scrolled-away scheme back into view.
    const QPoint corner = Image1->ToWidget(scheme.topLeft());
    MainScrollBox->horizontalScrollBar()->setValue(corner.x());
    MainScrollBox->verticalScrollBar()->setValue(corner.y());
}

void TMainForm::ZoomToActualSize() {
    const QWidget* area = MainScrollBox->viewport();
    QPoint anchor = area->mapFromGlobal(QCursor::pos());
    if (!area->rect().contains(anchor)) {
        anchor = area->rect().center();
    }
    SetZoom(1.0, anchor);
}

// ---------------------------------------------------------------------------------------------
// The scheme as a file

void TMainForm::SaveSchemeCommand() {
    if (model_->ObjectCount() == 0) {
        return;
    }
    const QString path = prompts_.SaveFileName(
        this, QStringLiteral("Рисунок SVG (*.svg)|*.svg|Рисунок PNG (*.png)|*.png"),
        QStringLiteral("svg"));
    // An empty path means no file was picked and ends quietly. Only a failed save is reported.
    if (!path.isEmpty() && !view_->SaveScheme(path)) {
        ShowFileError(QStringLiteral("Невозможно открыть файл \"%1\" для записи.").arg(path));
    }
}
