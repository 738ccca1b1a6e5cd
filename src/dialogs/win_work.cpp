// The workspace dock: its tabs, life cycle and the tree builders that fill the trees from the
// current scene.
#include "dialogs/win_work.h"

#include "calc/calc_net.h"
#include "calc/fixture_terms.h"
#include "calc/monitor_points.h"
#include "calc/stage.h"
#include "dialogs/monitor_components.h"
#include "dialogs/win_trees.h"
#include "mainwindow/icon_table.h"
#include "scene/net_scene.h"
#include "script/script_dialog.h"
#include "view3d/gl_widget.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

namespace
{

// The flag sets of the tree items.
constexpr Qt::ItemFlags kPlain = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
// A row that can be selected and ticked. Having the flag alone draws no box; the box appears once
// a check state is set.
constexpr Qt::ItemFlags kCheckItem = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
// Can be ticked but not selected, so a click on it leaves the selection elsewhere untouched by
// this row.
constexpr Qt::ItemFlags kCheckBox = Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
constexpr Qt::ItemFlags kEnabledOnly = Qt::ItemIsEnabled;
// Without the enabled flag the row is drawn greyed and does not react to the mouse; used for
// values that are just shown.
constexpr Qt::ItemFlags kSelectableOnly = Qt::ItemIsSelectable;
constexpr Qt::ItemFlags kEditable = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
// For a value that can be edited in place without the row becoming selected.
constexpr Qt::ItemFlags kEditableValue = Qt::ItemIsEditable | Qt::ItemIsEnabled;

Qt::CheckState checkOf(bool on)
{
    return on ? Qt::Checked : Qt::Unchecked;
}

// Six significant digits, with an exponent when that is shorter: 1234567 gives "1.23457e+06". The
// text is rounded, so reading it back does not restore the value.
QString g6(double v)
{
    return QString::number(v, 'g', 6);
}

// Fixed notation with eight decimals: 0.5 gives "0.50000000", and anything smaller in size than
// 0.000000005 shows as zero.
QString f8(double v)
{
    return QString::number(v, 'f', 8);
}

// Each number is padded to six characters, so (1.5, 0, -2) gives " 1.500,  0.000, -2.000". Longer
// numbers such as -12.346 widen the field and are not cut.
QString vec3(float x, float y, float z)
{
    return QString::asprintf("%6.3f, %6.3f, %6.3f", double(x), double(y), double(z));
}

// A new item with the identifier (set before the text), the text and, when given, flags.
QTreeWidgetItem* newItem(int id, const QString& text)
{
    // The item belongs to the caller until it is added to a tree or a parent item, which then
    // deletes it.
    auto* item = new QTreeWidgetItem;
    item->setData(0, Qt::UserRole, id);
    item->setText(0, text);
    return item;
}

// A tree of one column whose rows can be wider than the dock: the column is as wide as its
// widest row and the tree scrolls sideways, so that no row is cut short.
void singleColumn(QTreeWidget* tree, const QString& header)
{
    tree->setColumnCount(1);
    tree->setHeaderLabels({header});
    // The single column is also the last section, which would otherwise stretch to the width of
    // the view and override the width by contents.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

// Items are complete before they join the tree, so that filling them raises no change signal.
QTreeWidgetItem* addChild(QTreeWidgetItem* parent, int id, const QString& text, Qt::ItemFlags flags,
                          const QStringList& values = {})
{
    QTreeWidgetItem* item = newItem(id, text);
    // Column 0 holds the label, so value 0 goes to column 1 and so on.
    for (int c = 0; c < values.size(); ++c)
        item->setText(1 + c, values.at(c));
    item->setFlags(flags);
    parent->addChild(item);
    return item;
}

// A labelled value row below an item.
QTreeWidgetItem* addRow(QTreeWidgetItem* parent, int id, const QString& label, const QString& value,
                        Qt::ItemFlags flags)
{
    return addChild(parent, id, label, flags, {value});
}

QPixmap colourPixmap(uint32_t argb)
{
    QPixmap pixmap(16, 16);
    // The alpha byte is kept: 0x80FF0000 gives a half-transparent red icon.
    pixmap.fill(QColor::fromRgba(argb));
    return pixmap;
}

// Raised for the life of a builder.
class BuildingScope
{
  public:
    // The flag is lowered at the end whatever it was before. A builder called while another one
    // has the flag raised therefore leaves it lowered, which fixes where buildModelTree can call
    // the others.
    explicit BuildingScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~BuildingScope() { m_flag = false; }
    BuildingScope(const BuildingScope&) = delete;
    BuildingScope& operator=(const BuildingScope&) = delete;

  private:
    bool& m_flag;
};

} // namespace

QPixmap zlFixtureTypePixmap(int code)
{
    static const char* const kIcons[] = {":ico_rivet.png", ":ico_fastener.png", ":ico_clamp.png",
                                         ":ico_probe.png", ":ico_swirl.png",    ":ico_hole.png"};
    // The code is the index into the table above, so its order has to follow the fixture type
    // codes; code 2 gives the clamp icon. Other codes give a null pixmap, which leaves the item
    // without an icon.
    if (code < 0 || code > 5)
        return QPixmap();
    return zlResourcePixmap32(QLatin1String(kIcons[code]));
}

// --- Construction and life cycle ---

zlWinWork::zlWinWork(QWidget* parent, zlGlWidget* view) : QDockWidget(parent), m_view(view)
{
    setMinimumSize(250, 350);

    m_tabs = new QTabWidget(this);
    m_tabs->setMinimumSize(100, 150);
    m_tabs->setTabPosition(QTabWidget::South);
    QPalette palette(Qt::white);
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        palette.setBrush(QPalette::ColorGroup(group), QPalette::Base, QBrush(Qt::white, Qt::SolidPattern));
    m_tabs->setPalette(palette);
    connect(m_tabs, &QTabWidget::currentChanged, this, &zlWinWork::onTabActivated);

    // The trees are made without a parent. addTab below hands them to the tab widget, which
    // deletes them; the best-fit tree gets no tab and stays this object's to delete.
    m_treeGeometry = new zlWinTreeGeometry;
    m_treeInitGap = new zlWinTreeInitGap;
    m_treeHole = new zlWinTreeHole;
    m_treeFFE = new zlWinTreeFFE;
    m_treeClamp = new zlWinTreeClump;
    m_treeProbe = new zlWinTreeProbe;
    m_treeMonitor = new zlWinTreeMonitor;
    m_treeOperation = new zlWinTreeOperation;
    m_treeBestFit = new zlWinTreeBestFit;
    // Without this a tree's scene() stays null and its menu, paste and drag commands do nothing.
    for (zlWinTree* tree : trees())
        tree->setWork(this);

    m_scriptPage = new zlDialogScript(this);
    auto* scriptContainer = new QWidget;
    auto* layout = new QGridLayout(scriptContainer);
    auto* stack = new QStackedWidget(scriptContainer);
    stack->addWidget(m_scriptPage);
    stack->setCurrentIndex(0);
    layout->addWidget(stack, 0, 0);

    // The order here is the tab order. Geometry has to stay first, as buildModelTree goes to tab 0
    // when it disables the current monitor tab. QT_TR_NOOP only marks the captions for
    // translation; tr in the loop translates them.
    const struct {
        QWidget* page;
        const char* caption;
        const char* icon;
    } kTabs[] = {{m_treeGeometry, QT_TR_NOOP("Geometry"), ":ico_geo_tab.png"},
                 {m_treeInitGap, QT_TR_NOOP("InitGap"), ":ico_init_gap.png"},
                 {m_treeFFE, QT_TR_NOOP("FFE"), ":ico_fastenings.png"},
                 {m_treeOperation, QT_TR_NOOP("Operations"), ":tb_copy_pattern.png"},
                 {m_treeHole, QT_TR_NOOP("Hole"), ":ico_hole_tab.png"},
                 {m_treeClamp, QT_TR_NOOP("Clamp"), ":ico_clump_tab.png"},
                 {m_treeProbe, QT_TR_NOOP("Probe"), ":ico_probe.png"},
                 {m_treeMonitor, QT_TR_NOOP("Monitor"), ":ico_monitor_grey.png"},
                 {scriptContainer, QT_TR_NOOP("Script"), ":ico_script.png"}};
    for (const auto& tab : kTabs) {
        const int index =
            m_tabs->addTab(tab.page, QIcon(zlResourcePixmap32(QLatin1String(tab.icon))), tr(tab.caption));
        // The tooltip still names the tab when fitTabCaptions has blanked its text.
        m_tabs->setTabToolTip(index, tr(tab.caption));
        // Position in this list equals the tab index, which fitTabCaptions relies on when it puts
        // the captions back.
        m_tabCaptions.append(tr(tab.caption));
    }
    m_tabs->setCurrentIndex(0);

    // currentItemChanged also fires for keyboard moves and when the current row is removed, and
    // itemChanged for changes made by code as well as by the user. The builders keep m_building
    // raised while they fill the trees for that reason.
    connect(m_treeFFE, &QTreeWidget::currentItemChanged, this, &zlWinWork::onItemChangedFastener);
    connect(m_treeGeometry, &QTreeWidget::itemChanged, this, &zlWinWork::onItemChangedGeometry);
    connect(m_treeMonitor, &QTreeWidget::itemChanged, this, &zlWinWork::onItemChangedMonitor);
    connect(m_treeBestFit, &QTreeWidget::itemChanged, this, &zlWinWork::onItemChangedBestFit);
    connect(m_treeBestFit, &QTreeWidget::itemClicked, this, &zlWinWork::onItemClickBestFit);
    connect(m_treeInitGap, &QTreeWidget::itemClicked, this, &zlWinWork::onItemClickInitGap);
    connect(m_treeInitGap, &QTreeWidget::itemChanged, this, &zlWinWork::onItemChangedInitGap);
    connect(m_treeOperation, &QTreeWidget::itemClicked, this, &zlWinWork::onItemClickOperations);
    connect(m_treeBestFit, &QTreeWidget::itemDoubleClicked, this, &zlWinWork::onDblClickBestFit);
    connect(m_treeMonitor, &QTreeWidget::itemClicked, this, &zlWinWork::onClickMonitor);
    connect(m_treeFFE, &QTreeWidget::itemClicked, this, &zlWinWork::onClickFastener);
    connect(m_treeFFE, &QTreeWidget::itemDoubleClicked, this, &zlWinWork::onDblClickFastener);
    connect(m_treeProbe, &QTreeWidget::itemClicked, this, &zlWinWork::onClickProbe);
    connect(m_treeProbe, &QTreeWidget::itemDoubleClicked, this, &zlWinWork::onDblClickProbe);
    connect(m_treeHole, &QTreeWidget::itemClicked, this, &zlWinWork::onClickHole);
    // Activation, for example with Return, goes to the same slot as a click. Where the platform
    // also activates items by mouse, the slot can run more than once for one gesture, so it has to
    // bear repeated calls.
    connect(m_treeHole, &QTreeWidget::itemActivated, this, &zlWinWork::onClickHole);
    connect(m_treeHole, &QTreeWidget::itemDoubleClicked, this, &zlWinWork::onDblClickHole);
    connect(m_treeClamp, &QTreeWidget::itemClicked, this, &zlWinWork::onClickClump);
    connect(m_treeClamp, &QTreeWidget::itemDoubleClicked, this, &zlWinWork::onDblClickClump);

    setWindowTitle(tr(" "));
    // QMainWindow::saveState and restoreState recognise a dock by its object name, so changing it
    // loses the dock's saved place.
    setObjectName(QStringLiteral("Workspace window"));
    // The dock cannot be closed, moved or floated.
    setFeatures(QDockWidget::NoDockWidgetFeatures);
}

zlWinWork::~zlWinWork()
{
    // The trees and tabs go after this object's own part: nothing of theirs reaches its slots.
    m_tabs->disconnect(this);
    // Has to come before clearTrees: removing rows there moves the current item and would call
    // slots of an object that is being destroyed.
    for (zlWinTree* tree : trees())
        tree->disconnect(this);
    clearTrees();
    // The script page is a child of the dock; the trees are pages of the tab widget.
    delete m_treeBestFit; // on no tab
}

// The constructor, the destructor and clearTrees walk this list, so a new tree has to be added
// here to get its dock, be disconnected and be emptied. It includes the best-fit tree, which is on
// no tab.
QVector<zlWinTree*> zlWinWork::trees() const
{
    return {m_treeGeometry, m_treeInitGap, m_treeHole,      m_treeFFE,    m_treeClamp,
            m_treeProbe,    m_treeMonitor, m_treeOperation, m_treeBestFit};
}

zlNetScene* zlWinWork::scene() const
{
    // Looked up anew on each call, so a change of scene in the view is followed at once. The
    // result is null without a view, without a scene, or when the scene is of another type;
    // callers have to test it.
    return m_view ? dynamic_cast<zlNetScene*>(m_view->scene) : nullptr;
}

void zlWinWork::resizeEvent(QResizeEvent* event)
{
    if (!m_tabs)
        return;
    // The tabs start 16 pixels below the top edge and lose the same height: a dock of 300 by 400
    // gives them 300 by 384.
    m_tabs->setGeometry(0, 16, event->size().width(), event->size().height() - 16);
    fitTabCaptions(event->size().width());
}

// Shows either every caption or none. If the full captions need 480 pixels, a width of 400 leaves
// the icons alone, and widening to 500 brings the texts back from m_tabCaptions.
void zlWinWork::fitTabCaptions(int width)
{
    // The captions go in first because the size hint measures the current texts; measured with
    // blank ones it would report a fit.
    for (int i = 0; i < m_tabCaptions.size(); ++i)
        m_tabs->setTabText(i, m_tabCaptions.at(i));
    if (m_tabs->tabBar()->sizeHint().width() <= width)
        return;
    for (int i = 0; i < m_tabCaptions.size(); ++i)
        m_tabs->setTabText(i, QString());
}

// These pointers refer to items that the trees own and delete. They have to be nulled before the
// items go, since hideCFEMPoints and the monitor methods test them for null and then use them.
void zlWinWork::forgetRememberedItems()
{
    m_partsItem = nullptr;
    for (auto& item : m_partItems)
        item = nullptr;
    m_netsItem = nullptr;
    m_linesItem = nullptr;
    m_nodesItem = nullptr;
    m_roseItem = nullptr;
    m_gridItem = nullptr;
    m_projectedPointsItem = nullptr;
    for (int k = 0; k < monitorKinds; ++k) {
        m_monitorKindItems[k] = nullptr;
        m_monitorNameItems[k] = nullptr;
        m_monitorPositionItems[k] = nullptr;
    }
    m_monitorPointsItem = nullptr;
}

void zlWinWork::clearTrees()
{
    // The remembered items go first: clearing a tree can raise its change signals.
    forgetRememberedItems();
    // The component lists point to items that hang in the monitor tree, which the loop below
    // deletes.
    zlMonitorComponentLists::forgetItems();
    for (zlWinTree* tree : trees()) {
        tree->deleteAllItems();
        // Paths consist of types and texts, so a later project with equal names would otherwise
        // take over the expansion of this one.
        tree->forgetExpansion();
    }
}

void zlWinWork::onTabActivated(int)
{
}
void zlWinWork::onNotifyNewScene()
{
}
void zlWinWork::onPressedScript(int)
{
}
void zlWinWork::onDblClickBestFit(QTreeWidgetItem*, int)
{
}
void zlWinWork::onDblClickFastener(QTreeWidgetItem*, int)
{
}
void zlWinWork::onDblClickProbe(QTreeWidgetItem*, int)
{
}
void zlWinWork::onDblClickHole(QTreeWidgetItem*, int)
{
}
void zlWinWork::onDblClickClump(QTreeWidgetItem*, int)
{
}

// Marks the trees as out of date in both the dock and the scene without touching their rows;
// buildModelTree sets both flags again when it is done.
void zlWinWork::notifyNewCalcNet()
{
    m_treesReady = false;
    if (zlNetScene* s = scene())
        s->treesBuilt = false;
}

void zlWinWork::hideCFEMPoints()
{
    if (m_projectedPointsItem)
        m_projectedPointsItem->setHidden(true);
}

// --- Builders ---

void zlWinWork::buildModelTree()
{
    zlNetScene* s = scene();
    if (!s)
        return;
    // These builders lower m_building when they end, so they run before it is raised here.
    buildFastenerTree();
    buildHoleTree();
    buildProbeTree();

    // Raised by hand and not with a BuildingScope, because it has to go down for a moment halfway
    // through.
    m_building = true;
    zlWinTreeGeometry* tree = m_treeGeometry;
    forgetRememberedItems();
    // Takes the expansion before clear() and applies it when the method ends, thus after
    // expandAll() below. On the first build everything is open; later a branch the user closed is
    // closed again.
    const zlTreeExpansionScope keepGeometry(tree);
    tree->clear();
    tree->setColumnCount(1);
    tree->setHeaderLabels({QStringLiteral("ZELT Model")});
    const QIcon icon(zlResourcePixmap32(QStringLiteral(":ico_geometry.png")));
    auto top = [&](const QString& text, Qt::ItemFlags flags) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, text);
        item->setFlags(flags);
        item->setIcon(0, icon);
        tree->addTopLevelItem(item);
        return item;
    };
    auto child = [&](QTreeWidgetItem* parent, const QString& text, Qt::ItemFlags flags, bool checked) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, text);
        item->setFlags(flags);
        item->setIcon(0, icon);
        item->setCheckState(0, checkOf(checked));
        parent->addChild(item);
        return item;
    };

    m_partsItem = top(QStringLiteral("Parts"), kPlain);
    // m_partItems has room for maxPartItems pointers, so parts beyond that get no row.
    const int parts = std::min(s->partCount(), int(maxPartItems));
    QTreeWidgetItem* firstNeighbour = nullptr;
    for (int i = 0; i < parts; ++i) {
        m_partItems[i] = child(m_partsItem, s->partName(i), kCheckItem, s->partVisible[i]);
        const QVector<int> neighbours = s->neighbourParts(i);
        for (int k = 0; k < neighbours.size(); ++k) {
            // Of all neighbour rows, only the first one below the first part starts ticked.
            QTreeWidgetItem* n =
                child(m_partItems[i], s->partName(neighbours.at(k)), kCheckItem, i == 0 && k == 0);
            if (i == 0 && k == 0)
                firstNeighbour = n;
        }
    }
    // The neighbour's tick was set before it joined the tree, so no signal reported it. The
    // handler is called directly instead, with the flag lowered as it is when the user ticks a
    // box.
    m_building = false;
    if (firstNeighbour)
        onItemChangedGeometry(firstNeighbour, 0);
    m_building = true;

    m_netsItem = top(QStringLiteral("Calculation nets"), kPlain);
    // Net 0 is the base net; net 2 with 350 nodes reads "Multinet_2 350 nodes". A null net is
    // listed with 0 nodes, so that row n still stands for net n.
    for (int n = 0; n < s->netCount(); ++n) {
        const zlCalcNet* net = s->netByIndex(n);
        const int count = net ? net->nodeCount() : 0;
        const QString text =
            n == 0 ? QStringLiteral("Base net ") + QString::number(count) + QStringLiteral(" nodes")
                   : QStringLiteral("Multinet_") + QString::number(n) + QLatin1Char(' ') +
                         QString::number(count) + QStringLiteral(" nodes");
        child(m_netsItem, text, kCheckItem, false);
    }
    // The states from here to the projected points are fixed starting values, not read from the
    // scene: a rebuild ticks the rose and unticks the others.
    QTreeWidgetItem* rendering = top(QStringLiteral("Rendering options"), kPlain);
    m_linesItem = child(rendering, QStringLiteral("Lines"), kCheckItem, false);
    m_nodesItem = child(rendering, QStringLiteral("Nodes"), kCheckItem, false);
    m_roseItem = top(QStringLiteral("Directional rose"), kCheckItem);
    m_roseItem->setCheckState(0, Qt::Checked);
    m_gridItem = top(QStringLiteral("Coordinate grid"), kCheckItem);
    m_gridItem->setCheckState(0, Qt::Unchecked);
    m_projectedPointsItem = top(QStringLiteral("Projected points"), kCheckItem);
    m_projectedPointsItem->setCheckState(0, Qt::Unchecked);
    tree->expandAll();

    // Looked up by page, so the monitor tab may move within the tab table without a change here.
    const int monitorTab = m_tabs->indexOf(m_treeMonitor);
    const bool anyMonitor = s->monitorPoints.size() > 0;
    // Disabling the current tab moves on to the next one by itself: whether it was current is
    // taken first.
    const bool monitorCurrent = m_tabs->currentIndex() == monitorTab;
    m_tabs->setTabEnabled(monitorTab, anyMonitor);
    if (!anyMonitor && monitorCurrent)
        m_tabs->setCurrentIndex(0);

    // Has to run before the loop over the kinds, which hangs each entry's item below its kind;
    // from then on the tree owns those items.
    zlMonitorComponentLists::build();
    // As with the geometry tree, the state is put back at the end of the method and so overrides
    // the expansion set for the monitor points below.
    const zlTreeExpansionScope keepMonitor(m_treeMonitor);
    m_treeMonitor->clear();
    const QIcon grey(zlResourcePixmap32(QStringLiteral(":ico_monitor_grey.png")));
    const QIcon magenta(zlResourcePixmap32(QStringLiteral(":ico_monitor_magenta.png")));
    auto checked = [](QTreeWidgetItem* parent, const QString& text, Qt::ItemFlags flags) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, text);
        item->setFlags(flags);
        item->setCheckState(0, Qt::Checked);
        // Without a parent the caller adds the item to the tree itself.
        if (parent)
            parent->addChild(item);
        return item;
    };
    for (int k = 0; k < monitorKinds; ++k) {
        QTreeWidgetItem* kind = checked(nullptr, zlMonitorKindName(k), kCheckItem);
        kind->setIcon(0, k == 0 ? grey : magenta);
        m_treeMonitor->addTopLevelItem(kind);
        m_monitorKindItems[k] = kind;
        // The name row is child 0 and the position row child 1, followed by the component entries.
        // monitorItemChecked reads the first two through the stored pointers.
        m_monitorNameItems[k] = checked(kind, QStringLiteral("Name"), kCheckItem);
        m_monitorPositionItems[k] = checked(kind, QStringLiteral("Position"), kCheckItem);
        for (zlMonitorComponentEntry* e : zlMonitorComponentLists::list(k))
            kind->addChild(e->item);
    }
    m_monitorPositionItems[0]->setCheckState(0, Qt::Unchecked);
    const QList<zlMonitorComponentEntry*>& nodeEntries = zlMonitorComponentLists::list(0);
    // Entries 6, 7 and 8 of kind 0 start ticked; a shorter list or an entry without an item is
    // passed over.
    for (int e : {6, 7, 8})
        if (e < nodeEntries.size() && nodeEntries.at(e)->item)
            nodeEntries.at(e)->item->setCheckState(0, Qt::Checked);

    // The monitor tree carries no identifiers.
    auto valueRow = [](QTreeWidgetItem* parent, const QString& label, const QString& value) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, label);
        item->setText(1, value);
        item->setFlags(kEnabledOnly);
        parent->addChild(item);
    };
    m_monitorPointsItem = checked(nullptr, QStringLiteral("Monitor points"), kCheckBox);
    m_treeMonitor->addTopLevelItem(m_monitorPointsItem);
    // Child k has to stay monitor point k: updateMonitorValues and monitorPointChecked find a
    // point's row by that index.
    for (int k = 0; k < s->monitorPoints.size(); ++k) {
        const zlMonitorPointBase* p = s->monitorPoints.at(k);
        QTreeWidgetItem* point = checked(m_monitorPointsItem, p->name, kCheckBox);
        point->setIcon(0, p->kind == 0 ? grey : magenta);
        // Name, type and position take children 0 to 2, so component c is child 3 + c.
        // updateMonitorValues counts on this; a row added here needs the same shift there.
        valueRow(point, QStringLiteral("Name"), p->name);
        valueRow(point, QStringLiteral("Type"), zlMonitorKindName(p->kind));
        valueRow(point, QStringLiteral("Position"),
                 QStringLiteral("( ") + g6(p->position.x) + QLatin1Char(' ') + g6(p->position.y) +
                     QLatin1Char(' ') + g6(p->position.z) + QStringLiteral(" )"));
        // A kind outside the table gets no component rows, which keeps the index into
        // zlMonitorComponentCounts in range.
        const int rows = p->kind >= 0 && p->kind < zlMonitorKindCount ? zlMonitorComponentCounts[p->kind] : 0;
        for (int c = 0; c < rows; ++c) {
            // Components without a stored value show zero: with four components and two values,
            // rows 2 and 3 read "0.00000000".
            const double value =
                c < static_cast<int>(p->values.size()) ? p->values[static_cast<std::size_t>(c)] : 0.0;
            valueRow(point, zlMonitorComponentDescription(p->kind, c), f8(value));
        }
    }
    m_monitorPointsItem->setExpanded(true);

    // Both calls lower m_building when they return, so they come last, after the final change to
    // the geometry and monitor rows. The initial-gap tree is not built here.
    buildBestFitTree();
    buildStageTree();
    m_building = false;
    m_treesReady = true;
    s->treesBuilt = true;
}

// Writes new numbers into the existing rows without rebuilding the tree, so ticks, selection and
// expansion stay. Points without a row are left out until the next buildModelTree.
void zlWinWork::updateMonitorValues()
{
    zlNetScene* s = scene();
    if (!s || !m_monitorPointsItem)
        return;
    const BuildingScope building(m_building);
    for (int k = 0; k < s->monitorPoints.size() && k < m_monitorPointsItem->childCount(); ++k) {
        const zlMonitorPointBase* p = s->monitorPoints.at(k);
        QTreeWidgetItem* point = m_monitorPointsItem->child(k);
        const int rows = p->kind >= 0 && p->kind < zlMonitorKindCount ? zlMonitorComponentCounts[p->kind] : 0;
        // Bounded by the kind's component count and by the rows present, in case a point's kind
        // has changed since the rows were built.
        for (int c = 0; c < rows && 3 + c < point->childCount(); ++c) {
            QTreeWidgetItem* row = point->child(3 + c);
            row->setText(0, zlMonitorComponentDescription(p->kind, c));
            const double value =
                c < static_cast<int>(p->values.size()) ? p->values[static_cast<std::size_t>(c)] : 0.0;
            row->setText(1, f8(value));
        }
    }
}

void zlWinWork::invertMonitorPointChecks()
{
    zlNetScene* s = scene();
    if (!s || !m_monitorPointsItem)
        return;
    for (int k = 0; k < s->monitorPoints.size() && k < m_monitorPointsItem->childCount(); ++k) {
        QTreeWidgetItem* point = m_monitorPointsItem->child(k);
        // m_building is not raised here, so each change reaches onItemChangedMonitor in the same
        // state as a tick by the user.
        point->setCheckState(0, point->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

// Answers false for an index without a row and while the tree is not built, so callers need no
// check of their own.
bool zlWinWork::monitorPointChecked(int index) const
{
    if (!m_monitorPointsItem || index < 0 || index >= m_monitorPointsItem->childCount())
        return false;
    return m_monitorPointsItem->child(index)->checkState(0) == Qt::Checked;
}

bool zlWinWork::monitorItemChecked(int kind, int item) const
{
    if (kind < 0 || kind >= monitorKinds || (item != 0 && item != 1))
        return false;
    // Item 0 is the kind's "Name" row and item 1 its "Position" row. The pointer is null until the
    // tree has been built.
    const QTreeWidgetItem* i = item == 0 ? m_monitorNameItems[kind] : m_monitorPositionItems[kind];
    return i && i->checkState(0) == Qt::Checked;
}

// Fills the fastener tree and then the clamp tree, both from the current stage; the clamp tree has
// no builder of its own.
void zlWinWork::buildFastenerTree()
{
    zlNetScene* s = scene();
    if (!s) {
        m_building = false;
        return;
    }
    // Raised before any row is removed, as removal can change the current item and call
    // onItemChangedFastener. The expansion scopes below are destroyed first, so expansion is put
    // back while the flag is still up.
    const BuildingScope building(m_building);
    zlWinTreeFFE* tree = m_treeFFE;
    const zlTreeExpansionScope keep(tree);
    tree->deleteAllItems();
    tree->clear();
    singleColumn(tree, QStringLiteral("Fastener tree"));

    QTreeWidgetItem* inlay = newItem(zlTreeItemId::inlay, QStringLiteral("Inlay FFE"));
    tree->addTopLevelItem(inlay);
    // The type code serves both as the row's identifier and as the index into typeVisible, so a
    // row leads straight back to the flag it shows.
    const struct {
        int code;
        const char* text;
    } kVisible[] = {{zlTermFastener, "Fasteners visible"},
                    {zlTermRivet, "Rivets visible"},
                    {zlTermDrill, "Drills visible"}};
    for (const auto& v : kVisible)
        addChild(inlay, v.code, QLatin1String(v.text), kCheckBox)
            ->setCheckState(0, checkOf(s->typeVisible[v.code]));

    QTreeWidgetItem* colourBy = newItem(zlTreeItemId::colourBy, QStringLiteral("Color by"));
    tree->addTopLevelItem(colourBy);
    QTreeWidgetItem* diameter =
        addChild(colourBy, zlTreeItemId::byDiameter, QStringLiteral("Diameter"), kCheckBox);
    diameter->setCheckState(0, checkOf(s->fastenerColorByDiameter));
    QTreeWidgetItem* tension =
        addChild(colourBy, zlTreeItemId::byTension, QStringLiteral("Tension"), kCheckBox);
    tension->setCheckState(0, checkOf(s->fastenerColorByTension));
    // The two colourings exclude each other: while one is on, the other's box is greyed until the
    // first is switched off.
    if (s->fastenerColorByDiameter)
        tension->setDisabled(true);
    if (s->fastenerColorByTension)
        diameter->setDisabled(true);

    const zlStage* stage = s->currentStageObject();
    for (int k = 0; k < s->fastenerLibrary.entries.size(); ++k) {
        const zlFixtureTerm* entry = s->fastenerLibrary.entries.at(k);
        const QList<int> list = s->fastenersWithName(entry->name);
        // Library entries that no fastener uses get no group. Identifiers still count from the
        // entry's library index k, so they can have gaps.
        if (list.isEmpty())
            continue;
        QTreeWidgetItem* group = newItem(zlTreeItemId::fixtureBase + k, entry->name);
        group->setFlags(kCheckItem);
        group->setCheckState(0, checkOf(entry->shown));
        group->setIcon(0, QIcon(colourPixmap(entry->color)));
        tree->addTopLevelItem(group);
        for (int t : list) {
            // Without a current stage, or when term t is not a fixture, no row is added and the
            // group may stay empty.
            const auto* f = stage ? dynamic_cast<const zlFixtureTerm*>(stage->termAt(t)) : nullptr;
            if (!f)
                continue;
            const zlHoleTerm* hole = s->hole(f->holeIndex);
            // A fastener whose hole is not found keeps its row, with a text that starts at ", F =
            // ".
            const QString text = (hole ? hole->name : QString()) + QStringLiteral(", F = ") + g6(f->forceN) +
                                 QStringLiteral(" daN, D = ") + g6(f->diameter) + QStringLiteral(" mm");
            // The identifier is made from both the library index and the term index, so one row
            // leads to its group and to its term.
            QTreeWidgetItem* item = newItem(zlTreeItemId::fastener(k, t), text);
            item->setIcon(0, QIcon(zlFixtureTypePixmap(f->type)));
            group->addChild(item);
        }
    }

    zlWinTreeClump* clamps = m_treeClamp;
    const zlTreeExpansionScope keepClamps(clamps);
    clamps->clear();
    QTreeWidgetItem* clampInlay = newItem(zlTreeItemId::inlay, QStringLiteral("Inlay Clamps"));
    clamps->addTopLevelItem(clampInlay);
    addChild(clampInlay, zlTermClamp, QStringLiteral("Clamps visible"), kCheckBox)
        ->setCheckState(0, checkOf(s->typeVisible[zlTermClamp]));
    for (int t = 0; stage && t < stage->termCount(); ++t) {
        const zlThroughConnectionTerm* term = stage->termAt(t);
        if (term->type != zlTermClamp)
            continue;
        // Here fixtureBase is followed by the term's index in the stage, whereas in the fastener
        // tree it is followed by a library index. An identifier can therefore be read only
        // together with its tree.
        QTreeWidgetItem* item = newItem(zlTreeItemId::fixtureBase + t, term->name);
        item->setIcon(0, QIcon(zlFixtureTypePixmap(zlTermClamp)));
        clamps->addTopLevelItem(item);
        QString names;
        for (int part : term->partIndices)
            names += s->partName(part) + QLatin1Char(' ');
        // The identifiers 128 and 32 repeat below each clamp; the parent item tells which clamp a
        // row belongs to.
        addRow(item, 128, QStringLiteral("Parts"), names, kSelectableOnly);
        addRow(item, 32, QStringLiteral("Direction (x y z), m"),
               vec3(term->normal.x, term->normal.y, term->normal.z), kSelectableOnly);
    }
}

void zlWinWork::buildProbeTree()
{
    zlNetScene* s = scene();
    if (!s) {
        m_building = false;
        return;
    }
    const BuildingScope building(m_building);
    zlWinTreeProbe* tree = m_treeProbe;
    const zlTreeExpansionScope keep(tree);
    tree->clear();
    QTreeWidgetItem* inlay = newItem(zlTreeItemId::inlay, QStringLiteral("Inlay Probe"));
    tree->addTopLevelItem(inlay);
    addChild(inlay, zlTermProbe, QStringLiteral("Probes visible"), kCheckBox)
        ->setCheckState(0, checkOf(s->typeVisible[zlTermProbe]));
    const zlStage* stage = s->currentStageObject();
    // Terms are counted over the whole stage. With probes at terms 1 and 3 the identifiers are
    // probeBase + 1 and probeBase + 3, which lead directly back to termAt. Without a stage only
    // the visibility box is shown.
    for (int t = 0; stage && t < stage->termCount(); ++t) {
        const auto* probe = dynamic_cast<const zlProbeTerm*>(stage->termAt(t));
        // The class and the type code both have to match, so a probe object carrying another type
        // gets no row.
        if (!probe || probe->type != zlTermProbe)
            continue;
        QTreeWidgetItem* item = newItem(zlTreeItemId::probeBase + t, probe->name);
        item->setIcon(0, QIcon(zlFixtureTypePixmap(zlTermProbe)));
        tree->addTopLevelItem(item);
        QString names;
        for (int part : probe->partIndices)
            names += s->partName(part) + QLatin1Char(' ');
        addRow(item, 128, QStringLiteral("Parts"), names, kSelectableOnly);
        addRow(item, 32, QStringLiteral("Direction (x y z), m"),
               vec3(probe->normal.x, probe->normal.y, probe->normal.z), kSelectableOnly);
        // The result is copied as text now; a new value shows after the next build.
        addRow(item, 2048, QStringLiteral("Result"), g6(probe->result), kSelectableOnly);
    }
}

// Built from the scene's holes and diameter groups, not from the current stage, so changing stages
// does not alter its rows.
void zlWinWork::buildHoleTree()
{
    zlNetScene* s = scene();
    if (!s) {
        m_building = false;
        return;
    }
    const BuildingScope building(m_building);
    zlWinTreeHole* tree = m_treeHole;
    const zlTreeExpansionScope keep(tree);
    tree->clear();
    singleColumn(tree, QStringLiteral("Hole tree"));
    QTreeWidgetItem* inlay = newItem(zlTreeItemId::inlay, QStringLiteral("Inlay Hole"));
    tree->addTopLevelItem(inlay);
    addChild(inlay, zlTermHole, QStringLiteral("Holes visible"), kCheckBox)
        ->setCheckState(0, checkOf(s->typeVisible[zlTermHole]));

    QTreeWidgetItem* colourBy = newItem(zlTreeItemId::colourBy, QStringLiteral("Color by"));
    tree->addTopLevelItem(colourBy);
    // The position of a text is the mode's number in holeColorMode and is also added to the row's
    // identifier, so the list must cover holeColourModes entries in the same order.
    const char* const kModes[] = {"Residual eccentricity", "Initial eccentricity", "Initial tangential gap"};
    for (int m = 0; m < zlTreeItemId::holeColourModes; ++m) {
        QTreeWidgetItem* item =
            addChild(colourBy, zlTreeItemId::holeColourMode + m, QLatin1String(kModes[m]), kCheckBox);
        const bool none = s->holeColorMode == zlHOLE_COLOR_NONE;
        item->setCheckState(0, checkOf(s->holeColorMode == m));
        // With no mode active all boxes can be ticked. With mode 1 active, modes 0 and 2 are
        // greyed until it is switched off, so at most one is on.
        item->setDisabled(!none && s->holeColorMode != m);
    }

    for (int g = 0; g < s->defaultFasteners.size(); ++g) {
        const zlFastenerHoleLink& link = s->defaultFasteners.at(g);
        // The diameter is part of the text and so of the path under which expansion is remembered:
        // a group whose diameter changes counts as a new one.
        QTreeWidgetItem* group =
            newItem(zlTreeItemId::holeBase + g, QStringLiteral("Diameter = ") + g6(link.diameter));
        group->setFlags(kCheckItem);
        // holeFlags can be shorter than the list of groups; a group without a flag shows as not
        // visible.
        const bool visible =
            g < static_cast<int>(s->holeFlags.size()) && s->holeFlags[static_cast<std::size_t>(g)];
        group->setCheckState(0, checkOf(visible));
        tree->addTopLevelItem(group);
        for (int h : link.holeIndices) {
            const zlHoleTerm* hole = s->hole(h);
            // An index that leads to no hole is skipped, so a group may have fewer rows than the
            // link has indices.
            if (!hole)
                continue;
            QTreeWidgetItem* item =
                newItem(zlTreeItemId::hole(g, h),
                        hole->name + QStringLiteral(", D = ") + g6(hole->size) + QStringLiteral(" mm"));
            item->setIcon(0, QIcon(zlFixtureTypePixmap(zlTermHole)));
            group->addChild(item);
        }
    }
}

void zlWinWork::buildStageTree()
{
    zlNetScene* s = scene();
    if (!s) {
        m_building = false;
        return;
    }
    const BuildingScope building(m_building);
    zlWinTreeOperation* tree = m_treeOperation;
    const zlTreeExpansionScope keep(tree);
    tree->deleteAllItems();
    tree->clear();
    tree->setColumnCount(2);
    tree->setHeaderLabels({QStringLiteral("Sequential stages"), QStringLiteral("Value")});
    // One top-level item per stage, in stage order: findStageRowAt returns this position, and the
    // menu commands use it as the stage index.
    for (int i = 0; i < s->stages.size(); ++i) {
        const zlStage* stage = s->stages.at(i);
        // Unnamed stages are counted from zero, so the first shows as "Stage#0". The text is made
        // for display and is not stored in the stage.
        const QString name =
            stage->name.isEmpty() ? QStringLiteral("Stage#") + QString::number(i) : stage->name;
        QTreeWidgetItem* item = newItem(i, name);
        item->setFlags(kPlain);
        tree->addTopLevelItem(item);
        // Selection is kept by the tree, so it can be set only once the item has been added.
        item->setSelected(i == s->currentStage);
        for (int j = 0; j < stage->partIndices.size(); ++j)
            addRow(item, 100 * j, s->partName(stage->partIndices.at(j)),
                   QStringLiteral("included in computations"), kEnabledOnly);
        // Counted in one pass over the stage's terms; the range test keeps an unexpected type from
        // writing outside the array.
        int counts[zlGlScene::typeCount] = {};
        for (const zlThroughConnectionTerm* term : stage->terms())
            if (term->type >= 0 && term->type < zlGlScene::typeCount)
                ++counts[term->type];
        // Holes belong to the scene, so this number is the same under each stage; the fastener,
        // drill and rivet numbers below are the stage's own.
        addRow(item, 1000 + i, QStringLiteral("Number of holes"), QString::number(s->holes.size()),
               kEnabledOnly);
        addRow(item, 1000 + i, QStringLiteral("Number of fasteners"), QString::number(counts[zlTermFastener]),
               kEnabledOnly);
        addRow(item, 2000 + i, QStringLiteral("Number of drills"), QString::number(counts[zlTermDrill]),
               kEnabledOnly);
        addRow(item, 3000 + i, QStringLiteral("Number of rivets"), QString::number(counts[zlTermRivet]),
               kEnabledOnly);
        // The gravity file name decides, not the vector: without a file the row reads "No load"
        // even if the vector is not zero. Otherwise a vector of (0, 0, -9.81) reads "Gravity (0;
        // 0; -9.81)".
        const QString load = stage->gravityFileName().isEmpty()
                                 ? QStringLiteral("No load")
                                 : QStringLiteral("Gravity (") + g6(stage->gravity.x) + QStringLiteral("; ") +
                                       g6(stage->gravity.y) + QStringLiteral("; ") + g6(stage->gravity.z) +
                                       QLatin1Char(')');
        // Made by hand because it needs a check box besides its value, and both are set before it
        // joins the stage.
        auto* external = newItem(zlTreeItemId::externalLoad + i, QStringLiteral("External load"));
        external->setText(1, load);
        external->setFlags(kEnabledOnly);
        external->setCheckState(0, checkOf(stage->externalLoad));
        item->addChild(external);
    }
}

void zlWinWork::buildBestFitTree()
{
    zlNetScene* s = scene();
    if (!s) {
        m_building = false;
        return;
    }
    const BuildingScope building(m_building);
    zlWinTreeBestFit* tree = m_treeBestFit;
    const zlTreeExpansionScope keep(tree);
    tree->deleteAllItems();
    tree->clear();
    // Without slot parts the tree stays empty; the heading below needs the first of them for its
    // name.
    if (s->slotParts.isEmpty())
        return;
    QTreeWidgetItem* show =
        newItem(zlTreeItemId::showBestFit, QStringLiteral("Show BestFit points") + QStringLiteral(" for ") +
                                               s->partName(s->slotParts.first()));
    show->setFlags(kCheckBox);
    show->setCheckState(0, checkOf(s->showBestFitPoints));
    tree->addTopLevelItem(show);
    // Stencil points come first in bestFitPoints. The smaller number is taken so that a list not
    // yet filled to numStencilNodes is not read past its end.
    const int n = std::min(int(s->numStencilNodes), int(s->bestFitPoints.size()));
    for (int i = 0; i < n; ++i) {
        const zlStgPoint& p = s->bestFitPoints.at(i);
        QTreeWidgetItem* item = addChild(show, zlTreeItemId::pointBase + i,
                                         QStringLiteral("BF point ") + QString::number(i), kPlain);
        addRow(item, 256, QStringLiteral("identificator"), p.name, kPlain);
        addRow(item, 256, QStringLiteral("node ID "), QString::number(p.node), kSelectableOnly);
        addRow(item, 256, QStringLiteral("position (x, y, z)"), vec3(p.x, p.y, p.z), kSelectableOnly);
        addRow(item, 256, QStringLiteral("gap value"), g6(p.value), kSelectableOnly);
    }
    QTreeWidgetItem* extra = newItem(0, QStringLiteral("Modify gap for extra nodes"));
    tree->addTopLevelItem(extra);
    extra->setExpanded(true);
    // Extra nodes follow the stencil points. With n = 4, two extra nodes and five points in the
    // list, only c = 4 gets a row, named "Extra node 0" with index 4.
    for (int c = n; c < n + s->numAddNodes && c < s->bestFitPoints.size(); ++c) {
        const zlStgPoint& p = s->bestFitPoints.at(c);
        QTreeWidgetItem* item = addChild(extra, zlTreeItemId::pointBase + c,
                                         QStringLiteral("Extra node ") + QString::number(c - n), kPlain);
        addRow(item, 256, QStringLiteral("identificator"), QStringLiteral(" index = ") + QString::number(c),
               kPlain);
        addRow(item, 256, QStringLiteral("node ID "), QString::number(p.node), kSelectableOnly);
        addRow(item, 256, QStringLiteral("position (x, y, z)"), vec3(p.x, p.y, p.z), kSelectableOnly);
        // Carries the same identifier as its parent row, so an edited gap tells its point without
        // a look at the parent.
        auto* gap = newItem(zlTreeItemId::pointBase + c, QStringLiteral("gap value"));
        gap->setData(1, Qt::EditRole, g6(p.value));
        gap->setFlags(kEditableValue);
        item->addChild(gap);
    }
}

void zlWinWork::buildInitGapTree()
{
    zlNetScene* s = scene();
    if (!s) {
        m_building = false;
        return;
    }
    // The texts have six digits, so storing them back during the build would turn 0.12345678 into
    // 0.123457.
    const BuildingScope building(m_building);
    zlWinTreeInitGap* tree = m_treeInitGap;
    const zlTreeExpansionScope keep(tree);
    tree->deleteAllItems();
    tree->clear();
    // Lets the view take drops at all; the move itself is done by the tree's own dropEvent, which
    // also reorders the scene's masters.
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    // Selected points form one unbroken run of rows, in line with a paste, which fills rows one
    // after another.
    tree->setSelectionMode(QAbstractItemView::ContiguousSelection);
    tree->setColumnCount(5);
    tree->setHeaderLabels({QStringLiteral("Stg point name"), QStringLiteral("Init gap"), QStringLiteral("X"),
                           QStringLiteral("Y"), QStringLiteral("Z")});
    const int widths[] = {200, 70, 50, 50, 50};
    for (int c = 0; c < 5; ++c)
        tree->setColumnWidth(c, widths[c]);
    // The change handler would store the shown texts back into the points.
    auto pointRow = [](QTreeWidgetItem* parent, int id, const zlStgPoint& p) {
        // The name goes into column 0 and the gap into column 1, the two columns that a paste
        // writes; the coordinates follow in columns 2 to 4.
        addChild(parent, id, p.name, kEditable, {g6(p.value), g6(p.x), g6(p.y), g6(p.z)});
    };
    // Top-level item si stands for point set si, the match on which dragging and dropping of
    // master points rests.
    for (std::size_t si = 0; si < s->stgPointSets.size(); ++si) {
        const zlStgPointSet& set = *s->stgPointSets[si];
        QTreeWidgetItem* top =
            newItem(0, s->partName(set.partA) + QStringLiteral(" and ") + s->partName(set.partB));
        top->setFlags(kCheckBox);
        // A set without an entry in stgPointSetVisible shows as not visible.
        top->setCheckState(0, checkOf(si < s->stgPointSetVisible.size() && s->stgPointSetVisible[si]));
        tree->addTopLevelItem(top);
        // Has to be added before the slave points: findMasterItemAt and dropEvent take child 0 as
        // the masters.
        QTreeWidgetItem* masters = addChild(top, 1, QStringLiteral("Master points"), kCheckBox);
        const int m = set.masters.size();
        for (int i = 0; i < m; ++i)
            pointRow(masters, 4000000 + i, set.masterPoint(i));
        QTreeWidgetItem* slaves = addChild(top, 1, QStringLiteral("Slave points"), kCheckBox);
        // Slave identifiers go on where the masters end: with three masters they run from 4000000
        // to 4000002 and the first slave gets 4000003. This keeps them distinct within a set,
        // while other sets use the same numbers again.
        for (int i = 0; i < set.slaves.size(); ++i)
            pointRow(slaves, 4000000 + m + i, set.slavePoint(i));
    }
}
