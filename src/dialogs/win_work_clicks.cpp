// What clicks and edits in the workspace trees do to the scene: visibility and colouring, the
// shown net, the emphasis of fixtures and holes, stages, initial-gap and best-fit points.
#include "calc/fixture_terms.h"
#include "calc/monitor_points.h"
#include "calc/stage.h"
#include "dialogs/number_field.h"
#include "dialogs/win_trees.h"
#include "dialogs/win_work.h"
#include "foundation/host.h"
#include "initgap/stg_point_set.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "scene/result_kinds.h"
#include "view3d/gl_shapes.h"
#include "view3d/gl_widget.h"

#include <QTreeWidgetItem>

namespace
{

// A row without stored data gives 0, because toInt() of an empty variant is 0, and that equals
// zlTreeItemId::inlay. The handlers therefore test the parent, the tree or a lower bound along
// with the identifier.
int identifier(const QTreeWidgetItem* item)
{
    return item->data(0, Qt::UserRole).toInt();
}

// A partly checked row counts as not checked here; callers that must tell the two apart read
// checkState themselves.
bool isChecked(const QTreeWidgetItem* item, int column = 0)
{
    return item->checkState(column) == Qt::Checked;
}

QVector<int> toKeys(const std::vector<int32_t>& keys)
{
    return QVector<int>(keys.begin(), keys.end());
}

// The scene's shown types of the visibility items.
bool isVisibilityCode(int id)
{
    // The test takes the codes from zlTermRivet to zlTermHole as one unbroken range, both ends
    // included. An accepted code is used directly as an index into typeVisible.
    return id >= zlTermRivet && id <= zlTermHole;
}

} // namespace

// The counter rises even without a view, so it counts the requests made through this method, not
// the paints.
void zlWinWork::redraw()
{
    ++redrawCount;
    if (m_view)
        m_view->update();
}

// The sphere is allocated here and its pointer stays in one of the scene's lists; nothing here
// deletes it. The scene test comes first so that no sphere is built without a list to take it.
// Callers clear the old indicators themselves, since this only appends.
void zlWinWork::showIndicator(float x, float y, float z, const QColor& colour, float radius, bool second)
{
    zlNetScene* s = scene();
    if (!s)
        return;
    auto* sphere = new zlGlSphere;
    sphere->build(radius, 16);
    sphere->buildPickData();
    sphere->setColor(colour);
    // Elements 12 to 14 are the translation of the matrix, so the rest must be the identity first.
    // A point (1, 2, 3) ends up at (2, 3, 1).
    sphere->modelMatrix.setIdentity();
    // The placement the scene uses for its own stg-point glyphs.
    sphere->modelMatrix.m[12] = y;
    sphere->modelMatrix.m[13] = z;
    sphere->modelMatrix.m[14] = x;
    if (second)
        s->stgMarkers.push_back(sphere);
    else
        s->markers.append(sphere);
}

// --- Model tree ---

void zlWinWork::onItemChangedGeometry(QTreeWidgetItem* item, int column)
{
    // Changes made while a builder fills the tree are ignored; only later edits may reach the
    // scene.
    zlNetScene* s = scene();
    if (m_building || !s || !item)
        return;
    QTreeWidgetItem* parent = item->parent();
    // The state is read once, before the siblings are touched, because the calls below can change
    // the item's own check mark.
    const Qt::CheckState state = item->checkState(0);
    // The net rows act as radio buttons: at most one stays checked, and its row number is the
    // shown net.
    if (parent && parent == m_netsItem && column == 0) {
        const int b = parent->indexOfChild(item);
        for (int n = 0; n < parent->childCount(); ++n)
            if (n != b)
                parent->child(n)->setCheckState(0, Qt::Unchecked);
        if (state == Qt::Checked) {
            s->shownNet = b;
            // Unchecking a sibling can re-enter this slot for that sibling, which in turn unchecks
            // this row and sets shownNet to -1. Setting the net and the check mark again after the
            // loop restores both.
            item->setCheckState(0, Qt::Checked);
        } else if (state == Qt::Unchecked) {
            // -1 stands for no shown net, as 0 is already the first row.
            s->shownNet = -1;
        }
    } else if (state != Qt::PartiallyChecked && item == m_linesItem) {
        // Only bit 2 changes and the other flags are kept: with flags 6, switching the lines off
        // leaves 4. The nodes row below does the same with bit 4.
        s->setDisplayFlags(state == Qt::Checked ? (s->displayFlags | 2) : (s->displayFlags & ~2));
    } else if (state != Qt::PartiallyChecked && item == m_nodesItem) {
        s->setDisplayFlags(state == Qt::Checked ? (s->displayFlags | 4) : (s->displayFlags & ~4));
    } else if (state != Qt::PartiallyChecked && item == m_roseItem) {
        if (m_view) {
            m_view->showAxesGizmo = state == Qt::Checked ? 1 : 0;
            m_view->axesGizmoActive = state == Qt::Checked ? 1 : 0;
        }
    } else if (state != Qt::PartiallyChecked && item == m_gridItem) {
        s->showCoordinateGrid = state == Qt::Checked;
    } else if (state != Qt::PartiallyChecked && item == m_projectedPointsItem) {
        s->showProjectedPoints = state == Qt::Checked;
    }

    // This is a separate test, not a further branch of the chain above. The row's position among
    // its siblings is the part index, and rows from maxPartItems on are ignored.
    if (parent && parent == m_partsItem) {
        const int i = parent->indexOfChild(item);
        if (i >= 0 && i < maxPartItems) {
            s->partVisible[i] = state == Qt::Checked;
            if (m_view)
                m_view->onPartVisibilityChanged();
            // The neighbour rows of a hidden part are greyed out but keep their check marks, so
            // showing the part again brings the earlier choice back.
            for (int c = 0; c < item->childCount(); ++c)
                item->child(c)->setDisabled(!s->partVisible[i]);
        }
    }

    // Changing a row's enabled flag also raises an item change in Qt. The calls caused by
    // disabling rows end here, before they can add or remove a part pair or start the uploads
    // below.
    if (item->isDisabled())
        return;
    // Only rows two levels below the parts item get through: the parent row is part i and the
    // clicked row is one of its neighbours.
    if (parent && m_partsItem && parent->parent() == m_partsItem) {
        const int i = m_partsItem->indexOfChild(parent);
        if (i < 0 || i >= maxPartItems || !s->partVisible[i])
            return;
        const QVector<int> neighbours = s->neighbourParts(i);
        const int j = parent->indexOfChild(item);
        if (j >= 0 && j < neighbours.size()) {
            // Row j is taken as entry j of neighbourParts(i), so the builder must list the rows in
            // that same order.
            const int o = neighbours.at(j);
            // Greys or frees those sibling rows whose part is in the scene's list for the pair (i,
            // o). The loop stops at the shorter of the rows and the neighbours, so neither is read
            // past its end.
            auto setNeighbours = [&](bool disabled) {
                const QVector<int> listed = s->partsForGeometryTree(i, o);
                for (int c = 0; c < parent->childCount() && c < neighbours.size(); ++c)
                    if (listed.contains(neighbours.at(c)))
                        parent->child(c)->setDisabled(disabled);
            };
            // The pair is added before the rows are greyed, so the scene is asked for its list
            // with the pair already in place. On unchecking, rows are freed only if removePartItem
            // reports success.
            if (state == Qt::Checked) {
                s->addPartItem(i, o);
                setNeighbours(true);
            } else if (state == Qt::Unchecked && s->removePartItem(i, o)) {
                setNeighbours(false);
            }
        }
    }

    // Runs for each change that gets this far, not just for part rows. Slots without keys have
    // nothing to upload and are skipped.
    for (int slot = 0; slot < s->project.partCount && slot < zlGlScene::maxParts; ++slot)
        if (!s->partItems[slot].keys.empty())
            s->uploadPartTexture(slot, toKeys(s->partItems[slot].keys));
    buildProbeTree();
    // The colour range is refreshed only for result kinds below zlRESULT_FORCE_IN_NODES, and the
    // local range also needs visualization mode 0.
    if (zlWinMain* window = zlWinMain::instance()) {
        if (s->rangeMode == zlRANGE_GLOBAL && s->resultKind < zlRESULT_FORCE_IN_NODES)
            window->updateGlobalRange();
        else if (s->rangeMode == zlRANGE_LOCAL && s->resultKind < zlRESULT_FORCE_IN_NODES &&
                 s->visualizationMode == 0)
            window->updateLocalRange();
        window->onGapScaleVis(s->gapScaleVisible);
    }
    redraw();
}

// --- Monitor tree ---

void zlWinWork::onItemChangedMonitor(QTreeWidgetItem* item, int column)
{
    zlNetScene* s = scene();
    if (!s || !item || column != 0)
        return;
    // The top row only passes its check mark on to the point rows. It returns without a redraw,
    // since each row whose mark really changes raises its own item change.
    if (item == m_monitorPointsItem) {
        const Qt::CheckState state = isChecked(item) ? Qt::Checked : Qt::Unchecked;
        for (int k = 0; k < item->childCount(); ++k)
            item->child(k)->setCheckState(0, state);
        return;
    }
    // A partly checked kind row leaves the kind's visibility as it was.
    for (int k = 0; k < monitorKinds; ++k)
        if (item == m_monitorKindItems[k] && item->checkState(0) != Qt::PartiallyChecked)
            s->monitorKindVisible[k] = isChecked(item);
    redraw();
}

// Selects the clicked point and deselects all the others, matching row k to monitor point k. A
// null item or a row outside the points list therefore clears the whole selection.
void zlWinWork::onClickMonitor(QTreeWidgetItem* item, int column)
{
    zlNetScene* s = scene();
    if (!s || column != 0)
        return;
    for (int k = 0; k < s->monitorPoints.size(); ++k) {
        const bool own = m_monitorPointsItem && item && item->parent() == m_monitorPointsItem &&
                         m_monitorPointsItem->indexOfChild(item) == k;
        s->monitorPoints.at(k)->selected = own ? 1 : 0;
    }
    redraw();
}

// --- Fixture trees ---

void zlWinWork::onClickFastener(QTreeWidgetItem* item, int column)
{
    // The tree remembers the pressed button, as the click signal does not carry it. Other buttons
    // do nothing.
    if (m_treeFFE->m_pressedButton == Qt::LeftButton)
        applyTreeItemClick(item, column);
    else if (m_treeFFE->m_pressedButton == Qt::RightButton)
        editFixtureItem(item, column);
}

void zlWinWork::onClickProbe(QTreeWidgetItem* item, int column)
{
    applyTreeItemClick(item, column);
}

void zlWinWork::onClickHole(QTreeWidgetItem* item, int column)
{
    applyTreeItemClick(item, column);
}

// No branch of applyTreeItemClick tests for the clamp tree, so a click there can switch the
// visibility rows below an "Inlay" item, but otherwise only drops the picked hole and redraws.
void zlWinWork::onClickClump(QTreeWidgetItem* item, int column)
{
    applyTreeItemClick(item, column);
}

// Shared by the fastener, probe, hole and clamp trees. The branch is chosen by tree, depth and
// identifier together, because identifiers alone overlap: fastener(19, 0) is 10000 * 20 = 200000,
// the same as holeBase.
void zlWinWork::applyTreeItemClick(QTreeWidgetItem* item, int column)
{
    zlNetScene* s = scene();
    if (!s || !item || column != 0)
        return;
    // A click in column 0 drops the previous hole pick first, whatever row was hit; only the
    // branch for a single hole sets one again.
    for (zlHoleTerm* hole : s->holes)
        hole->treePicked = false;
    const QTreeWidget* tree = item->treeWidget();
    const QTreeWidgetItem* parent = item->parent();
    const int id = identifier(item);
    const bool checked = isChecked(item);
    const int parentId = parent ? identifier(parent) : -1;

    if (parent && !parent->parent() && parentId == zlTreeItemId::inlay && isVisibilityCode(id)) {
        // "Fasteners visible" ... "Holes visible" below an "Inlay" item.
        s->typeVisible[id] = checked;
    } else if (tree == m_treeFFE && parent && parentId == zlTreeItemId::colourBy &&
               (id == zlTreeItemId::byDiameter || id == zlTreeItemId::byTension)) {
        const bool byDiameter = id == zlTreeItemId::byDiameter;
        (byDiameter ? s->fastenerColorByDiameter : s->fastenerColorByTension) = checked;
        // Relies on the builder's order, diameter as child 0 and tension as child 1. Checking one
        // row greys the other, so it must be unchecked before the other can be chosen.
        QTreeWidgetItem* other = parent->child(byDiameter ? 1 : 0);
        if (other)
            other->setDisabled(checked);
    } else if (tree == m_treeFFE && !parent && id >= zlTreeItemId::fixtureBase) {
        // The library entry is found by the row's text, not its identifier, so the text must stay
        // equal to the entry's name.
        if (zlFixtureTerm* entry = s->fastenerLibrary.findByName(item->text(0)))
            entry->shown = checked;
    } else if (tree == m_treeHole && parent && parentId == zlTreeItemId::colourBy &&
               id >= zlTreeItemId::holeColourMode &&
               id < zlTreeItemId::holeColourMode + zlTreeItemId::holeColourModes) {
        // The mode is the offset from 21, so identifier 22 gives mode 1. It is set even when the
        // row was just unchecked; the test after the loop then resets it.
        s->holeColorMode = id - zlTreeItemId::holeColourMode;
        bool any = false;
        for (int c = 0; c < parent->childCount(); ++c) {
            QTreeWidgetItem* other = parent->child(c);
            if (other != item)
                other->setDisabled(checked);
            any = any || isChecked(other);
        }
        if (!any)
            s->holeColorMode = zlHOLE_COLOR_NONE;
    } else if (tree == m_treeHole && !parent && id >= zlTreeItemId::holeBase) {
        const int g = id - zlTreeItemId::holeBase;
        if (g < s->defaultFasteners.size()) {
            // The flags grow on demand and new ones start at 1, so groups not clicked yet count as
            // shown. Unchecking group 3 with no flags yet gives 1, 1, 1, 0.
            if (static_cast<int>(s->holeFlags.size()) <= g)
                s->holeFlags.resize(static_cast<std::size_t>(g) + 1, 1);
            s->holeFlags[static_cast<std::size_t>(g)] = checked ? 1 : 0;
        }
    } else if (tree == m_treeHole && parent && parentId >= zlTreeItemId::holeBase) {
        // The group's identifier gives its entry g; the hole is the rest.
        const int g = parentId - zlTreeItemId::holeBase;
        // For hole 7 in group 1 the parent is 200001, so g is 1; the row is 200000 * 2 + 7 =
        // 400007, and holeOf takes 400000 off again.
        if (zlHoleTerm* term = s->hole(zlTreeItemId::holeOf(id, g)))
            term->treePicked = true;
    } else if (tree == m_treeProbe && !parent && id >= zlTreeItemId::probeBase) {
        // The rest of the identifier is an index among all terms of the current stage, not among
        // its probes: 50000003 means term 3. The loop clears the highlight of the other probes and
        // leaves other term types alone.
        const int t = id - zlTreeItemId::probeBase;
        zlStage* stage = s->currentStageObject();
        for (int i = 0; stage && i < stage->termCount(); ++i)
            if (stage->termAt(i)->type == zlTermProbe)
                stage->termAt(i)->highlighted = i == t;
    }
    redraw();
}

// Despite the name no fixture is changed: the hole force histogram is opened for the fastener.
// Top-level rows are turned away because they stand for library entries, not single fasteners.
void zlWinWork::editFixtureItem(QTreeWidgetItem* item, int column)
{
    zlNetScene* s = scene();
    if (!s || !item || column != 0 || !item->parent())
        return;
    const int id = identifier(item);
    if (id >= zlTreeItemId::fixtureBase) {
        // The remainder drops the library group: 30015 is entry 2, term 15. This holds only while
        // term indices stay below 10000.
        const int t = zlTreeItemId::fastenerTerm(id);
        // The cast gives null both for a missing term and for one that is no zlFixtureTerm, and
        // then no histogram is shown.
        const auto* fixture = dynamic_cast<const zlFixtureTerm*>(s->fixture(t));
        if (fixture) {
            if (zlWinMain* window = zlWinMain::instance()) {
                QColor colour = QColor::fromRgba(fixture->color);
                // fromRgba keeps the stored alpha, so a see-through fixture would otherwise give a
                // see-through colour.
                colour.setAlpha(255);
                window->showHoleForceHistogram(fixture->holeIndex, t, colour);
            }
        }
    }
    redraw();
}

// Moves the selection mark, then mirrors the current row in the treePicked flags of the stage's
// terms. The mark moves even without a scene or stage.
void zlWinWork::onItemChangedFastener(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (previous)
        previous->setSelected(false);
    if (current)
        current->setSelected(true);
    zlNetScene* s = scene();
    if (!s || !current)
        return;
    zlStage* stage = s->currentStageObject();
    if (!stage)
        return;
    // The old picks go before the identifier is tested, so moving to a visibility or colour row
    // leaves no term picked.
    for (int i = 0; i < stage->termCount(); ++i)
        stage->termAt(i)->treePicked = false;
    const int id = identifier(current);
    if (id < zlTreeItemId::fixtureBase)
        return;
    if (current->parent()) {
        if (zlThroughConnectionTerm* term = s->fixture(zlTreeItemId::fastenerTerm(id)))
            term->treePicked = true;
    } else {
        // A top-level row stands for a kind of fastener, so each term of the stage whose name
        // equals the row's text is picked.
        for (int i = 0; i < stage->termCount(); ++i)
            if (stage->termAt(i)->name == current->text(0))
                stage->termAt(i)->treePicked = true;
    }
}

// --- Operations tree ---

void zlWinWork::onItemClickOperations(QTreeWidgetItem* item, int column)
{
    zlNetScene* s = scene();
    if (!s || !item || column != 0)
        return;
    if (QTreeWidgetItem* stageItem = item->parent()) {
        // The position of the top-level row is the stage index, so the tree must list the stages
        // in the order of s->stages.
        const int i = m_treeOperation->indexOfTopLevelItem(stageItem);
        if (i < 0 || i >= s->stages.size())
            return;
        // The external-load row: identifier externalLoad + stage index, and the only checkable row (a
        // part row of a project with over 40 parts can carry the same identifier).
        if (identifier(item) == zlTreeItemId::externalLoad + i &&
            item->data(0, Qt::CheckStateRole).isValid()) {
            zlStage* stage = s->stages.at(i);
            // The stage takes the opposite of the check mark found now, and the mark is then set
            // to match. The calculation is flagged as needed because the load has changed.
            stage->externalLoad = !isChecked(item);
            item->setCheckState(0, stage->externalLoad ? Qt::Checked : Qt::Unchecked);
            s->setCalculationNeeded(true);
        }
        if (i == s->currentStage)
            stageItem->setSelected(true);
    } else {
        const int i = m_treeOperation->indexOfTopLevelItem(item);
        // Clicking the current stage again skips the costly switch. The stage is made current
        // before the holes and fixtures are relinked, and gravity files are read only if the stage
        // names one.
        if (i >= 0 && i < s->stages.size() && item->isSelected() && i != s->currentStage) {
            s->setCurrentStage(i);
            s->relinkHolesAndFixtures();
            zlStage* stage = s->stages.at(i);
            const QString gravity = stage->gravityFileName();
            if (!gravity.isEmpty())
                stage->gravity = s->loadGravityFiles(gravity);
            redraw();
        }
    }
    // The rebuilds stay last, after the final use of the clicked item, because filling the stage
    // tree anew can delete its rows.
    buildStageTree();
    buildFastenerTree();
    buildProbeTree();
}

// --- Best-fit tree ---

void zlWinWork::onItemChangedBestFit(QTreeWidgetItem* item, int column)
{
    zlNetScene* s = scene();
    if (m_building || !s || !item)
        return;
    // The row is known by its caption, not its identifier. Switching it off also removes the
    // indicator, which would otherwise stay in the view without its points.
    if (item->text(column).contains(QLatin1String("Show BestFit points"), Qt::CaseInsensitive)) {
        if (item->checkState(column) == Qt::Checked) {
            s->showBestFitPoints = true;
        } else {
            s->showBestFitPoints = false;
            s->clearIndicators();
        }
    }
    // Rows without a point identifier give a negative index here, which the range test below
    // rejects.
    const int c = identifier(item) - zlTreeItemId::pointBase;
    if (item->text(0).contains(QLatin1String("gap value"), Qt::CaseInsensitive) && c >= 0 &&
        c < s->bestFitPoints.size()) {
        float value = 0.0f;
        if (zlReadNumber(item->text(column), item->text(0), value, -FLT_MAX, FLT_MAX, zlNUMBER_USER_FIRST)) {
            zlStgPoint p = s->bestFitPoints.at(c);
            p.value = value;
            s->bestFitPoints[c] = p;
        } else {
            // Signals are blocked while the old value is written back, since setText would
            // otherwise call this slot again for the same row.
            const QSignalBlocker quiet(m_treeBestFit);
            item->setText(column, QString::number(double(s->bestFitPoints.at(c).value), 'g', 6));
        }
    }
}

void zlWinWork::onItemClickBestFit(QTreeWidgetItem* item, int column)
{
    zlNetScene* s = scene();
    if (!s || !item || column != 0 || !s->showBestFitPoints)
        return;
    const int c = identifier(item) - zlTreeItemId::pointBase;
    // Points past index 1000 get no indicator, even if they exist.
    if (c < 0 || c > 1000 || c >= s->bestFitPoints.size())
        return;
    s->clearIndicators();
    const zlStgPoint p = s->bestFitPoints.at(c);
    // The first numStencilNodes points get a larger orange ball, the later ones a smaller blue
    // one.
    if (c < s->numStencilNodes)
        showIndicator(p.x, p.y, p.z, QColor(240, 120, 60), 4.0f * s->ballScale, false);
    else
        showIndicator(p.x, p.y, p.z, QColor(60, 120, 240), 3.0f * s->ballScale, false);
}

// --- InitGap tree ---

void zlWinWork::onItemChangedInitGap(QTreeWidgetItem* item, int column)
{
    // There is no early return while the tree is being built, unlike in the best-fit tree: the
    // builder's own texts also pass through here, and m_building is tested at the single steps.
    zlNetScene* s = scene();
    if (!s || !item)
        return;
    QTreeWidgetItem* parent = item->parent();
    if (!parent) {
        const std::size_t set = static_cast<std::size_t>(m_treeInitGap->indexOfTopLevelItem(item));
        // An item that is not top-level gives -1, which becomes a huge unsigned number and fails
        // this test.
        if (set < s->stgPointSetVisible.size()) {
            const bool visible = item->checkState(column) == Qt::Checked;
            s->stgPointSetVisible[set] = visible ? 1 : 0;
            if (!visible)
                s->clearIndicators();
        }
    } else {
        const bool master = parent->text(0).contains(QLatin1String("Master points"), Qt::CaseInsensitive);
        const bool slave = parent->text(0).contains(QLatin1String("Slave points"), Qt::CaseInsensitive);
        // A point row sits at the third level: set, then "Master points" or "Slave points", then
        // point. With no grandparent the set is -1 and the edit is ignored.
        const int set = parent->parent() ? m_treeInitGap->indexOfTopLevelItem(parent->parent()) : -1;
        const int b = parent->indexOfChild(item);
        if ((master || slave) && set >= 0 && set < static_cast<int>(s->stgPointSets.size())) {
            zlStgPointSet& points = *s->stgPointSets[static_cast<std::size_t>(set)];
            const int count = master ? points.masters.size() : points.slaves.size();
            if (b >= 0 && b < count) {
                // The edit is made on a copy, which reaches the set only through the setter below;
                // the second copy serves to detect a real change.
                zlStgPoint p = master ? points.masterPoint(b) : points.slavePoint(b);
                const zlStgPoint was = p;
                const QString text = item->text(column);
                float value = 0.0f;
                // Refers into the copy p, so assigning to it changes p. Columns 0 and above 4 also
                // land on z here, but numberColumn keeps them from being stored as numbers.
                float& field = column == 1 ? p.value : column == 2 ? p.x : column == 3 ? p.y : p.z;
                const bool numberColumn = column >= 1 && column <= 4;
                const QString header = m_treeInitGap->headerItem()->text(column);
                // While the builder fills the tree no text is refused aloud.
                const bool number =
                    numberColumn &&
                    (m_building ? zlTreeTextToFloat(text, value)
                                : zlReadNumber(text, p.name + QStringLiteral(" ") + header, value, -FLT_MAX,
                                               FLT_MAX, zlNUMBER_USER_FIRST));
                bool store = true;
                if (column == 0) {
                    p.name = text;
                } else if (number) {
                    field = value;
                } else {
                    store = false;
                    // A refused number is put back to the point's value.
                    if (numberColumn && !m_building) {
                        const QSignalBlocker quiet(m_treeInitGap);
                        item->setText(column, QString::number(double(field), 'g', 6));
                    }
                }
                if (store) {
                    if (master)
                        points.setMasterPoint(b, p);
                    else
                        points.setSlavePoint(b, p);
                    // The stencil is saved with the project; the builder's own filling changes nothing.
                    if (!m_building && (p.name != was.name || p.value != was.value || p.x != was.x ||
                                        p.y != was.y || p.z != was.z))
                        zlCurrentHost()->projectChanged();
                }
                // A new master value changes the slave values, so they are recomputed and their
                // rows rewritten. Each setText can re-enter this slot for a slave row, but master
                // is false there, so the chain ends after one level.
                if (master && column == 1 && number) {
                    if (!m_building)
                        points.recoverSlavePoints();
                    QTreeWidgetItem* top = parent->parent();
                    // During building the slave branch may not exist yet, hence the count and
                    // caption tests.
                    QTreeWidgetItem* slaves = top->childCount() > 1 ? top->child(1) : nullptr;
                    if (slaves && slaves->text(0).contains(QLatin1String("Slave points"))) {
                        for (int i = 0; i < slaves->childCount() && i < points.slaves.size(); ++i)
                            slaves->child(i)->setText(
                                1, QString::number(double(points.slavePoint(i).value), 'g', 6));
                    }
                }
            }
        }
    }
    redraw();
}

void zlWinWork::onItemClickInitGap(QTreeWidgetItem* item, int column)
{
    zlNetScene* s = scene();
    if (!s || !item || column != 0)
        return;
    QTreeWidgetItem* parent = item->parent();
    if (parent && parent->parent()) {
        const bool master = parent->text(0).contains(QLatin1String("Master points"), Qt::CaseInsensitive);
        const bool slave = parent->text(0).contains(QLatin1String("Slave points"), Qt::CaseInsensitive);
        const int set = m_treeInitGap->indexOfTopLevelItem(parent->parent());
        if ((master || slave) && set >= 0 && set < static_cast<int>(s->stgPointSets.size())) {
            // Points of a hidden set get no indicator, and the one already shown is left alone.
            if (static_cast<std::size_t>(set) >= s->stgPointSetVisible.size() ||
                !s->stgPointSetVisible[static_cast<std::size_t>(set)])
                return;
            const zlStgPointSet& points = *s->stgPointSets[static_cast<std::size_t>(set)];
            const int b = parent->indexOfChild(item);
            const int count = master ? points.masters.size() : points.slaves.size();
            zlStgPoint p;
            // These zeros remain if the row has no point behind it; the indicator then stands at
            // the origin.
            p.x = p.y = p.z = 0.0f;
            if (b >= 0 && b < count)
                p = master ? points.masterPoint(b) : points.slavePoint(b);
            // Clearing first keeps a single indicator, that of the point clicked last.
            s->clearIndicators();
            showIndicator(p.x, p.y, p.z, QColor(60, 120, 240), 1.1f * s->stgBallScale, true);
        }
    }
    redraw();
}
