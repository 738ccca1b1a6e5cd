// The workspace tree widgets and the stage commands of the operations tree.
#include "dialogs/win_trees.h"

#include "dialogs/number_field.h"

#include "calc/stage.h"
#include "dialogs/win_work.h"
#include "foundation/host.h"
#include "initgap/stg_point_set.h"
#include "scene/net_scene.h"

#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QDialogButtonBox>
#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QVBoxLayout>

// Handles presses, drags, pastes and menu commands in the workspace trees and keeps their
// expansion across rebuilds. The common base turns right and middle releases into itemClicked; the
// initial-gap tree reorders master points by dragging, and the operations tree copies, renames and
// deletes stages. Both reach the scene through the dock given to setWork and leave it alone while
// scene() is null. Rows are matched to point sets, points and stages by position, so a tree must
// be rebuilt when those lists change elsewhere. An expansion scope has to be created before a tree
// is emptied and to end after it is refilled.
const char* const zlInitGapMimeType = "application/x-initgap";

// Set 1, master 2 gives the eight bytes 00 00 00 01 00 00 00 02; dropEvent reads the two numbers
// back in the same order.
QByteArray zlInitGapDragPayload(int set, int master)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << qint32(set) << qint32(master);
    return payload;
}

bool zlTreeTextToFloat(const QString& text, float& value)
{
    // The lower bound is -FLT_MAX because FLT_MIN is the smallest positive normal float, not the
    // most negative one.
    return zlParseNumber(text, value, -FLT_MAX, FLT_MAX, zlNUMBER_USER_FIRST);
}

namespace
{

QPalette whiteBasePalette()
{
    QPalette palette(Qt::white);
    // Base is set for the active, disabled and inactive groups alike, so the background stays
    // white when the tree loses focus or is disabled.
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        palette.setBrush(QPalette::ColorGroup(group), QPalette::Base, QBrush(Qt::white, Qt::SolidPattern));
    return palette;
}

} // namespace

// --- zlWinTree ---

zlWinTree::zlWinTree() : QTreeWidget(nullptr)
{
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setColumnWidth(0, 200);
    setColumnWidth(1, 100);
    setPalette(whiteBasePalette());
}

zlWinTree::~zlWinTree()
{
    deleteAllItems();
}

void zlWinTree::deleteAllItems()
{
    // Rows leave through the model one at a time, so the current item can move and raise
    // currentItemChanged on the way; a caller that must not react has to guard against that first.
    while (topLevelItemCount() > 0)
        delete takeTopLevelItem(0); // the item deletes its children
}

void zlWinTree::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

void zlWinTree::mousePressEvent(QMouseEvent* event)
{
    // Cleared on each press, so a right press whose release went elsewhere cannot pair with a
    // later one. Over empty space indexAt gives an invalid index and no click follows.
    m_otherPress = QPersistentModelIndex();
    if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton)
        m_otherPress = indexAt(event->pos());
    QTreeWidget::mousePressEvent(event);
}

void zlWinTree::mouseReleaseEvent(QMouseEvent* event)
{
    // Taken and cleared before the base handler runs. The copy is persistent too: if a slot called
    // from that handler deletes the item, the index goes invalid and the click is dropped.
    const QPersistentModelIndex pressed = m_otherPress;
    m_otherPress = QPersistentModelIndex();
    QTreeWidget::mouseReleaseEvent(event);
    if (!pressed.isValid() || (event->button() != Qt::RightButton && event->button() != Qt::MiddleButton))
        return;
    QTreeWidgetItem* item = itemFromIndex(pressed);
    // The release has to be on the pressed row but may be in another column: a press in column 0
    // released in column 1 is reported with column 0.
    if (item && itemAt(event->pos()) == item)
        emit itemClicked(item, pressed.column());
}

zlNetScene* zlWinTree::scene() const
{
    return m_work ? m_work->scene() : nullptr;
}

// --- zlWinTreeInitGap ---

QPair<int, int> zlWinTreeInitGap::findMasterItemAt(const QPoint& position) const
{
    const zlNetScene* s = scene();
    if (!s)
        return {-1, -1};
    const int sets = static_cast<int>(s->stgPointSets.size());
    for (int i = 0; i < sets; ++i) {
        const QTreeWidgetItem* top = topLevelItem(i);
        // Child 0 is the "Master points" branch that buildInitGapTree adds first; the slave points
        // in child 1 are not searched.
        const QTreeWidgetItem* masters = top && top->childCount() > 0 ? top->child(0) : nullptr;
        const int n = s->stgPointSets[static_cast<std::size_t>(i)]->masters.size();
        for (int j = 0; j < n; ++j) {
            const QTreeWidgetItem* item = masters && j < masters->childCount() ? masters->child(j) : nullptr;
            if (!item)
                continue;
            // QRect::right() and bottom() are one less than left plus width and top plus height,
            // hence the added 1. A row with top 40 and height 20 takes y from 40 to 60; at 60 the
            // upper of two neighbours wins, being tested first.
            const QRect r = visualItemRect(item);
            // Edges included.
            if (position.x() >= r.left() && position.x() <= r.right() + 1 && position.y() >= r.top() &&
                position.y() <= r.bottom() + 1)
                return {i, j};
        }
    }
    return {-1, -1};
}

void zlWinTreeInitGap::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        const QPair<int, int> hit = findMasterItemAt(event->pos());
        if (hit.first >= 0) {
            auto* drag = new QDrag(this);
            auto* mime = new QMimeData;
            mime->setData(QLatin1String(zlInitGapMimeType), zlInitGapDragPayload(hit.first, hit.second));
            drag->setMimeData(mime);
            // exec returns when the drag has ended, so dropEvent may already have moved the row by
            // the time the press is passed on below.
            drag->exec(Qt::CopyAction);
        }
    }
    // This goes past zlWinTree's own handler: m_otherPress stays unset in this tree, and its right
    // and middle clicks raise no itemClicked.
    QTreeView::mousePressEvent(event);
}

void zlWinTreeInitGap::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (!scene() || event->key() != Qt::Key_V || !(event->modifiers() & Qt::ControlModifier))
        return;
    const QStringList lines = QApplication::clipboard()->text(QClipboard::Clipboard).split(QLatin1Char('\n'));
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty() || !selected.first()->parent())
        return;
    QTreeWidgetItem* parent = selected.first()->parent();
    const int first = parent->indexOfChild(selected.first());
    // Line k goes to sibling first + k, a number into the gap column and other text into the name
    // column. An empty line still uses up its row: "0.5", "", "P7" pasted at row 2 set the gap of
    // row 2, leave row 3 and name row 4. Lines beyond the last sibling are dropped.
    for (int k = 0; k < lines.size() && first + k < parent->childCount(); ++k) {
        const QString& line = lines.at(k);
        if (line.isEmpty())
            continue;
        float value = 0.0f;
        parent->child(first + k)->setText(zlTreeTextToFloat(line, value) ? 1 : 0, line);
    }
}

void zlWinTreeInitGap::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QLatin1String(zlInitGapMimeType))) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void zlWinTreeInitGap::dragMoveEvent(QDragMoveEvent* event)
{
    // Any row is accepted while the drag moves; whether the target fits is decided in dropEvent.
    event->acceptProposedAction();
}

void zlWinTreeInitGap::dropEvent(QDropEvent* event)
{
    // The toolkit's own item move is not called: the row and the scene's master list have to
    // change together, which is done here.
    if (!event->mimeData()->hasFormat(QLatin1String(zlInitGapMimeType)))
        return;
    QByteArray payload = event->mimeData()->data(QLatin1String(zlInitGapMimeType));
    QDataStream in(&payload, QIODevice::ReadOnly);
    qint32 i = -1;
    qint32 j = -1;
    in >> i >> j;
    // A payload shorter than eight bytes leaves the stream in an error state and is ignored.
    if (in.status() != QDataStream::Ok)
        return;
    const QPair<int, int> target = findMasterItemAt(event->pos());
    zlNetScene* s = scene();
    // A point moves within its own set only. Since the target was found in set i, the top-level
    // item i used below exists.
    if (i != target.first || !s || i < 0 || i >= static_cast<int>(s->stgPointSets.size()))
        return;
    QVector<int>& masters = s->stgPointSets[static_cast<std::size_t>(i)]->masters;
    const int tj = target.second;
    if (j < 0 || j >= masters.size() || tj < 0 || tj >= masters.size())
        return;
    QTreeWidgetItem* list = topLevelItem(i)->child(0);
    if (!list || j >= list->childCount() || tj > list->childCount() - 1)
        return;
    // Both lists remove first and then insert at the target position, so the moved point ends at
    // tj in either direction. Masters 10, 20, 30, 40 with j = 0 and tj = 2 become 20, 30, 10, 40.
    QTreeWidgetItem* moved = list->takeChild(j);
    list->insertChild(tj, moved);
    const int value = masters.at(j);
    masters.remove(j);
    masters.insert(tj, value);
    // The stencil keeps its masters in this order.
    if (j != tj)
        zlCurrentHost()->projectChanged();
}

// --- zlWinTreeFFE ---

void zlWinTreeFFE::mousePressEvent(QMouseEvent* event)
{
    // itemClicked does not carry the button, so its receiver can read it here. It is set before
    // the base handler, which can already raise signals, and stays until the next press.
    m_pressedButton = event->button();
    zlWinTree::mousePressEvent(event);
}

// --- zlWinTreeOperation ---

zlWinTreeOperation::zlWinTreeOperation() : m_menu(new QMenu)
{
    // The actions belong to the tree, since adding an action to a menu does not pass on ownership;
    // the menu has no parent and is deleted in the destructor.
    QAction* copy = new QAction(tr("Copy"), this);
    QAction* rename = new QAction(tr("Rename"), this);
    QAction* remove = new QAction(tr("Delete"), this);
    connect(copy, &QAction::triggered, this, &zlWinTreeOperation::onActionCopyStage);
    connect(rename, &QAction::triggered, this, &zlWinTreeOperation::onActionRenameStage);
    connect(remove, &QAction::triggered, this, &zlWinTreeOperation::onActionDeleteStage);
    m_menu->addAction(copy);
    m_menu->addAction(rename);
    m_menu->addAction(remove);
}

zlWinTreeOperation::~zlWinTreeOperation()
{
    delete m_menu;
}

// Relies on buildStageTree adding one top-level item per stage in stage order. A point on a
// stage's child rows gives -1.
int zlWinTreeOperation::findStageRowAt(const QPoint& position) const
{
    const zlNetScene* s = scene();
    if (!s)
        return -1;
    for (int i = 0; i < s->stages.size(); ++i) {
        const QTreeWidgetItem* item = topLevelItem(i);
        if (!item)
            continue;
        const QRect r = visualItemRect(item);
        if (position.x() >= r.left() && position.x() <= r.right() + 1 && position.y() >= r.top() &&
            position.y() <= r.bottom() + 1)
            return i;
    }
    return -1;
}

void zlWinTreeOperation::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        const int row = findStageRowAt(event->pos());
        if (row >= 0) {
            // Set before the menu opens, because the chosen action's slot runs inside exec and
            // takes its stage from here, not from the selection.
            m_stageRow = row;
            m_menu->exec(event->globalPos());
        }
    }
    // A menu command may have rebuilt the tree by now, so no item found before exec may be used
    // here; the base looks the position up afresh.
    zlWinTree::mousePressEvent(event);
}

void zlWinTreeOperation::onActionCopyStage()
{
    zlNetScene* s = scene();
    if (!s)
        return;
    s->copyStage(m_stageRow);
    // A scene was found through m_work, so m_work needs no test of its own.
    m_work->buildStageTree();
}

void zlWinTreeOperation::onActionDeleteStage()
{
    zlNetScene* s = scene();
    if (!s)
        return;
    if (!zlCurrentHost()->question(tr("Stage deletion"),
                                   QStringLiteral("\n Are you sure you want to delete the stage?\n"), false))
        return;
    s->deleteStage(m_stageRow);
    // The fastener, clamp and probe rows come from the current stage's terms, so they are rebuilt
    // along with the stage rows. The hole tree reads the scene's holes and is left as it is.
    m_work->buildStageTree();
    m_work->buildFastenerTree();
    m_work->buildProbeTree();
}

void zlWinTreeOperation::onActionRenameStage()
{
    if (!m_work)
        return;
    // Return renames; a focus loss (another window) does not.
    zlRenameStage dialog(m_work->parentWidget(), m_work, m_stageRow);
    dialog.exec();
    m_work->buildStageTree();
}

// --- zlRenameStage ---

void Ui_Stage_Rename::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("Stage_Rename"));
    dialog->setWindowTitle(QStringLiteral("Rename stage"));
    // Laid out, so that the label shows its whole text in any font and the buttons have room.
    auto* rows = new QVBoxLayout(dialog);
    auto* row = new QHBoxLayout;
    label_5 = new QLabel(dialog);
    label_5->setObjectName(QStringLiteral("label_5"));
    label_5->setText(QStringLiteral("New stage name"));
    m_name = new QLineEdit(dialog);
    m_name->setObjectName(QStringLiteral("m_name"));
    m_name->setMinimumWidth(181);
    label_5->setBuddy(m_name);
    row->addWidget(label_5);
    row->addWidget(m_name, 1);
    rows->addLayout(row);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    rows->addWidget(buttonBox);
    rows->setSizeConstraint(QLayout::SetMinimumSize);
}

zlRenameStage::zlRenameStage(QWidget* parent, zlWinWork* work, int stageIndex)
    : QDialog(parent), m_stageIndex(stageIndex), m_work(work)
{
    // Creates buttonBox, so it has to run before the connections.
    setupUi(this);
    // OK (and Return in the line edit, which presses it) renames; Cancel and Escape do not.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &zlRenameStage::onNewName);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void zlRenameStage::onNewName()
{
    m_newName = m_name->text();
    zlNetScene* s = m_work ? m_work->scene() : nullptr;
    if (!s)
        return;
    // An empty name leaves the stage's name as it is.
    if (m_stageIndex < 0 || m_newName.trimmed().isEmpty()) {
        reject();
        return;
    }
    // The name is passed on as typed; trimming serves only to recognise a blank one.
    s->renameStage(m_stageIndex, m_newName);
    accept();
}

namespace
{

// The item's path: the type and text of it and of each ancestor, top first.
QString expansionPath(const QTreeWidgetItem* item)
{
    QString path;
    // "Master points" below "A and B" gives "0:A and B", a line break, "0:Master points" and a
    // line break. Siblings with equal type and text share one path and hence one remembered state,
    // that of the last one visited.
    for (; item; item = item->parent())
        path.prepend(QString::number(item->type()) + QLatin1Char(':') + item->text(0) + QLatin1Char('\n'));
    return path;
}

template <typename Visit> void forEachParentItem(QTreeWidgetItem* item, const Visit& visit)
{
    // A childless item is passed over, so a group that is empty for a while does not overwrite the
    // state remembered for it.
    if (item->childCount() == 0)
        return;
    visit(item);
    for (int i = 0; i < item->childCount(); ++i)
        forEachParentItem(item->child(i), visit);
}

} // namespace

zlTreeExpansionScope::zlTreeExpansionScope(zlWinTree* tree) : m_tree(tree)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        forEachParentItem(tree->topLevelItem(i), [tree](QTreeWidgetItem* item) {
            tree->m_expanded.insert(expansionPath(item), item->isExpanded());
        });
}

// Runs when the builder's scope closes. Items must be back in the tree by then, because
// setExpanded has no effect on an item outside one.
zlTreeExpansionScope::~zlTreeExpansionScope()
{
    const QHash<QString, bool>& expanded = m_tree->m_expanded;
    if (expanded.isEmpty())
        return;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        forEachParentItem(m_tree->topLevelItem(i), [&expanded](QTreeWidgetItem* item) {
            const auto known = expanded.constFind(expansionPath(item));
            if (known != expanded.constEnd())
                item->setExpanded(known.value());
        });
}
