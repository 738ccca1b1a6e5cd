// A small open project for the fixture command tests: two parts, one net with four shared net
// nodes, ten holes of sizes 5 and 6 with the default fasteners "A" (size 5) and "B" (size 6), a
// library of A, B and the rivet "R", one stage; the script manager points at the scene and at a
// journal started in a temporary folder, and a recording host is installed.
#pragma once

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "qt_print.h"
#include "scene/net_scene.h"
#include "script/script_journal.h"
#include "script/script_manager.h"
#include "scripted_host.h"
#include "test_scene.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUndoStack>

#include <memory>
#include <typeinfo>

struct zlCommandScene : zlTestScene {
    zlQMZScriptManager manager;
    zlScriptJournal journal;
    QUndoStack stack;

    // Hole h lies at (10 h, 0, 0) on part 0 and (10 h, 0, -1) on part 1; holes 0 to 4 and 8 are
    // of size 5, holes 5, 6, 7 and 9 of size 6.
    zlCommandScene() : zlTestScene(2)
    {
        host.temp = dir.path();
        zlCalcNet* net = addNet(true);
        // Nodes 0 and 1 meet at (1, 2, 3), nodes 2 and 3 at (4, 5, 6); the net lists none of them.
        const zlV3d points[2] = {zlV3d(1.0f, 2.0f, 3.0f), zlV3d(4.0f, 5.0f, 6.0f)};
        for (int c = 0; c < 2; ++c) {
            for (int part = 0; part < 2; ++part) {
                zlNetNode node = zlTestNode(part, c + 1, points[c]);
                node.complexNodes = {c};
                addNode(nullptr, node);
            }
            zlComplexNode record;
            record.ownIndex = c;
            record.subAreaId = 0;
            record.nodeIndices = {2 * c, 2 * c + 1};
            record.partIds = {0, 1};
            record.pairs.append(zlComplexNodePair{2 * c, 2 * c + 1});
            record.net = net;
            scene.complexNodes.append(record);
        }
        for (int h = 0; h < 10; ++h) {
            auto* hole = new zlHoleTerm;
            hole->name = QStringLiteral("H%1").arg(h);
            hole->size = (h >= 5 && h != 8) ? 6.0f : 5.0f;
            hole->subAreaIndex = 0;
            hole->partIndices = {0, 1};
            hole->startPositions = {zlV3d(10.0f * h, 0.0f, 0.0f), zlV3d(10.0f * h, 0.0f, -1.0f)};
            hole->endPositions = hole->startPositions;
            scene.holes.append(hole);
        }
        scene.buildDefaultFastenerTable();
        for (zlFastenerHoleLink& entry : scene.defaultFasteners)
            entry.fastenerName = entry.diameter == 5.0f ? QStringLiteral("A") : QStringLiteral("B");
        scene.applyDefaultFasteners();
        addLibrary(zlTermFastener, "A", 5.0f);
        addLibrary(zlTermFastener, "B", 6.0f);
        addLibrary(zlTermRivet, "R", 4.0f);
        scene.addStage(QStringLiteral("Initial stage"));

        manager.setScene(&scene);
        manager.setJournal(&journal);
        journal.open(dir.filePath(QStringLiteral("example.zlt")), dir.path());
        clearRecords();
    }

    void addLibrary(int type, const char* name, float diameter)
    {
        zlFixtureTerm* entry = scene.fastenerLibrary.addNew(type);
        entry->name = QString::fromLatin1(name);
        entry->diameter = diameter;
    }

    void clearRecords()
    {
        host.treeRebuilds.clear();
        host.calculateStates.clear();
        host.selectionModes.clear();
        host.messages.clear();
        host.messageKinds.clear();
        host.repaintCalls = 0;
    }

    // The journal's lines after its comment line, split at CR LF.
    QStringList journalLines() const
    {
        QFile file(journal.fileName());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
        lines.removeFirst();
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    QString lastLine() const
    {
        const QStringList lines = journalLines();
        return lines.isEmpty() ? QString() : lines.last();
    }

    zlFixtureTerm* fixtureAt(int i) const { return dynamic_cast<zlFixtureTerm*>(scene.fixture(i)); }

    // A fastener named "A" (size-5 holes) or "B" put directly into hole h, without a command.
    zlThroughConnectionTerm* install(int h)
    {
        zlFastenerTerm t;
        t.name = scene.hole(h)->defaultFastenerName();
        t.diameter = scene.hole(h)->size;
        scene.installFixtureInHole(t, h);
        return scene.fixture(scene.fixtureCount() - 1);
    }
    // A clamp or probe appended directly.
    zlThroughConnectionTerm* append(int type)
    {
        std::unique_ptr<zlThroughConnectionTerm> t(zlCreateTerm(type));
        t->partIndices = {0, 1};
        t->startPositions = {zlV3d(1.0f, 2.0f, 3.0f), zlV3d(1.0f, 2.0f, 3.0f)};
        t->endPositions = t->startPositions;
        scene.addFixture(*t);
        return scene.fixture(scene.fixtureCount() - 1);
    }

    // Every field a command may touch, stage term by stage term and hole by hole, with the kind
    // of each object and the hole links.
    QStringList state() const
    {
        QStringList out;
        for (int i = 0; i < scene.fixtureCount(); ++i)
            out << describe(scene.fixture(i));
        for (const zlHoleTerm* h : scene.holes)
            out << describe(h) + QStringLiteral(" size %1 default %2 link %3 markers %4")
                                     .arg(h->size)
                                     .arg(h->defaultFastenerName())
                                     .arg(scene.fixtureIndex(h->perforationStructure))
                                     .arg(h->markers.size());
        return out;
    }
    static QString vec(const zlV3d& v) { return QStringLiteral("(%1 %2 %3)").arg(v.x).arg(v.y).arg(v.z); }
    static QString describe(const zlThroughConnectionTerm* t)
    {
        QString s = QString::fromLatin1(typeid(*t).name()) +
                    QStringLiteral(" type %1 name %2 index %3 sub %4 normal %5 selected %6 mask %7 parts")
                        .arg(t->type)
                        .arg(t->name)
                        .arg(t->index)
                        .arg(t->subAreaIndex)
                        .arg(vec(t->normal))
                        .arg(t->selected)
                        .arg(t->fieldMask);
        for (int k = 0; k < t->partIndices.size(); ++k)
            s += QStringLiteral(" %1").arg(t->partIndices.at(k));
        for (const zlV3d& p : t->startPositions)
            s += vec(p);
        for (const zlV3d& p : t->endPositions)
            s += vec(p);
        s += QStringLiteral(" nodes");
        for (int n : t->netComplexNodes)
            s += QStringLiteral(" %1").arg(n);
        if (const auto* f = dynamic_cast<const zlFixtureTerm*>(t))
            s += QStringLiteral(" d %1 len %2 F %3 %4 %5 %6 hole %7")
                     .arg(f->diameter)
                     .arg(f->length)
                     .arg(f->forceX)
                     .arg(f->forceY)
                     .arg(f->forceZ)
                     .arg(f->forceN)
                     .arg(f->holeIndex);
        if (const auto* d = dynamic_cast<const zlDrillTerm*>(t))
            for (float v : d->normalForces)
                s += QStringLiteral(" nf %1").arg(v);
        if (const auto* c = dynamic_cast<const zlClampTerm*>(t))
            for (const zlV3d& v : c->forces)
                s += QStringLiteral(" cf ") + vec(v);
        return s;
    }
};
