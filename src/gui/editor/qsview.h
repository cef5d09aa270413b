// The scheme of the current model: every object as its 48x48 picture with its name, every link
// as an arrow, reserve channels as dotted arrows; and the hit tests and interaction state the
// editor's mouse handling works with. Coordinates are drawing pixels, (0, 0) at the top left.
#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class CQSView;
class CQueuingSystem;
class QPainter;
struct RunSnapshot;

// The drawing (the main window's Image1): a fixed-size widget showing the scheme's picture,
// white where nothing is drawn, at a zoom: the picture is rendered at the zoomed size, so it
// stays sharp, and the widget is the drawing's size times the zoom. Its mouse events are passed
// on as signals in drawing pixels (the zoom taken out), its
// keys (it takes the focus when clicked) as they come. On the accessibility bus it is "Схема
// модели" with one child per object, and it tells which object is the current one: the last one
// clicked or placed, or chosen with the keyboard.
class SchemeImage final : public QWidget {
    Q_OBJECT

public:
    explicit SchemeImage(QWidget* parent = nullptr);

    // Sets the size of the drawing (in drawing pixels) and its picture; what was drawn stays at
    // the top left and new room is white.
    void SetDrawingSize(const QSize& size);
    QSize DrawingSize() const { return drawingSize_; }
    // 1 shows a drawing pixel as a screen pixel. A new zoom leaves the picture white until the
    // scheme is drawn again.
    void SetZoom(qreal zoom);
    qreal Zoom() const { return zoom_; }
    // Between drawing pixels and the widget's own.
    QPoint ToWidget(const QPoint& drawing) const;
    QRect ToWidget(const QRect& drawing) const;
    QPointF ToDrawing(const QPointF& widget) const { return widget / zoom_; }
    const QImage& Picture() const { return picture_; }
    // Replaces the picture in one step and repaints.
    void SetPicture(QImage picture);
    // For drawing straight onto the drawing; call update() when done.
    QImage& EditPicture() { return picture_; }
    // Begins the painter on the picture in drawing pixels (the zoom applied).
    void Begin(QPainter& painter);
    // A fresh white picture of the size in drawing pixels times the zoom, at this widget's pixel
    // density; a painter on it draws in drawing pixels once scaled by the zoom.
    QImage BlankPicture(const QSize& size) const;

    // The view whose model the drawing shows; the accessibility bus reads the objects there.
    void SetView(const CQSView* view) { view_ = view; }
    const CQSView* View() const { return view_; }
    // The object the keyboard acts on and a screen reader names, or 255.
    uint8_t Current() const { return current_; }
    void SetCurrent(uint8_t object);
    // Tells the accessibility bus the objects whose being chosen changed between the two lists.
    void TellChosen(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after);

signals:
    void MouseDown(QMouseEvent* event);
    void MouseMove(QMouseEvent* event);
    void MouseUp(QMouseEvent* event);
    void DoubleClick(QMouseEvent* event);
    void KeyDown(QKeyEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The event again with its position in drawing pixels.
    void Pass(QMouseEvent* event, void (SchemeImage::*signal)(QMouseEvent*));

    QImage picture_;
    QSize drawingSize_;
    qreal zoom_ = 1.0;
    const CQSView* view_ = nullptr;
    uint8_t current_ = 255;
};

// The ghost that follows the mouse while objects are dragged (the main window's DragImage):
// transparent, a grey dotted square outline for each object dragged, 48x48 for one object at
// 100%; hidden until a drag starts. Mouse events pass through it to the drawing below.
class DragGhost final : public QWidget {
    Q_OBJECT

public:
    explicit DragGhost(QWidget* parent = nullptr);
    // The squares to outline, in the ghost's own pixels; the ghost takes the size that holds them.
    void SetOutlines(const std::vector<QRect>& squares);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QRect> squares_;
};

class CQSView {
public:
    // Left, top, right and bottom edges; right and bottom lie just past the last pixel.
    struct Bounds {
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
    };

    static constexpr int32_t IconSize = 48;
    static constexpr int32_t ArrowLength = 15;
    static constexpr int32_t ArrowHalfWidth = 3;
    static constexpr int32_t LinkTolerance = 2;
    static constexpr int32_t MaxNameLength = 20;
    static constexpr uint8_t None = 255;

    QFont NameFont;
    // Where inside the object's square the last successful ObjectAt struck.
    int32_t GrabX = 0;
    int32_t GrabY = 0;
    // The drawing's client rectangle; the main window keeps it equal to the drawing's size.
    QRect DrawArea;
    // Rendered for the drawing's pixel density when the scheme is drawn.
    QImage GeneratorPicture;
    QImage ChannelPicture;
    QImage QueuePicture;
    QImage DisposePicture;
    // Object indices; 255 means none.
    uint8_t Selected = None;   // being dragged: its focus rectangle is drawn
    uint8_t Current = None;    // picked on the drawing: the commands of the keys act on it
    uint8_t LinkSource = None; // picked as the source of a link being set
    uint8_t MenuObject = None; // the drawing's context menu is for it; 255: the tree's menu
    uint8_t HitLinkSource = None;
    uint8_t HitLinkReceiver = None;
    // The objects chosen for the editing commands (cut, copy, delete, a move), in index order;
    // each is drawn on a tinted square.
    std::vector<uint8_t> Chosen;
    CQueuingSystem* ShownModel = nullptr; // not owned
    // A run's state drawn over the scheme, or null (not owned): under each object its figures
    // from the run's snapshot, and a frame round RunActed, the object whose event the last step
    // processed (255: none).
    const RunSnapshot* RunState = nullptr;
    uint8_t RunActed = None;
    QFont RunFont;

    CQSView();

    // Builds the whole scheme off-screen (objects, then links on top, then a run's state and the
    // frames that mark Current and LinkSource) and puts it on the drawing in one step.
    void DrawScheme(SchemeImage& target);
    // The frame around a picked object: a dotted focus frame for the current object, a solid one
    // in the highlight colour for a link's source.
    void DrawMark(uint8_t i, QPainter& painter, bool linkSource) const;
    // Draws one object; an object whose x or y is 0 is placed first from the random source and
    // keeps that position.
    void DrawObject(uint8_t i, SchemeImage& target);
    // marks: the tint of a chosen object and the drag's focus rectangle; vector: the picture
    // painted as lines and shapes (for a vector file) rather than as the rendered image.
    void DrawObject(uint8_t i, QPainter& painter, bool marks = true, bool vector = false);
    // The whole scheme onto any painter: objects, links, and with marks the frames and tints.
    void PaintScheme(QPainter& painter, bool marks, bool vector);
    bool IsChosen(uint8_t i) const;
    // Draws the arrow from a to b; nothing for a = b or ends closer than a pixel. The arrowhead
    // is solid for every style.
    void DrawLink(uint8_t a, uint8_t b, SchemeImage& target, Qt::PenStyle style = Qt::SolidLine);
    void DrawLink(uint8_t a, uint8_t b, QPainter& painter, Qt::PenStyle style = Qt::SolidLine);
    // Where the arrow from a to b starts and ends: on the facing sides of the two squares, or
    // centre to centre when the squares touch or overlap.
    void LinkEnds(uint8_t a, uint8_t b, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const;

    // The topmost object whose square (edges included) holds the point, or 255. A hit sets
    // GrabX and GrabY.
    uint8_t ObjectAt(int32_t x, int32_t y);
    bool IsOnObject(uint8_t i, int32_t x, int32_t y) const;
    // The first link whose centre line passes within 2 pixels of the point; sets HitLinkSource
    // and HitLinkReceiver (255 each on a miss). Reserve arrows are not links.
    bool LinkAt(int32_t x, int32_t y);
    bool IsOnLink(uint8_t a, uint8_t b, int32_t x, int32_t y) const;

    // How far the widest name written under an object reaches past the sides of its picture;
    // 0 when every name is narrower than the picture.
    int32_t NameOverhang() const;

    // Largest x + 48 and y + 48 over the objects; 0 without objects.
    int32_t SchemeRight() const;
    int32_t SchemeBottom() const;
    // Smallest corner and largest corner + 48; (2000, 2000, 0, 0) without objects.
    Bounds SchemeBounds() const;

    // The part of the drawing that holds the scheme, with a margin of 12 pixels, clipped to the
    // drawing, as it looks at 100% without the marks of the editing; a null image when the
    // model has no objects.
    QImage SchemeCopy(const SchemeImage& drawing);
    // Puts SchemeCopy on the clipboard as a picture; nothing without objects.
    void CopyScheme(const SchemeImage& drawing);
    // The scheme with a margin of 12 pixels, unclipped: (left, top, width, height); empty without
    // objects.
    QRect ExportArea() const;
    // Writes the scheme of ExportArea as an SVG file (its pictures as vectors) or, for a name
    // ending in ".png", as a PNG picture; false when the file cannot be written.
    bool SaveScheme(const QString& path);

    // The text written under an object: names longer than 20 characters are cut to their first
    // 11 characters and "…".
    static QString ShownName(const std::string& name);

private:
    bool Valid(uint8_t i) const;
    const QImage& PictureOf(uint8_t kind) const;
    // The figures of a run under the object (RunState set).
    void DrawRunState(uint8_t i, QPainter& painter) const;
    // Renders the four pictures again when the density differs from the last rendering.
    void PreparePictures(qreal devicePixelRatio);

    qreal picturesRatio_ = 0.0;
};
