/*
 * Draws a queuing model as pictures, names and arrows, tells which object or link lies under a
 * point, and copies or exports the drawing. CQSView does the drawing and hit testing in unzoomed
 * drawing coordinates; SchemeImage is the widget that keeps the finished bitmap at screen density
 * times zoom and passes mouse events on in drawing coordinates. PaintScheme is the common path for
 * screen, clipboard, PNG and SVG, while the SchemeImage overloads of DrawObject and DrawLink add
 * one item to the kept bitmap. The accessibility classes read the same model on demand, so object
 * indexes, child indexes and the indexes in events have to stay the same numbers.
 */
#include "gui/editor/qsview.h"

#include "analysis/application_data.h"
#include "engine/queuing_system.h"
#include "engine/run_snapshot.h"
#include "gui/common/pictures.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBuffer>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QStringList>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// An object's picture with a pixel for each pixel it covers at the ratio (the zoom may make it
// less than 1, where a painter of the picture itself would not scale down).
QImage Rendered(int kind, qreal ratio) {
    // The side is rounded to whole pixels and kept at 1 or more: a ratio of 1.25 gives 60 pixels,
    // 0.5 gives 24.
    const int side = qMax(1, qRound(48 * ratio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        PaintObjectPicture(painter, kind, QRectF(0, 0, side, side));
    }
    // Set after the painting, which therefore works in raw pixels from 0 to side. From here on the
    // image counts as about 48 logical units wide whatever its pixel count.
    image.setDevicePixelRatio(ratio);
    return image;
}

// The refusal sink is told from an ordinary one by address, so the object has to be the model's
// own and not a copy of it.
QString KindName(const CQueuingSystem& model, const CQSObject& object) {
    switch (object.kind) {
    case okGenerator:
        return QStringLiteral("Генератор");
    case okQueue:
        return QStringLiteral("Накопитель");
    case okChannel:
        return QStringLiteral("Канал");
    default:
        return &object == model.RefusalDispose() ? QStringLiteral("Сток отказов")
                                                 : QStringLiteral("Сток");
    }
}

// One object of the scheme as the accessibility bus sees it: its name, its kind and where its
// requests go, and its square on the screen.
class SchemeObjectAccessible final : public QAccessibleInterface {
public:
    // The interface stands for a position in the model, not for one particular object: after the
    // model changes, the same index may describe another object or none.
    SchemeObjectAccessible(SchemeImage* scheme, uint8_t index) : scheme_(scheme), index_(index) {}

    bool isValid() const override { return scheme_ != nullptr && Object() != nullptr; }
    // No QObject stands behind a scheme object, so Qt cannot tie the interface's lifetime to one;
    // SchemeAccessible registers it and deletes it by id instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return scheme_ ? scheme_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(scheme_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Graphic; }

    QString text(QAccessible::Text t) const override {
        const CQSObject* object = Object();
        if (object == nullptr) {
            return {};
        }
        if (t == QAccessible::Name) {
            return QString::fromStdString(object->name);
        }
        if (t != QAccessible::Description) {
            return {};
        }
        // Object() returned an object, which means that the scheme, its view and the shown model
        // are all present here.
        const CQueuingSystem& model = *scheme_->View()->ShownModel;
        QString text = KindName(model, *object);
        QStringList receivers;
        for (uint8_t r : object->receivers) {
            if (r < model.ObjectCount()) {
                receivers << QString::fromStdString(model.Object(r)->name);
            }
        }
        if (!receivers.isEmpty()) {
            text += QStringLiteral(", заявки уходят в: ") + receivers.join(QStringLiteral(", "));
        }
        return text;
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        const CQSObject* object = Object();
        if (object == nullptr) {
            return {};
        }
        // The square is scaled to widget coordinates first and then moved to the screen, so the
        // reported size follows the zoom as the drawn square does.
        const QRect square =
            scheme_->ToWidget(QRect(object->x, object->y, CQSView::IconSize, CQSView::IconSize));
        return QRect(scheme_->mapToGlobal(square.topLeft()), square.size());
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        state.focusable = true;
        state.selectable = true;
        const CQSView* view = scheme_ ? scheme_->View() : nullptr;
        const bool current = scheme_ && scheme_->Current() == index_;
        state.focused = current && scheme_->hasFocus();
        // Four marks count as selected: the current object, the source picked for a link, the
        // view's Selected object and membership in the Chosen list. A change to one of them alters
        // this answer without an event of its own; TellChosen announces changes of the list.
        state.selected =
            current || (view != nullptr && (view->LinkSource == index_ ||
                                            view->Selected == index_ || view->IsChosen(index_)));
        state.invisible = !isValid() || !scheme_->isVisible();
        return state;
    }

private:
    // Looked up afresh at each call, because the interface can outlive the object, the shown model
    // or the widget. Null covers all of these cases, and the callers turn it into empty text, an
    // empty rectangle or an invalid state.
    const CQSObject* Object() const {
        if (scheme_ == nullptr || scheme_->View() == nullptr) {
            return nullptr;
        }
        const CQueuingSystem* model = scheme_->View()->ShownModel;
        return model != nullptr && index_ < model->ObjectCount() ? model->Object(index_) : nullptr;
    }

    // Becomes null by itself when the widget is destroyed, while an assistive client may still
    // hold this interface.
    QPointer<SchemeImage> scheme_;
    uint8_t index_;
};

// The drawing: named "Схема модели", described by the current object and the picked link
// source, with the objects as its children in index order.
class SchemeAccessible final : public QAccessibleWidget {
public:
    explicit SchemeAccessible(SchemeImage* scheme)
        : QAccessibleWidget(scheme, QAccessible::Canvas) {}
    ~SchemeAccessible() override {
        // The children are held by Qt's registry under their ids and have no QObject whose end
        // would remove them, so they have to be taken out here.
        for (QAccessible::Id id : children_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override {
        const CQueuingSystem* model = Model();
        return model != nullptr ? model->ObjectCount() : 0;
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        // Each object keeps one interface, so the bus sees the same child each time.
        while (int(children_.size()) <= index) {
            // Interfaces are made in index order up to the one asked for, so that a position in
            // children_ equals the object's index. Asking for child 4 first creates 0 to 4.
            auto* object = new SchemeObjectAccessible(Scheme(), uint8_t(children_.size()));
            // Registration hands the interface over to Qt, so just the id is kept here and the
            // destructor gives it back through that id.
            children_.push_back(QAccessible::registerAccessibleInterface(object));
        }
        return QAccessible::accessibleInterface(children_[std::size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t i = 0; i < children_.size(); ++i) {
            if (QAccessible::accessibleInterface(children_[i]) == child) {
                // The list does not shrink when the model does, so an interface left from a larger
                // model is found here but reported as no child.
                return int(i) < childCount() ? int(i) : -1;
            }
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // The view may be null here; childCount() is then 0 and the loop below does not touch it.
        const CQSView* view = Scheme()->View();
        const QPoint at =
            Scheme()->ToDrawing(QPointF(Scheme()->mapFromGlobal(QPoint(x, y)))).toPoint();
        // The object drawn last lies on top, as for a click.
        for (int i = childCount() - 1; i >= 0; --i) {
            if (view->IsOnObject(uint8_t(i), at.x(), at.y())) {
                return child(i);
            }
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        // The value 255 stands for no current object. An object count held in 8 bits is at most
        // 255, so the comparison rejects it without a separate test.
        const uint8_t current = Scheme()->Current();
        return current < childCount() ? child(current) : nullptr;
    }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Description) {
            // The other texts come from the widget itself; the name is the one the SchemeImage
            // constructor sets.
            return QAccessibleWidget::text(t);
        }
        const CQueuingSystem* model = Model();
        if (model == nullptr) {
            return {};
        }
        QStringList parts;
        const uint8_t current = Scheme()->Current();
        if (current < model->ObjectCount()) {
            const CQSObject& object = *model->Object(current);
            parts << QStringLiteral("Текущий объект: ") + KindName(*model, object) +
                         QStringLiteral(" ") + QString::fromStdString(object.name);
        }
        // A model was found above, so the view exists. An unset source fails the range test below,
        // and with neither part present the description is empty.
        const uint8_t source = Scheme()->View()->LinkSource;
        if (source < model->ObjectCount()) {
            parts << QStringLiteral("источник связи: ") +
                         QString::fromStdString(model->Object(source)->name);
        }
        return parts.join(QStringLiteral("; "));
    }

private:
    SchemeImage* Scheme() const { return static_cast<SchemeImage*>(widget()); }
    const CQueuingSystem* Model() const {
        return Scheme()->View() != nullptr ? Scheme()->View()->ShownModel : nullptr;
    }

    // Mutable because Qt asks for children through const methods, while the interfaces are created
    // at the first request.
    mutable std::vector<QAccessible::Id> children_;
};

// Qt offers class names to the installed factories, and null means that this one does not serve
// the object. The match is on the text of the class name, so renaming SchemeImage without changing
// it here would silently lose the object children.
QAccessibleInterface* SchemeAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("SchemeImage") && object != nullptr && object->isWidgetType()) {
        return new SchemeAccessible(static_cast<SchemeImage*>(object));
    }
    return nullptr;
}

} // namespace

SchemeImage::SchemeImage(QWidget* parent) : QWidget(parent) {
    // The static initialiser runs once however many drawings are made, so the factory is not
    // installed a second time. The value itself carries nothing.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(SchemeAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setObjectName(QStringLiteral("Image1"));
    setAccessibleName(QStringLiteral("Схема модели"));
    // The keyboard reaches the drawing, to choose an object and act on it; a click gives it the
    // keys too, so Delete acts on the object clicked.
    setFocusPolicy(Qt::StrongFocus);
    // Promises Qt that paintEvent covers the whole widget, so Qt does not clear it first. The
    // white fill in paintEvent keeps that promise where the picture is smaller than the widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Gives the widget a real bitmap from the start, since Begin opens a painter on picture_
    // without testing it.
    SetDrawingSize(QSize(100, 100));
}

// The pixel size includes both density and zoom, but the image is told just the density, so
// whoever paints drawing coordinates into it has to scale by the zoom, as Begin and DrawScheme do.
// A 100 by 100 drawing at density 1.5 and zoom 0.5 takes 75 by 75 pixels and shows as 50 by 50
// units.
QImage SchemeImage::BlankPicture(const QSize& size) const {
    const qreal ratio = devicePixelRatioF();
    const qreal scale = ratio * zoom_;
    QImage picture(
        QSize(qMax(1, qCeil(size.width() * scale)), qMax(1, qCeil(size.height() * scale))),
        QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::white);
    return picture;
}

// Keeps what was already drawn: the old picture is laid at the top left of the new one, where a
// larger size leaves white around it and a smaller one cuts it off. The first call, from the
// constructor, has no old picture to carry over.
void SchemeImage::SetDrawingSize(const QSize& size) {
    QImage picture = BlankPicture(size);
    if (!picture_.isNull()) {
        QPainter painter(&picture);
        painter.drawImage(QPoint(0, 0), picture_);
    }
    picture_ = std::move(picture);
    drawingSize_ = size;
    setFixedSize(ToWidget(QRect(QPoint(0, 0), size)).size());
    update();
}

void SchemeImage::SetZoom(qreal zoom) {
    if (zoom == zoom_) {
        return;
    }
    zoom_ = zoom;
    // Unlike a change of size, a change of zoom drops the drawn content, because the old pixels
    // belong to another scale. The widget shows white until the scheme is drawn again, for example
    // by CQSView::DrawScheme.
    picture_ = BlankPicture(drawingSize_);
    setFixedSize(ToWidget(QRect(QPoint(0, 0), drawingSize_)).size());
    update();
}

QPoint SchemeImage::ToWidget(const QPoint& drawing) const {
    return QPoint(qRound(drawing.x() * zoom_), qRound(drawing.y() * zoom_));
}

// The size is rounded by itself and not derived from two rounded corners, so equal squares stay
// equal wherever they lie. At zoom 1.25 a width of 10 becomes 13 at every position.
QRect SchemeImage::ToWidget(const QRect& drawing) const {
    return QRect(ToWidget(drawing.topLeft()),
                 QSize(qRound(drawing.width() * zoom_), qRound(drawing.height() * zoom_)));
}

void SchemeImage::SetPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

// Takes a painter that is not active yet and leaves it open on the kept bitmap in drawing
// coordinates. The caller has to end it before the widget repaints; DrawObject and DrawLink do so
// by closing a block before update().
void SchemeImage::Begin(QPainter& painter) {
    painter.begin(&picture_);
    painter.scale(zoom_, zoom_);
}

// Both lists have to be sorted, as the symmetric difference requires. Going from {1, 3} to {3, 5}
// reports 1 and 5 and leaves 3 alone.
void SchemeImage::TellChosen(const std::vector<uint8_t>& before,
                             const std::vector<uint8_t>& after) {
    if (!QAccessible::isActive()) {
        return;
    }
    std::vector<uint8_t> changed;
    std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                  std::back_inserter(changed));
    QAccessible::State state;
    // The event names the flag that changed, not its new value. A listener reads the value back
    // through state(), so the view's Chosen list should already be the new one when this is
    // called.
    state.selected = true;
    for (uint8_t object : changed) {
        QAccessibleStateChangeEvent event(this, state);
        event.setChild(object);
        QAccessible::updateAccessibility(&event);
    }
}

void SchemeImage::SetCurrent(uint8_t object) {
    if (object == current_) {
        return;
    }
    // Stored before the events go out, because a listener answers them by asking for the
    // description or the focused child, and both are worked out from this value.
    current_ = object;
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessibleEvent described(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&described);
    // Focus is reported just while the drawing has the keyboard; otherwise a screen reader would
    // be pulled away from the control in use. The value 255 means no object and has no child to
    // point at.
    if (object != 255 && hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(object);
        QAccessible::updateAccessibility(&focus);
    }
}

void SchemeImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // The picture was drawn at the zoomed size: a pixel of it for each pixel of the screen.
    painter.drawImage(QPoint(0, 0), picture_);
}

// At a zoom of 1 the original event goes straight to the signal. Otherwise the receivers get a
// copy whose position is in drawing coordinates, while the scene and global positions stay
// untouched for work on the screen.
void SchemeImage::Pass(QMouseEvent* event, void (SchemeImage::*signal)(QMouseEvent*)) {
    if (zoom_ == 1.0) {
        (this->*signal)(event);
        return;
    }
    QMouseEvent mapped(event->type(), ToDrawing(event->position()), event->scenePosition(),
                       event->globalPosition(), event->button(), event->buttons(),
                       event->modifiers(), event->pointingDevice());
    (this->*signal)(&mapped);
    // The receivers accepted or ignored the copy, and Qt looks at the original, so the answer has
    // to be carried back.
    event->setAccepted(mapped.isAccepted());
}

void SchemeImage::keyPressEvent(QKeyEvent* event) {
    // Key events arrive already accepted. Clearing the flag first makes acceptance a sign that a
    // KeyDown receiver used the key; unused keys go on to QWidget and from there to the parent.
    event->ignore();
    emit KeyDown(event);
    if (!event->isAccepted()) {
        QWidget::keyPressEvent(event);
    }
}

void SchemeImage::mousePressEvent(QMouseEvent* event) {
    Pass(event, &SchemeImage::MouseDown);
}

void SchemeImage::mouseMoveEvent(QMouseEvent* event) {
    Pass(event, &SchemeImage::MouseMove);
}

void SchemeImage::mouseReleaseEvent(QMouseEvent* event) {
    Pass(event, &SchemeImage::MouseUp);
}

void SchemeImage::mouseDoubleClickEvent(QMouseEvent* event) {
    Pass(event, &SchemeImage::DoubleClick);
}

DragGhost::DragGhost(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DragImage"));
    // The ghost lies under the pointer during a drag, so mouse events have to pass through it to
    // the widget below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(CQSView::IconSize, CQSView::IconSize);
    hide();
}

// The squares are in the ghost's own coordinates and should start at 0, 0, since just the size of
// their union is used. Squares of 48 at (0, 0) and (60, 20) make a ghost of 108 by 68; an empty
// list leaves 1 by 1.
void DragGhost::SetOutlines(const std::vector<QRect>& squares) {
    squares_ = squares;
    QRect all;
    for (const QRect& square : squares_) {
        all |= square;
    }
    setFixedSize(all.size().expandedTo(QSize(1, 1)));
    update();
}

void DragGhost::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    if (squares_.empty()) {
        // A pen one pixel wide draws a rectangle one pixel wider and higher than its size, so the
        // size is cut by one to keep the right and bottom sides visible.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    for (const QRect& square : squares_) {
        painter.drawRect(square.adjusted(0, 0, -1, -1));
    }
}

CQSView::CQSView()
    : NameFont(QStringLiteral("Sans Serif"), 8), RunFont(QStringLiteral("Sans Serif"), 7) {
    PreparePictures(1.0);
}

// One set of pictures is kept, for the last ratio used. Objects painted in one pass share a ratio
// and return at the first test; a switch between screen and export renders the four pictures
// again.
void CQSView::PreparePictures(qreal devicePixelRatio) {
    if (devicePixelRatio == picturesRatio_) {
        return;
    }
    picturesRatio_ = devicePixelRatio;
    GeneratorPicture = Rendered(okGenerator, devicePixelRatio);
    ChannelPicture = Rendered(okChannel, devicePixelRatio);
    QueuePicture = Rendered(okQueue, devicePixelRatio);
    DisposePicture = Rendered(okDispose, devicePixelRatio);
}

bool CQSView::Valid(uint8_t i) const {
    return ShownModel != nullptr && i < ShownModel->ObjectCount();
}

const QImage& CQSView::PictureOf(uint8_t kind) const {
    switch (kind) {
    case okGenerator:
        return GeneratorPicture;
    case okChannel:
        return ChannelPicture;
    case okQueue:
        return QueuePicture;
    default:
        return DisposePicture;
    }
}

// A name over the limit becomes its first 11 characters and an ellipsis, 12 in all. NameOverhang
// measures this same short form, so the two have to stay in step.
QString CQSView::ShownName(const std::string& name) {
    const QString text = QString::fromStdString(name);
    if (text.size() > MaxNameLength) {
        return text.left(11) + QChar(0x2026);
    }
    return text;
}

void CQSView::PaintScheme(QPainter& painter, bool marks, bool vector) {
    if (ShownModel == nullptr) {
        return;
    }
    const uint8_t count = ShownModel->ObjectCount();
    for (uint8_t i = 0; i < count; ++i) {
        DrawObject(i, painter, marks, vector);
    }
    // A second pass after the objects: drawn in the first one, an arrow would be covered by the
    // picture of an object with a higher index.
    for (uint8_t i = 0; i < count; ++i) {
        const CQSObject* object = ShownModel->Object(i);
        for (uint8_t r = 0; r < object->receiverCount; ++r) {
            DrawLink(i, object->receivers[r], painter, Qt::SolidLine);
        }
        if (object->kind == okChannel) {
            const auto* channel = static_cast<const CChannel*>(object);
            // The reserve link is shown dotted, and just while failures are switched on for the
            // channel. The kind was tested first because the cast itself checks nothing.
            if (channel->failuresOn != 0 && channel->reserve != kNone) {
                DrawLink(i, channel->reserve, painter, Qt::DotLine);
            }
        }
    }
    // A run's figures go on top, so that no arrow crosses them.
    if (RunState != nullptr) {
        for (uint8_t i = 0; i < count; ++i) {
            DrawRunState(i, painter);
        }
    }
    if (marks) {
        DrawMark(Current, painter, false);
        DrawMark(LinkSource, painter, true);
    }
}

bool CQSView::IsChosen(uint8_t i) const {
    // A binary search, so Chosen has to be kept sorted; in an unsorted list a chosen object could
    // be missed and lose its highlight.
    return std::binary_search(Chosen.begin(), Chosen.end(), i);
}

void CQSView::DrawScheme(SchemeImage& target) {
    // An empty DrawArea stands for the whole drawing. Otherwise just that size, from the top left
    // corner, is painted afresh.
    const QSize size = DrawArea.isEmpty() ? target.DrawingSize() : DrawArea.size();
    QImage scheme = target.BlankPicture(size);
    {
        QPainter painter(&scheme);
        painter.scale(target.Zoom(), target.Zoom());
        PaintScheme(painter, true, false);
    }
    // A picture of the full size replaces the kept one. A smaller one is laid over its top left
    // part and the rest stays as it was; that painter is not scaled, because the new picture
    // already has the zoom in its pixels.
    if (scheme.size() == target.Picture().size()) {
        target.SetPicture(std::move(scheme));
    } else {
        QPainter painter(&target.EditPicture());
        painter.drawImage(QPoint(0, 0), scheme);
        painter.end();
        target.update();
    }
}

void CQSView::DrawObject(uint8_t i, SchemeImage& target) {
    {
        QPainter painter;
        target.Begin(painter);
        DrawObject(i, painter);
    }
    target.update();
}

void CQSView::DrawObject(uint8_t i, QPainter& painter, bool marks, bool vector) {
    if (!Valid(i)) {
        return;
    }
    CQSObject* object = ShownModel->Object(i);
    const int32_t x = object->x;
    const int32_t y = object->y;

    if (marks && IsChosen(i)) {
        // Filled before the picture is drawn, so that the highlight shows behind it.
        painter.fillRect(QRect(x, y, IconSize, IconSize), QColor(204, 228, 247));
    }
    if (vector) {
        PaintObjectPicture(painter, object->kind, QRectF(x, y, IconSize, IconSize));
    } else {
        // The rendered pictures follow the pixels the square takes: the picture's density and
        // the zoom.
        PreparePictures(painter.device()->devicePixelRatioF() * painter.worldTransform().m11());
        painter.drawImage(QRectF(x, y, IconSize, IconSize), PictureOf(object->kind));
    }

    const QString text = ShownName(object->name);
    painter.setFont(NameFont);
    const QFontMetrics metrics = painter.fontMetrics();
    // The name is centred on the square and may stick out on both sides: a text 60 wide on a
    // square of 48 starts 6 to the left of it. NameOverhang gives the largest such excess.
    const int32_t left = x + (IconSize - metrics.horizontalAdvance(text)) / 2;
    // The font height is the em size in pixels, not the taller cell; the cell starts at top.
    const int32_t top = y + IconSize - std::abs(painter.fontInfo().pixelSize()) - 2;
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::TransparentMode);
    // drawText takes the base line, so the ascent is added to the top worked out above.
    painter.drawText(QPoint(left, top + metrics.ascent()), text);

    if (marks && i == Selected) {
        // An inverting dotted outline shows on any background and disappears when drawn twice.
        painter.save();
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(x, y, IconSize - 1, IconSize - 1));
        painter.restore();
    }
}

namespace {

const QColor kRunInk(30, 30, 30);
const QColor kRunFaint(110, 110, 110);
const QColor kQueueBar(236, 162, 32);
const QColor kBusyDevice(52, 120, 210);
const QColor kFailed(200, 40, 40);
const QColor kActed(255, 140, 0);

QString Count(uint32_t n) {
    return QString::number(n);
}

// A run's text at left, top on white, so that an arrow under it does not cross it out.
void RunText(QPainter& painter, int32_t left, int32_t top, const QString& text) {
    const QFontMetrics metrics = painter.fontMetrics();
    painter.fillRect(QRect(left, top, metrics.horizontalAdvance(text), metrics.height()),
                     Qt::white);
    painter.drawText(QPoint(left, top + metrics.ascent()), text);
}

// The same centred on the object's middle.
void CentredText(QPainter& painter, int32_t x, int32_t top, const QString& text) {
    const QFontMetrics metrics = painter.fontMetrics();
    RunText(painter, x + (CQSView::IconSize - metrics.horizontalAdvance(text)) / 2, top, text);
}

} // namespace

// Shows figures for an object just when a snapshot was taken and its entry at this index has the
// same kind, so a snapshot that does not fit the model draws nothing there. PaintScheme has
// already made sure that the run state, the model and the index exist.
void CQSView::DrawRunState(uint8_t i, QPainter& painter) const {
    const RunSnapshot& state = *RunState;
    if (!state.taken || i >= state.objects.size()) {
        return;
    }
    const CQSObject* object = ShownModel->Object(i);
    const ObjectSnapshot& shot = state.objects[i];
    if (shot.kind != object->kind) {
        return;
    }
    const int32_t x = object->x;
    const int32_t y = object->y;
    const int32_t below = y + IconSize + 2;
    // The tests that return early come before this save. The cases below leave by break, so that
    // they reach the restore at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBackgroundMode(Qt::TransparentMode);
    QFont small = RunFont;
    QFont bold = RunFont;
    bold.setPointSizeF(RunFont.pointSizeF() + 1.0);
    bold.setBold(true);
    switch (object->kind) {
    case okGenerator:
        painter.setFont(small);
        painter.setPen(kRunInk);
        CentredText(painter, x, below, QStringLiteral("создано ") + Count(shot.count));
        break;
    case okDispose: {
        // The refusal dispose in its own colour, so the refused stand apart from the served.
        const bool refusals = object == ShownModel->RefusalDispose();
        painter.setFont(small);
        painter.setPen(refusals ? kFailed : kRunInk);
        CentredText(painter, x, below,
                    (refusals ? QStringLiteral("отказов ") : QStringLiteral("принято ")) +
                        Count(shot.count));
        break;
    }
    case okQueue: {
        // The bar is scaled to the longest the queue has been.
        const QRect bar(x, below, IconSize, 7);
        painter.setPen(kRunFaint);
        painter.setBrush(Qt::white);
        painter.drawRect(bar.adjusted(0, 0, -1, -1));
        // At least 1, so that a queue that has held nothing does not divide by zero.
        const uint32_t most = std::max<uint32_t>(shot.most, 1);
        // The product is taken in 64 bits, as a long queue could overflow 32, and the result is
        // held within the frame. With a square of 48, a length of 5 and a longest of 20, the bar
        // is 46 * 5 / 20 = 11 pixels.
        const int32_t filled =
            int32_t(std::min<uint64_t>(uint64_t(IconSize - 2) * shot.count / most, IconSize - 2));
        if (filled > 0) {
            painter.fillRect(QRect(x + 1, below + 1, filled, bar.height() - 2), kQueueBar);
        }
        // The length, and after it the longest so far in small type, centred on one base line.
        const QString length = Count(shot.count);
        const QString longest = QStringLiteral("  макс. ") + Count(shot.most);
        // Measured for the device being painted, since a font given in points takes different
        // widths on a screen and in an exported picture.
        const QFontMetrics boldMetrics(bold, painter.device());
        const QFontMetrics smallMetrics(small, painter.device());
        const int32_t wide =
            boldMetrics.horizontalAdvance(length) + smallMetrics.horizontalAdvance(longest);
        const int32_t left = x + (IconSize - wide) / 2;
        painter.setFont(bold);
        painter.setPen(kRunInk);
        RunText(painter, left, below + 9, length);
        painter.setFont(small);
        painter.setPen(kRunFaint);
        // RunText takes the top of the text, so the difference of the two ascents lowers the
        // smaller font until both base lines meet.
        RunText(painter, left + boldMetrics.horizontalAdvance(length),
                below + 9 + boldMetrics.ascent() - smallMetrics.ascent(), longest);
        break;
    }
    case okChannel: {
        // One cell per device: filled while it serves, crossed out while the channel is failed.
        const int32_t devices = int32_t(shot.most);
        // Cells shrink as devices are added, between 10 and 2 pixels, and then wrap. On a square
        // of 48, 3 devices get cells of 10 in a row 30 wide, 7 get cells of 6, and 30 get cells of
        // 2 with 24 in a row and so two rows. No devices gives a cell of 0, which the divisions
        // below guard against.
        const int32_t cell = devices > 0 ? std::clamp(IconSize / devices, 2, 10) : 0;
        const int32_t wide = std::min(IconSize, cell * devices);
        const int32_t left = x + (IconSize - wide) / 2;
        const int32_t perRow = cell > 0 ? std::max(1, wide / cell) : 1;
        const int32_t rows = devices > 0 ? (devices + perRow - 1) / perRow : 0;
        for (int32_t d = 0; d < devices; ++d) {
            const QRect box(left + (d % perRow) * cell, below + (d / perRow) * cell, cell, cell);
            const bool busy = state.DeviceBusy(i, uint8_t(d));
            painter.setPen(shot.failed ? kFailed : kRunFaint);
            painter.setBrush(busy ? QBrush(kBusyDevice) : QBrush(Qt::white));
            painter.drawRect(box.adjusted(0, 0, -1, -1));
            // In a cell under 4 pixels the cross would fill the whole inside and hide whether the
            // device is busy; the red border still tells of the failure.
            if (shot.failed && cell >= 4) {
                painter.drawLine(box.topLeft(), box.bottomRight() - QPoint(1, 1));
                painter.drawLine(box.topRight() - QPoint(1, 0), box.bottomLeft() - QPoint(0, 1));
            }
        }
        if (shot.failed) {
            // The picture too says that the channel is being repaired.
            painter.setPen(QPen(kFailed, 1, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRect(x - 1, y - 1, IconSize + 1, IconSize + 1));
        }
        painter.setFont(small);
        painter.setPen(shot.failed ? kFailed : kRunInk);
        const QString load =
            QStringLiteral("загрузка ") + QString::fromStdString(FormatValue(shot.utilisation));
        // The text follows the last row of cells, so it moves down as rows are added and sits
        // right under the square when there are no devices.
        CentredText(painter, x, below + rows * cell + 1,
                    shot.failed ? QStringLiteral("отказ, ") + load : load);
        break;
    }
    default:
        break;
    }
    if (i == RunActed) {
        // A bar over the picture, clear of the names and figures around it.
        painter.fillRect(QRect(x, y - 6, IconSize, 4), kActed);
    }
    painter.restore();
}

void CQSView::DrawMark(uint8_t i, QPainter& painter, bool linkSource) const {
    if (!Valid(i)) {
        return;
    }
    const CQSObject* object = ShownModel->Object(i);
    // Just outside the picture's square, clear of the arrows' ends on its sides.
    const QRect frame(object->x - 3, object->y - 3, IconSize + 5, IconSize + 5);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    if (linkSource) {
        painter.setPen(QPen(QColor(0, 90, 200), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    } else {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    }
    painter.drawRect(frame);
    painter.restore();
}

// Finds where the line between the two centres leaves one square and enters the other. With
// squares of 48 at (0, 0) and (200, 100), t is 100 * 24 / 200 = 12, so the line goes from (48, 36)
// to (200, 112), and its slope of 0.5 is that of the centres. An invalid index gives four zeros.
void CQSView::LinkEnds(uint8_t a, uint8_t b, int32_t& x1, int32_t& y1, int32_t& x2,
                       int32_t& y2) const {
    x1 = y1 = x2 = y2 = 0;
    if (!Valid(a) || !Valid(b)) {
        return;
    }
    const CQSObject* from = ShownModel->Object(a);
    const CQSObject* to = ShownModel->Object(b);
    x1 = from->x;
    y1 = from->y;
    x2 = to->x;
    y2 = to->y;
    const int32_t dx = std::abs(x2 - x1);
    const int32_t dy = std::abs(y2 - y1);
    const int32_t h = IconSize / 2;
    // Squares that overlap or nearly touch have no useful side to join, so the line goes from
    // centre to centre. Past this test the larger of dx and dy exceeds IconSize, which keeps the
    // divisions below away from zero.
    if (dx <= IconSize && dy <= IconSize) {
        x1 += h;
        y1 += h;
        x2 += h;
        y2 += h;
    } else if (dx > dy) {
        const int32_t t = dy * h / dx;
        if (x2 > x1) {
            x1 += IconSize;
        } else {
            x2 += IconSize;
        }
        if (y2 > y1) {
            y1 += h + t;
            y2 += h - t;
        } else {
            y1 += h - t;
            y2 += h + t;
        }
    } else {
        // Equal distances come here too: t is then h, and the line meets the squares at their
        // corners.
        const int32_t t = dx * h / dy;
        if (y2 > y1) {
            y1 += IconSize;
        } else {
            y2 += IconSize;
        }
        if (x2 > x1) {
            x1 += h + t;
            x2 += h - t;
        } else {
            x1 += h - t;
            x2 += h + t;
        }
    }
}

void CQSView::DrawLink(uint8_t a, uint8_t b, SchemeImage& target, Qt::PenStyle style) {
    {
        QPainter painter;
        target.Begin(painter);
        DrawLink(a, b, painter, style);
    }
    target.update();
}

void CQSView::DrawLink(uint8_t a, uint8_t b, QPainter& painter, Qt::PenStyle style) {
    if (a == b || !Valid(a) || !Valid(b)) {
        return;
    }
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    LinkEnds(a, b, x1, y1, x2, y2);
    // The vector points from the arrow's tip back to its tail, so adding a part of it moves from
    // the tip along the line.
    const int32_t ex = x1 - x2;
    const int32_t ey = y1 - y2;
    const float d = std::sqrt(static_cast<float>(ex * ex + ey * ey));
    // Ends that coincide give no direction for the head, and the length is a divisor below.
    if (d < 1.0f) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1, style));
    painter.drawLine(QPoint(x1, y1), QPoint(x2, y2));
    // The head is drawn solid even on a dotted link, as its short strokes could vanish between the
    // dots.
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    const auto part = [d](int32_t numerator) {
        return static_cast<int32_t>(static_cast<float>(numerator) / d);
    };
    const int32_t L = ArrowLength;
    const int32_t W = ArrowHalfWidth;
    // Each stroke goes back by the arrow's length and sideways by its half width. For a link from
    // (0, 0) to (100, 0), ex is -100 and ey is 0, so the strokes end at x2 - L, one at y2 + W and
    // the other at y2 - W.
    painter.drawLine(QPoint(x2, y2),
                     QPoint(x2 + part(ex * L + ey * W), y2 + part(ey * L - ex * W)));
    painter.drawLine(QPoint(x2, y2),
                     QPoint(x2 + part(ex * L - ey * W), y2 + part(ey * L + ex * W)));
    painter.restore();
}

bool CQSView::IsOnObject(uint8_t i, int32_t x, int32_t y) const {
    if (!Valid(i)) {
        return false;
    }
    const CQSObject* object = ShownModel->Object(i);
    // Both edges belong to the square, so two squares that share an edge both claim a point on it;
    // ObjectAt settles this for the higher index.
    return object->x <= x && x <= object->x + IconSize && object->y <= y &&
           y <= object->y + IconSize;
}

uint8_t CQSView::ObjectAt(int32_t x, int32_t y) {
    if (ShownModel == nullptr) {
        return None;
    }
    // Searched from the last object down, since objects are painted in index order and the last
    // lies on top.
    for (int i = ShownModel->ObjectCount() - 1; i >= 0; --i) {
        const auto index = static_cast<uint8_t>(i);
        if (IsOnObject(index, x, y)) {
            const CQSObject* object = ShownModel->Object(index);
            // Besides the index, the pointer's offset inside the square is stored, so that a drag
            // can keep the object under the same point. A miss leaves the earlier offset as it
            // was.
            GrabX = x - object->x;
            GrabY = y - object->y;
            return index;
        }
    }
    return None;
}

// Tests the line between the centres, not the shorter drawn one, so points inside the two pictures
// can count as well. A caller that wants objects to win over links has to ask for the object
// first.
bool CQSView::IsOnLink(uint8_t a, uint8_t b, int32_t x, int32_t y) const {
    if (a == b || !Valid(a) || !Valid(b)) {
        return false;
    }
    const int32_t h = IconSize / 2;
    const int32_t c1x = ShownModel->Object(a)->x + h;
    const int32_t c1y = ShownModel->Object(a)->y + h;
    const int32_t c2x = ShownModel->Object(b)->x + h;
    const int32_t c2y = ShownModel->Object(b)->y + h;
    const int32_t tol = LinkTolerance;
    // An upright line has an infinite slope and is tested apart, with the tolerance applied across
    // it and not at its ends.
    if (c1x == c2x) {
        if (c1y == c2y || c1x < x - tol || c1x > x + tol) {
            return false;
        }
        return std::min(c1y, c2y) <= y && y < std::max(c1y, c2y);
    }
    const float k = static_cast<float>(c2y - c1y) / static_cast<float>(c2x - c1x);
    // Heights of the line at the left and right edge of a box around the point; a miss means both
    // lie on the same side of it. Take centres (0, 0) and (100, 50) and a tolerance of 3: at (40,
    // 24) the heights are 18 and 21 and the box begins at 21, a hit; at (40, 25) it begins at 22,
    // a miss.
    const auto yA = static_cast<int32_t>(static_cast<float>(x - tol - c1x) * k + c1y);
    const auto yB = static_cast<int32_t>(static_cast<float>(x + tol - c1x) * k + c1y);
    if (y - tol > yA) {
        if (yB < y - tol) {
            return false;
        }
    } else if (y + tol < yA) {
        if (yB > y + tol) {
            return false;
        }
    }
    // The slope describes an endless line, so the point also has to lie within the span of the two
    // centres, widened by the tolerance, in x here and in y below.
    if (std::max(c1x, c2x) < x - tol || std::min(c1x, c2x) > x + tol) {
        return false;
    }
    if (std::max(c1y, c2y) < y - tol || std::min(c1y, c2y) > y + tol) {
        return false;
    }
    return true;
}

// The first match wins, by source index and then by place in its receiver list. The pair is left
// in HitLinkSource and HitLinkReceiver, and a miss clears both, so no earlier hit survives. The
// dotted reserve links are not searched.
bool CQSView::LinkAt(int32_t x, int32_t y) {
    if (ShownModel != nullptr) {
        const uint8_t count = ShownModel->ObjectCount();
        for (uint8_t i = 0; i < count; ++i) {
            const CQSObject* object = ShownModel->Object(i);
            for (uint8_t r = 0; r < object->receiverCount; ++r) {
                if (IsOnLink(i, object->receivers[r], x, y)) {
                    HitLinkSource = i;
                    HitLinkReceiver = object->receivers[r];
                    return true;
                }
            }
        }
    }
    HitLinkSource = None;
    HitLinkReceiver = None;
    return false;
}

int32_t CQSView::NameOverhang() const {
    int32_t overhang = 0;
    if (ShownModel != nullptr) {
        const QFontMetrics metrics(NameFont);
        for (uint8_t i = 0; i < ShownModel->ObjectCount(); ++i) {
            const int32_t width = metrics.horizontalAdvance(ShownName(ShownModel->Object(i)->name));
            // Half of the excess width, rounded up: on a square of 48 a name 61 wide gives 7.
            // Names narrower than the square cannot lower the result below 0.
            overhang = std::max(overhang, (width - IconSize + 1) / 2);
        }
    }
    return overhang;
}

int32_t CQSView::SchemeRight() const {
    int32_t right = 0;
    if (ShownModel != nullptr) {
        for (uint8_t i = 0; i < ShownModel->ObjectCount(); ++i) {
            right = std::max(right, ShownModel->Object(i)->x + IconSize);
        }
    }
    return right;
}

int32_t CQSView::SchemeBottom() const {
    int32_t bottom = 0;
    if (ShownModel != nullptr) {
        for (uint8_t i = 0; i < ShownModel->ObjectCount(); ++i) {
            bottom = std::max(bottom, ShownModel->Object(i)->y + IconSize);
        }
    }
    return bottom;
}

CQSView::Bounds CQSView::SchemeBounds() const {
    // Starts turned inside out so that objects pull the edges to themselves. Without objects it
    // stays that way, which is why SchemeCopy and ExportArea test the object count first.
    Bounds bounds{2000, 2000, 0, 0};
    if (ShownModel != nullptr) {
        for (uint8_t i = 0; i < ShownModel->ObjectCount(); ++i) {
            const CQSObject* object = ShownModel->Object(i);
            bounds.left = std::min(bounds.left, object->x);
            bounds.top = std::min(bounds.top, object->y);
            bounds.right = std::max(bounds.right, object->x + IconSize);
            bounds.bottom = std::max(bounds.bottom, object->y + IconSize);
        }
    }
    return bounds;
}

QImage CQSView::SchemeCopy(const SchemeImage& drawing) {
    if (ShownModel == nullptr || ShownModel->ObjectCount() == 0) {
        return QImage();
    }
    const int32_t margin = 12;
    const int32_t w = drawing.DrawingSize().width();
    const int32_t h = drawing.DrawingSize().height();
    const Bounds b = SchemeBounds();
    // The margin is cut off at the edges of the drawing. A left bound of 50 gives 38 and one of 8
    // gives 0; in a drawing 500 wide a right bound of 495 gives 500.
    const int32_t left = b.left <= margin ? 0 : b.left - margin;
    const int32_t top = b.top <= margin ? 0 : b.top - margin;
    const int32_t right = b.right >= w - margin ? w : b.right + margin;
    const int32_t bottom = b.bottom >= h - margin ? h : b.bottom + margin;
    if (right <= left || bottom <= top) {
        return QImage();
    }
    // Drawn afresh at 100%: neither the zoom nor the marks of the editing go into the copy.
    const qreal ratio = drawing.devicePixelRatioF();
    const QSize size = DrawArea.isEmpty() ? drawing.DrawingSize() : DrawArea.size();
    QImage picture(
        QSize(qMax(1, qCeil(size.width() * ratio)), qMax(1, qCeil(size.height() * ratio))),
        QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        PaintScheme(painter, false, false);
    }
    QImage copy =
        picture.copy(QRect(qRound(left * ratio), qRound(top * ratio),
                           qRound((right - left) * ratio), qRound((bottom - top) * ratio)));
    copy.setDevicePixelRatio(ratio);
    return copy;
}

void CQSView::CopyScheme(const SchemeImage& drawing) {
    const QImage copy = SchemeCopy(drawing);
    // An empty scheme gives a null image, and the clipboard then keeps what it held.
    if (!copy.isNull()) {
        QGuiApplication::clipboard()->setImage(copy);
    }
}

QRect CQSView::ExportArea() const {
    if (ShownModel == nullptr || ShownModel->ObjectCount() == 0) {
        return QRect();
    }
    const int32_t margin = 12;
    const Bounds b = SchemeBounds();
    // The area is not cut to the drawing and may begin below zero, so the margin is whole on all
    // sides. A QRect made from two corners includes both, hence the - 1: bounds 10 to 58 give -2
    // to 69, a width of 72, which is 48 plus two margins.
    return QRect(QPoint(b.left - margin, b.top - margin),
                 QPoint(b.right + margin - 1, b.bottom + margin - 1));
}

bool CQSView::SaveScheme(const QString& path) {
    const QRect area = ExportArea();
    if (area.isEmpty()) {
        return false;
    }
    // The ending of the path chooses the format: .png in either case of letters gives a bitmap,
    // and other endings give SVG.
    if (path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
        // One pixel for each drawing unit, whatever the density or zoom of the screen.
        QImage picture(area.size(), QImage::Format_RGB32);
        picture.fill(Qt::white);
        {
            QPainter painter(&picture);
            // Brings the area's top left corner to the origin of the picture; without it, objects
            // at negative offsets would be lost.
            painter.translate(-area.topLeft());
            PaintScheme(painter, false, false);
        }
        return picture.save(path, "PNG");
    }
    QSvgGenerator svg;
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    svg.setOutputDevice(&bytes);
    svg.setSize(area.size());
    svg.setViewBox(QRect(QPoint(0, 0), area.size()));
    svg.setTitle(ShownModel->name.empty() ? QStringLiteral("Схема модели")
                                          : QString::fromStdString(ShownModel->name));
    {
        // The generator completes the document when the painter ends, so the bytes may be read
        // just after this block has closed.
        QPainter painter;
        if (!painter.begin(&svg)) {
            return false;
        }
        painter.fillRect(QRect(QPoint(0, 0), area.size()), Qt::white);
        painter.translate(-area.topLeft());
        // The vector flag has the object pictures drawn as shapes, so they stay sharp when the SVG
        // is enlarged.
        PaintScheme(painter, false, true);
    }
    // Written only once whole, so a failure leaves no half file.
    QSaveFile file(path);
    // The order matters: commit is reached after the file has opened and taken the full number of
    // bytes. Without a commit QSaveFile drops its temporary file, and an existing file at the path
    // keeps its content.
    return file.open(QIODevice::WriteOnly) && file.write(bytes.data()) == bytes.size() &&
           file.commit();
}
