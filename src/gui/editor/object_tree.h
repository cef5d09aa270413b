// The object tree of the main window: five fixed groups (generators, queues, channels, disposes,
// request types) whose children name the model's objects and request types. The tree only shows
// and reports; the main window carries out the commands it asks for.
#pragma once

#include <QIcon>
#include <QString>
#include <QTreeWidget>

#include <array>
#include <cstdint>

class CQueuingSystem;
class QTreeWidgetItem;

enum TreeGroup : int {
    tgGenerators = 0,
    tgQueues = 1,
    tgChannels = 2,
    tgDisposes = 3,
    tgRequestTypes = 4,
    tgNone = -1,
};

class ObjectTreeWidget final : public QTreeWidget {
    Q_OBJECT

public:
    explicit ObjectTreeWidget(QWidget* parent = nullptr);

    // The group that lists objects of this ObjectKind.
    static TreeGroup GroupOfKind(uint8_t kind);

    // Pictures of the children and of the five groups.
    void SetPictures(const QIcon& child, const std::array<QIcon, 5>& groups);

    QTreeWidgetItem* Group(TreeGroup group) const { return groups_[group]; }
    // Refills the five groups from the model, in model order, unsorted.
    void RebuildTree(const CQueuingSystem& model);
    // Adds a child, selects it (opening its group) and sorts the group.
    void AddTreeItem(TreeGroup group, const QString& name);
    // Removes the first child of the group with this text.
    void RemoveTreeItem(TreeGroup group, const QString& name);
    // The first child with the old text takes the new one; the group is sorted again.
    void RenameTreeItem(TreeGroup group, const QString& oldName, const QString& newName);
    // Sorts the children of one group in Russian alphabetical order, numbers inside the names by
    // their value; the groups keep their order.
    void SortGroup(TreeGroup group);
    // Selects every item in turn, so every group opens and the last item stays selected.
    void OpenEveryGroup();

    // The group of the selected item (the item itself for a group), tgNone without a selection.
    TreeGroup SelectedGroup() const;
    // Whether a child (an object or request type) is selected, not a group.
    bool ChildSelected() const;
    QString SelectedText() const;
    // The texts of a group's children, in tree order.
    QStringList Names(TreeGroup group) const;

signals:
    // Insert, keypad plus.
    void AddRequested();
    // Delete on a child.
    void DeleteRequested();
    // Double click or Enter on a child.
    void EditRequested();
    // Right press on an item, which is selected first.
    void MenuRequested(const QPoint& globalPos);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QTreeWidgetItem* NewChild(const QString& name) const;

    std::array<QTreeWidgetItem*, 5> groups_{};
    QIcon childIcon_;
};

// Sorts texts the way the tree and the refusal dispose list show them.
void SortRussian(QStringList& texts);
