// Initial gaps of the contact pairs from the stg point sets: the lookup pass, the fill of
// unreachable pairs from their nearest nodes, the linear-fallback warning and the copies of
// the net gap files with the current gaps.
#include "initgap/init_gap_interpolation.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "foundation/file_bytes.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/project_folder.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"
#include "foundation/staged_files.h"
#include "foundation/text_files.h"
#include "scene/net_scene.h"
#include "scene/saved_names.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include <sys/stat.h>

namespace
{

const float kUndefinedGap = -5000.0f;

float normalDisplacement(const zlNetNode& n)
{
    return n.normal.x * n.displacement.x + n.normal.y * n.displacement.y + n.normal.z * n.displacement.z;
}

float squaredDistance(const zlV3d& a, const zlV3d& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Calls f(complexNode, pair) for every pair of the net's complex nodes of the sub-area (any
// sub-area for s == INT_MIN) in the order the literal lookup visits them; f returns true to
// stop.
template <class F> void forEachNetPair(const zlNetScene& scene, const zlCalcNet& net, F&& f)
{
    for (int c : net.complexNodeIndices()) {
        if (c < 0 || c >= scene.complexNodes.size())
            continue;
        const zlComplexNode& record = scene.complexNodes.at(c);
        const int pairs = std::min(record.nodeIndices.size() - 1, record.pairs.size());
        for (int k = 0; k < pairs; ++k)
            if (f(c, k))
                return;
    }
}

} // namespace

zlPairGapIndex::zlPairGapIndex(const zlNetScene& scene, int netIndex)
{
    const zlCalcNet* net = scene.netByIndex(netIndex);
    if (!net)
        return;
    forEachNetPair(scene, *net, [&](int c, int k) {
        const zlComplexNode& record = scene.complexNodes.at(c);
        const zlComplexNodePair& pair = record.pairs.at(k);
        const Key key{record.subAreaId, scene.node(pair.nodeA).id, scene.node(pair.nodeB).id};
        m_first.emplace(key, std::make_pair(c, k)); // keeps the first pair of a key
        return false;
    });
}

bool zlPairGapIndex::find(int subAreaId, int idA, int idB, int& complexNode, int& pair) const
{
    const auto it = m_first.find(Key{subAreaId, idA, idB});
    if (it == m_first.end())
        return false;
    complexNode = it->second.first;
    pair = it->second.second;
    return true;
}

zlNodeRingSearch::zlNodeRingSearch(const zlNetScene& scene, const zlCalcNet& net, int part)
{
    const QVector<int> computation = net.computationNodeIndices(false);
    std::vector<uint8_t> candidate(static_cast<size_t>(scene.nodes.size()), 0);
    for (int s : computation)
        if (s >= 0 && s < scene.nodes.size())
            candidate[static_cast<size_t>(s)] = 1;
    const QVector<int>& list = net.nodeIndices();
    for (int i = 0; i < list.size(); ++i) {
        const int s = list.at(i);
        if (s < 0 || s >= scene.nodes.size() || !candidate[static_cast<size_t>(s)] ||
            scene.node(s).partIndex != part)
            continue;
        candidate[static_cast<size_t>(s)] = 0; // a node listed twice counts once, where it comes first
        m_items.push_back({scene.node(s).position, i, s});
    }
    if (m_items.empty())
        return;
    float hi[3] = {-3.4e38f, -3.4e38f, -3.4e38f};
    for (int a = 0; a < 3; ++a)
        m_min[a] = 3.4e38f;
    for (const Item& it : m_items) {
        const float v[3] = {it.position.x, it.position.y, it.position.z};
        for (int a = 0; a < 3; ++a) {
            m_min[a] = std::min(m_min[a], v[a]);
            hi[a] = std::max(hi[a], v[a]);
        }
    }
    const float extent = std::max(std::max(hi[0] - m_min[0], hi[1] - m_min[1]), hi[2] - m_min[2]);
    const float perSide = std::ceil(std::sqrt(static_cast<float>(m_items.size())));
    m_cell = extent > 0.0f ? extent / perSide : 1.0f;
    for (int a = 0; a < 3; ++a)
        m_count[a] = std::min(1 << 20, static_cast<int>((hi[a] - m_min[a]) / m_cell) + 1);
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        const zlV3d& q = m_items[static_cast<size_t>(i)].position;
        m_cells[cellKey(cellIndex(q.x, 0), cellIndex(q.y, 1), cellIndex(q.z, 2))].push_back(i);
    }
}

int64_t zlNodeRingSearch::cellKey(int ix, int iy, int iz) const
{
    return (static_cast<int64_t>(ix) << 42) | (static_cast<int64_t>(iy) << 21) | static_cast<int64_t>(iz);
}

int zlNodeRingSearch::cellIndex(float v, int axis) const
{
    const float f = std::floor((v - m_min[axis]) / m_cell);
    return static_cast<int>(std::max(0.0f, std::min(f, static_cast<float>(m_count[axis] - 1))));
}

QVector<int> zlNodeRingSearch::nearest(const zlV3d& p, int k) const
{
    QVector<int> result;
    if (m_items.empty() || k <= 0)
        return result;
    // Cell of p, possibly outside the grid.
    int c[3];
    const float v[3] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; ++a) {
        const float f = std::floor((v[a] - m_min[a]) / m_cell);
        c[a] = static_cast<int>(std::max(-2e9f, std::min(f, 2e9f)));
    }
    int outside = 0; // rings before the first cell of the grid
    for (int a = 0; a < 3; ++a)
        outside = std::max(outside, std::max(-c[a], c[a] - (m_count[a] - 1)));
    int lastRing = 0;
    for (int a = 0; a < 3; ++a)
        lastRing = std::max(lastRing, std::max(c[a], m_count[a] - 1 - c[a]));

    struct Found {
        float d;
        int order;
        int node;
    };
    std::vector<Found> found;
    auto byDistance = [](const Found& a, const Found& b) {
        return a.d < b.d || (a.d == b.d && a.order < b.order);
    };
    for (int r = outside; r <= lastRing; ++r) {
        for (int ix = std::max(0, c[0] - r); ix <= std::min(m_count[0] - 1, c[0] + r); ++ix)
            for (int iy = std::max(0, c[1] - r); iy <= std::min(m_count[1] - 1, c[1] + r); ++iy)
                for (int iz = std::max(0, c[2] - r); iz <= std::min(m_count[2] - 1, c[2] + r); ++iz) {
                    if (std::max(std::max(std::abs(ix - c[0]), std::abs(iy - c[1])), std::abs(iz - c[2])) !=
                        r)
                        continue;
                    const auto cell = m_cells.find(cellKey(ix, iy, iz));
                    if (cell == m_cells.end())
                        continue;
                    for (int i : cell->second) {
                        const Item& it = m_items[static_cast<size_t>(i)];
                        const float d = (it.position - p).length();
                        if (d == d) // a NaN distance is never the nearest
                            found.push_back({d, it.order, it.node});
                    }
                }
        if (static_cast<int>(found.size()) >= k) {
            std::nth_element(found.begin(), found.begin() + (k - 1), found.end(), byDistance);
            // Cells beyond ring r lie at least r cells away; with a margin for rounding, no
            // node there can be as near as the k-th found, nor tie with it.
            const float bound = static_cast<float>(r) * m_cell * 0.999f;
            if (found[static_cast<size_t>(k - 1)].d < bound)
                break;
        }
    }
    std::sort(found.begin(), found.end(), byDistance);
    for (int i = 0; i < std::min(k, static_cast<int>(found.size())); ++i)
        result.append(found[static_cast<size_t>(i)].node);
    return result;
}

void zlSceneStgSampleWriter::interpolateInitialGap(zlNetScene& scene)
{
    scene.interpolateInitialGap();
}

void zlSceneStgSampleWriter::saveGapSample(zlNetScene& scene, const zlFileTarget& bin)
{
    scene.saveRandomGapToBinFile(bin, true);
}

void zlNetScene::warnLinearInterpolation()
{
    QStringList failed;
    for (const auto& set : stgPointSets) {
        bool built = true;
        if (interpolationKind == 1)
            built = set->buildTrigPolynoms(trigDegree);
        else if (interpolationKind == 2)
            built = set->buildSplines(stgInterpolationSettings());
        if (!built)
            failed.append(partName(set->partA) + QStringLiteral("/") + partName(set->partB));
    }
    if (failed.isEmpty())
        return;
    zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Interpolation type warning"),
                             QStringLiteral("LINEAR interpolation is used between: ") +
                                 failed.join(QStringLiteral(", ")) + QStringLiteral("\r\n") +
                                 QStringLiteral("There are no or not enough special stg points"));
}

void zlNetScene::interpolateInitialGap(zlSearchForm form)
{
    auto isFixed = [this](int part) { return fixedParts.contains(part); };
    struct Remembered {
        int complexNode;
        int pair;
    };
    std::vector<Remembered> remembered;

    // Lookup pass: the set of the pair's parts gives the gap at the pivot side's node, or at
    // the free node when exactly one of the two parts is fixed.
    for (int c = 0; c < complexNodes.size(); ++c) {
        const zlComplexNode& record = complexNodes.at(c);
        for (int k = 0; k + 1 < record.nodeIndices.size() && k < record.pairs.size(); ++k) {
            const int a = record.nodeIndices.at(k);
            const int b = record.nodeIndices.at(k + 1);
            const int pA = node(a).partIndex;
            const int pB = node(b).partIndex;
            const int s = stgPointSetIndex(pA, pB);
            if (s < 0)
                continue;
            const zlStgPointSet& set = *stgPointSets[static_cast<size_t>(s)];
            zlV3d query = pA == set.partA ? node(a).position : node(b).position;
            if (isFixed(pA) != isFixed(pB))
                query = isFixed(pA) ? node(b).position : node(a).position;
            const float g = set.gapAt(query, interpolationKind, quadTolerance);
            complexNodes.update(c, [&](zlComplexNode& r) {
                r.pairs[k].initialGap = g;
                r.pairs[k].computedGap = -1.0f;
            });
            if (g == kUndefinedGap)
                remembered.push_back({c, k});
        }
    }

    // Fill pass: an unreachable pair takes the inverse-square mean of the three nearest nodes
    // of its search part with a gap at its pair index; each sweep widens the search by one.
    int limit = 0;
    for (const Remembered& r : remembered)
        if (const zlCalcNet* net = complexNodes.at(r.complexNode).net)
            limit = std::max(limit, net->nodeCount());
    // The nearest nodes of a search part, per net and part, for the indexed form.
    std::map<std::pair<const zlCalcNet*, int>, std::unique_ptr<zlNodeRingSearch>> searches;
    auto nearestWithGap = [&](const zlCalcNet* net, int count, const zlV3d& p, int part, int k) {
        if (!net)
            return QVector<int>();
        if (form == zlSEARCH_LITERAL)
            return net->nearestNodesWithGap(count, p, part, k);
        auto& search = searches[std::make_pair(net, part)];
        if (!search)
            search = std::make_unique<zlNodeRingSearch>(*this, *net, part);
        QVector<int> result;
        for (int b : search->nearest(p, count + 1)) {
            const int c = complexNodeOfNode(b, net->index);
            if (c < 0)
                continue;
            const zlComplexNode& record = complexNodes.at(c);
            if (k >= 0 && k < record.pairs.size() && record.pairs.at(k).initialGap != kUndefinedGap)
                result.append(b);
        }
        return result;
    };
    int n = 3;
    while (!remembered.empty()) {
        bool resolved = false;
        for (size_t i = 0; i < remembered.size();) {
            const zlComplexNode& record = complexNodes.at(remembered[i].complexNode);
            const int k = remembered[i].pair;
            const zlCalcNet* net = record.net;
            const int a = record.nodeIndices.at(k);
            const int b = record.nodeIndices.at(k + 1);
            const int pA = node(a).partIndex;
            const int pB = node(b).partIndex;
            const zlStgPointSet& set = *stgPointSets[static_cast<size_t>(stgPointSetIndex(pA, pB))];
            int queryNode = pA == set.partA ? a : b;
            if (isFixed(pA) != isFixed(pB))
                queryNode = isFixed(pA) ? b : a;
            int part = node(queryNode).partIndex;
            if (!project.absoluteDisplacements) {
                queryNode = a;
                part = 0;
            }
            const zlV3d p = node(queryNode).position;
            const QVector<int> near = nearestWithGap(net, n, p, part, k);
            if (near.size() < 3) {
                ++i;
                continue;
            }
            float g[3];
            float w[3];
            int exact = -1;
            for (int j = 0; j < 3; ++j) {
                const int cj = complexNodeOfNode(near.at(j), net->index);
                g[j] = complexNodes.at(cj).pairs.at(k).initialGap;
                const float d2 = squaredDistance(p, node(near.at(j)).position);
                if (d2 == 0.0f && exact < 0)
                    exact = j;
                w[j] = d2 > 0.0f ? 1.0f / d2 : 0.0f;
            }
            float gap;
            if (exact >= 0) {
                // The query sits on a neighbour: its weight would be infinite, so its gap holds.
                gap = g[exact];
            } else {
                const float sum = w[0] + w[1] + w[2];
                gap = g[0] * w[0] / sum + g[1] * w[1] / sum + g[2] * w[2] / sum;
            }
            complexNodes.update(remembered[i].complexNode, [&](zlComplexNode& r) {
                r.pairs[k].initialGap = gap;
                r.pairs[k].computedGap = -1.0f;
            });
            remembered.erase(remembered.begin() + static_cast<std::ptrdiff_t>(i));
            resolved = true;
        }
        if (remembered.empty())
            break;
        if (!resolved && n > limit) {
            zlProgramLog().writeLine(QStringLiteral("Initial gap stays undefined (-5000) for ") +
                                     QString::number(remembered.size()) +
                                     QStringLiteral(" contact pairs: no three nearest nodes with a gap"));
            break;
        }
        ++n;
    }

    // The new gaps are not computed yet: the copies carry them without the old displacements.
    setCalculationNeeded(true, false);
    zlWriteBestFitCopies(*this, QStringLiteral("Interpolate initial gap"));
}

void zlWriteBestFitCopies(zlNetScene& scene, const QString& title)
{
    // The folder of the project file: the one the open holds (never opened again by its name), or,
    // for a scene not opened from a project file, that of its path, opened for the copies.
    const std::shared_ptr<zlProjectFolder> project = scene.projectFileFolder();
    if (!project)
        return;
    const QString bestFit = QStringLiteral("BestFit");
    struct stat standing;
    if (!project->status(bestFit, standing))
        return;
    if (!S_ISDIR(standing.st_mode)) {
        QStringList moved;
        const bool made = zlMakeOwnFolder(*project, bestFit, moved);
        if (!moved.isEmpty())
            zlCurrentHost()->message(zlMESSAGE_WARNING, title, moved.join(QLatin1Char('\n')));
        if (!made)
            return;
    }
    zlStagedFiles copies(project);
    if (scene.writeInitGapDat(project->path() + QLatin1Char('/') + bestFit + QLatin1Char('/'), bestFit,
                              &copies))
        copies.commit(zlExpectedAtName::notAProjectSave());
}

bool zlNetScene::findPairInitialGap(int netIndex, int subAreaId, int a, int b, float& gap, double& normalA,
                                    double& normalB) const
{
    const zlCalcNet* net = netByIndex(netIndex);
    if (!net)
        return false;
    bool found = false;
    forEachNetPair(*this, *net, [&](int c, int k) {
        const zlComplexNode& record = complexNodes.at(c);
        if (record.subAreaId != subAreaId)
            return false;
        const zlComplexNodePair& pair = record.pairs.at(k);
        if (node(pair.nodeA).id != a || node(pair.nodeB).id != b)
            return false;
        gap = pair.initialGap;
        normalA = normalDisplacement(node(pair.nodeA));
        normalB = normalDisplacement(node(pair.nodeB));
        found = true;
        return true;
    });
    return found;
}

bool zlNetScene::writeInitGapDat(const QString& folder, const QString& name, zlStagedFiles* staged,
                                 zlSearchForm form)
{
    QStringList gaps;
    for (int i = 0; i < netCount(); ++i) {
        const QString source = project.initialGapFiles.value(i);
        gaps << (name.isEmpty()
                     ? folder + source.mid(source.lastIndexOf(QLatin1Char('/')) + 1)
                     : folder + zlSavedFileName(name, zlSavedKeyRowOf(zlSAVED_INITIAL_GAP).saveAsName, i));
    }
    const QString& stencil = project.initGapStencilFile;
    const QString stencilTarget = stencil.indexOf(QLatin1Char('/'), 1) > 0
                                      ? folder + stencil.mid(stencil.lastIndexOf(QLatin1Char('/')) + 1)
                                      : QString();
    return writeInitGapFiles(gaps, stencilTarget, staged, form);
}

bool zlNetScene::writeInitGapFiles(const QStringList& gaps, const QString& stencilTarget,
                                   zlStagedFiles* staged, zlSearchForm form)
{
    // Without a caller's set the copies still land together: every target is written under a
    // temporary name and renamed only when all nets are done.
    // (a set of the project's own, such as its best fit, reached through its folder).
    zlStagedFiles own(heldFolder());
    zlStagedFiles& files = staged ? *staged : own;
    // The temporary names of a project's set lie in the project's folder, reached through it.

    const QString& stencil = project.initGapStencilFile;
    if (!stencilTarget.isEmpty()) {
        // The stencil goes along when it can be written; its failure to be written is not the
        // copies', but one that cannot be read stops the save.
        const QString& target = stencilTarget;
        // A stencil file that did not read goes along as it is, and stays where it is; one from
        // outside the project's folder is not pulled into it: the window's stencil is written in its
        // place.
        const std::shared_ptr<zlProjectFolder>& home = heldFolder();
        const bool outside = home && zlReachOfName(*home, stencil).kind == zlREACH_OUT;
        if (stencilFileUnread && !outside) {
            if (QFileInfo(target).absoluteFilePath() != QFileInfo(stencil).absoluteFilePath()) {
                // Read as every input is, bounded: a pipe or device there refuses the save at once,
                // before anything is written.
                QByteArray bytes;
                QString why;
                // The open project's file, reached through the folder it holds.
                struct stat standing = {};
                if (!zlStatFile(targetOf(stencil), standing)) {
                    // Gone since the open: there is nothing to carry along.
                } else if (!zlReadInputFile(targetOf(stencil), bytes, &why)) {
                    zlSetErrorFileName(stencil);
                    zlSetErrorReason(QStringLiteral("the initial gap stencil file %1 could not be read: %2")
                                         .arg(zlQuotedName(stencil), why));
                    return false;
                } else {
                    const std::optional<zlFileTarget> temporary = files.stageFile(target);
                    if (!temporary || !zlWriteWholeFile(*temporary, bytes, nullptr, zlWRITE_SYNCED))
                        files.unstage(target);
                }
            }
        } else {
            const std::optional<zlFileTarget> temporary = files.stageFile(target);
            if (!temporary || !writeStencilFile(*temporary))
                files.unstage(target);
        }
    }

    const QRegularExpression lineBreaks(QStringLiteral("[\n\r]"));
    const QRegularExpression blanks(QStringLiteral("[\t ]"));
    for (int i = 0; i < netCount(); ++i) {
        const QString source = project.initialGapFiles.value(i);
        const QString target = gaps.value(i);
        // A failure registers the file at fault, a source or a target, and why.
        if (source.isEmpty() || target.isEmpty()) {
            zlSetErrorFileName(target);
            zlSetErrorReason(QStringLiteral("the project names no initial-gap file for this net"));
            return false;
        }
        // Read as every text input is, bounded: a pipe, device or huge file there refuses the save at
        // once, before anything is written.
        QByteArray bytes;
        QString why;
        if (!zlReadTextInput(targetOf(source), &bytes, &why)) {
            zlSetErrorFileName(source);
            zlSetErrorReason(QStringLiteral("the initial-gap file %1 could not be read: %2")
                                 .arg(zlQuotedName(source), why));
            return false;
        }
        const QStringList lines = QString::fromLatin1(bytes).split(lineBreaks, Qt::SkipEmptyParts);

        const zlPairGapIndex index(*this, i);
        int subArea = 0;
        QByteArray text;
        for (const QString& line : lines) {
            if (line.contains(QLatin1String("SubAreaId"))) {
                bool okS = false;
                subArea = line.split(blanks, Qt::SkipEmptyParts).value(2).toInt(&okS);
                if (!okS) {
                    zlSetErrorFileName(source);
                    zlSetErrorReason(QStringLiteral("the line \"%1\" names no sub-area").arg(line.trimmed()));
                    return false;
                }
                text += line.toLatin1() + "\r\n";
                continue;
            }
            if (line.contains(QLatin1String("PartId"))) {
                text += line.toLatin1() + "\r\n";
                continue;
            }
            const QStringList tokens = line.split(blanks, Qt::SkipEmptyParts);
            if (tokens.size() <= 2) {
                text += line.toLatin1() + "\r\n";
                continue;
            }
            bool okA = false;
            bool okB = false;
            bool okG = false;
            const int a = tokens.at(0).toInt(&okA);
            const int b = tokens.at(1).toInt(&okB);
            // A gap that is not finite is damage, not a gap.
            const float written = tokens.last().toFloat(&okG);
            okG = okG && std::isfinite(written);
            if (!okA || !okB || !okG) {
                // The set's temporary files are removed, every target stays as it was.
                zlSetErrorFileName(source);
                zlSetErrorReason(QStringLiteral("the row \"%1\" is not two node ids and a finite gap")
                                     .arg(line.trimmed()));
                return false;
            }
            float gap = 0.0f;
            double normalA = 0.0;
            double normalB = 0.0;
            bool found;
            if (form == zlSEARCH_LITERAL) {
                found = findPairInitialGap(i, subArea, a, b, gap, normalA, normalB);
            } else {
                int c = -1;
                int k = -1;
                found = index.find(subArea, a, b, c, k);
                if (found) {
                    const zlComplexNodePair& pair = complexNodes.at(c).pairs.at(k);
                    gap = pair.initialGap;
                    normalA = normalDisplacement(node(pair.nodeA));
                    normalB = normalDisplacement(node(pair.nodeB));
                }
            }
            if (!found) {
                text += line.toLatin1() + "\r\n";
                continue;
            }
            QString row = tokens.at(0) + QStringLiteral("  ") + tokens.at(1) + QStringLiteral("  ");
            // A reader takes rows with displacements for a computed state and asks for no
            // computation: they are written only while the displacements are those of the state.
            if (i == 0 && !calculationNeeded)
                row += QString::number(normalA, 'g', 6) + QStringLiteral("  ") +
                       QString::number(normalB, 'g', 6) + QStringLiteral("  ");
            row += QString::number(static_cast<double>(gap), 'g', 6);
            text += row.toLatin1() + "\r\n";
        }
        const std::optional<zlFileTarget> temporary = files.stageFile(target);
        QString reason;
        if (!temporary || !zlWriteWholeFile(*temporary, text, &reason, zlWRITE_SYNCED)) {
            zlSetErrorFileName(target);
            zlSetErrorReason(reason);
            return false;
        }
    }
    if (!staged && !own.commit(zlExpectedAtName::notAProjectSave()))
        return false;
    return true;
}
