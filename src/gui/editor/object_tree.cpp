/*
 * Shows the model's objects and request types as a tree of five fixed groups, each with its named
 * items one level below. The tree doesn't edit the model: keys and mouse clicks become signals,
 * and the owner later reports what changed by adding, removing or renaming items. Items are found
 * by group and text, so those names must match the ones the tree was given. Additions and renames
 * re-sort their group, whereas a full rebuild keeps the model's order.
 */
#include "gui/editor/object_tree.h"

#include "engine/queuing_system.h"

#include <QCollator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QTreeWidgetItem>

#include <algorithm>

namespace {

// Built once, on first use, and shared by SortRussian and SortGroup, so lists and the tree come
// out in the same order.
const QCollator& RussianCollator() {
    static const QCollator collator = [] {
        QCollator russian{QLocale(QLocale::Russian)};
        // Numbers inside names go by value, as file managers sort: Канал8 before Канал79.
        russian.setNumericMode(true);
        return russian;
    }();
    return collator;
}

} // namespace

void SortRussian(QStringList& texts) {
    const QCollator& collator = RussianCollator();
    // Stable, so texts the collator finds equal keep the order they came in.
    std::stable_sort(texts.begin(), texts.end(), [&collator](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
}

ObjectTreeWidget::ObjectTreeWidget(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("ObjectTree"));
    setAccessibleName(QStringLiteral("Дерево объектов"));
    setHeaderHidden(true);
    setColumnCount(1);
    setIndentation(19);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);

    // In the order of the TreeGroup values, which index groups_ throughout. Reordering one without
    // the other would put objects under the wrong heading.
    static const char* const captions[] = {"Генераторы", "Накопители", "Каналы", "Стоки",
                                           "Типы заявок"};
    for (int g = 0; g < 5; ++g) {
        // Passing the tree as the parent makes this a top-level item that the tree owns.
        auto* item = new QTreeWidgetItem(this, QStringList{QString::fromUtf8(captions[g])});
        groups_[g] = item;
    }
}

TreeGroup ObjectTreeWidget::GroupOfKind(uint8_t kind) {
    switch (kind) {
    case okGenerator:
        return tgGenerators;
    case okQueue:
        return tgQueues;
    case okChannel:
        return tgChannels;
    // Any kind not named above counts as a sink.
    default:
        return tgDisposes;
    }
}

// The item has no parent yet. The caller must add it to a group, which then owns it.
QTreeWidgetItem* ObjectTreeWidget::NewChild(const QString& name) const {
    auto* item = new QTreeWidgetItem(QStringList{name});
    item->setIcon(0, childIcon_);
    return item;
}

void ObjectTreeWidget::SetPictures(const QIcon& child, const std::array<QIcon, 5>& groups) {
    // Remembered for items created later. Those already in the tree get the picture in the loop
    // below.
    childIcon_ = child;
    for (int g = 0; g < 5; ++g) {
        groups_[g]->setIcon(0, groups[g]);
        for (int i = 0; i < groups_[g]->childCount(); ++i) {
            groups_[g]->child(i)->setIcon(0, child);
        }
    }
}

void ObjectTreeWidget::RebuildTree(const CQueuingSystem& model) {
    for (QTreeWidgetItem* group : groups_) {
        // Taking the children only detaches them, so they have to be deleted here. The group
        // headings themselves stay.
        qDeleteAll(group->takeChildren());
    }
    for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
        const CQSObject* object = model.Object(i);
        groups_[GroupOfKind(object->kind)]->addChild(
            NewChild(QString::fromStdString(object->name)));
    }
    for (uint8_t t = 0; t < model.RequestTypeCount(); ++t) {
        groups_[tgRequestTypes]->addChild(
            NewChild(QString::fromStdString(model.RequestType(t)->name)));
    }
}

void ObjectTreeWidget::AddTreeItem(TreeGroup group, const QString& name) {
    QTreeWidgetItem* item = NewChild(name);
    groups_[group]->addChild(item);
    groups_[group]->setExpanded(true);
    // Made current before the sort, as SortGroup restores the current item after moving the
    // children. Scrolling waits until the item has reached its final place.
    setCurrentItem(item);
    SortGroup(group);
    scrollToItem(item);
}

void ObjectTreeWidget::RemoveTreeItem(TreeGroup group, const QString& name) {
    QTreeWidgetItem* parent = groups_[group];
    for (int i = 0; i < parent->childCount(); ++i) {
        if (parent->child(i)->text(0) == name) {
            // Detached first, then freed. Only the first match goes, and a name that isn't found
            // changes nothing.
            delete parent->takeChild(i);
            return;
        }
    }
}

void ObjectTreeWidget::RenameTreeItem(TreeGroup group, const QString& oldName,
                                      const QString& newName) {
    QTreeWidgetItem* parent = groups_[group];
    for (int i = 0; i < parent->childCount(); ++i) {
        if (parent->child(i)->text(0) == oldName) {
            // Relabels the existing item, so it stays selected if it was, and then moves it to
            // where its new name belongs.
            parent->child(i)->setText(0, newName);
            SortGroup(group);
            return;
        }
    }
}

void ObjectTreeWidget::SortGroup(TreeGroup group) {
    QTreeWidgetItem* parent = groups_[group];
    QTreeWidgetItem* current = currentItem();
    // A group that loses its children also loses its expanded state, so that is noted before they
    // are taken and set again once they are back.
    const bool wasExpanded = parent->isExpanded();
    QList<QTreeWidgetItem*> children = parent->takeChildren();
    const QCollator& collator = RussianCollator();
    std::stable_sort(children.begin(), children.end(),
                     [&collator](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
                         return collator.compare(a->text(0), b->text(0)) < 0;
                     });
    parent->addChildren(children);
    parent->setExpanded(wasExpanded);
    // Taking the children away moves the selection; a child that was selected stays so.
    if (current != nullptr && current != currentItem()) {
        setCurrentItem(current);
    }
}

void ObjectTreeWidget::OpenEveryGroup() {
    QTreeWidgetItemIterator it(this);
    while (*it != nullptr) {
        // Each item becomes current in turn, so the walk ends with the last one selected.
        setCurrentItem(*it);
        if ((*it)->parent() != nullptr) {
            (*it)->parent()->setExpanded(true);
        }
        ++it;
    }
    for (QTreeWidgetItem* group : groups_) {
        group->setExpanded(true);
    }
}

TreeGroup ObjectTreeWidget::SelectedGroup() const {
    const QTreeWidgetItem* item = currentItem();
    if (item == nullptr) {
        return tgNone;
    }
    // A heading stands for its own group, so the answer is the same whether the heading or one of
    // its items is current.
    const QTreeWidgetItem* group = item->parent() != nullptr ? item->parent() : item;
    for (int g = 0; g < 5; ++g) {
        if (groups_[g] == group) {
            return TreeGroup(g);
        }
    }
    return tgNone;
}

bool ObjectTreeWidget::ChildSelected() const {
    const QTreeWidgetItem* item = currentItem();
    return item != nullptr && item->parent() != nullptr;
}

QString ObjectTreeWidget::SelectedText() const {
    const QTreeWidgetItem* item = currentItem();
    return item != nullptr ? item->text(0) : QString();
}

QStringList ObjectTreeWidget::Names(TreeGroup group) const {
    QStringList names;
    const QTreeWidgetItem* parent = groups_[group];
    for (int i = 0; i < parent->childCount(); ++i) {
        // In the order shown, which after a rebuild is the model's and after an addition or rename
        // is the sorted one.
        names.append(parent->child(i)->text(0));
    }
    return names;
}

void ObjectTreeWidget::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Insert:
        emit AddRequested();
        return;
    case Qt::Key_Plus:
        // Only the plus of the numeric keypad adds. The one on the main keyboard goes on to the
        // base class, where typing searches the items.
        if (event->modifiers() & Qt::KeypadModifier) {
            emit AddRequested();
            return;
        }
        break;
    case Qt::Key_Delete:
        // On a heading the key is still consumed but does nothing, since groups can't be deleted.
        // Enter below works the same way.
        if (ChildSelected()) {
            emit DeleteRequested();
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ChildSelected()) {
            emit EditRequested();
        }
        return;
    default:
        break;
    }
    QTreeWidget::keyPressEvent(event);
}

void ObjectTreeWidget::mousePressEvent(QMouseEvent* event) {
    // A right press alone is handled entirely here. The item is made current before the signal, so
    // the menu's owner can ask SelectedGroup and SelectedText what it is for. On empty space no
    // menu is requested.
    if (event->button() == Qt::RightButton && !(event->buttons() & Qt::LeftButton)) {
        QTreeWidgetItem* item = itemAt(event->position().toPoint());
        if (item != nullptr) {
            setCurrentItem(item);
            emit MenuRequested(event->globalPosition().toPoint());
        }
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void ObjectTreeWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        QTreeWidgetItem* item = itemAt(event->position().toPoint());
        // Only items inside a group open for editing. A double click on a heading goes to the base
        // class, which expands or collapses it.
        if (item != nullptr && item->parent() != nullptr) {
            setCurrentItem(item);
            emit EditRequested();
            return;
        }
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}
