// The stages of a scene as lines of text, for tests that compare what a save kept or an open
// read: each stage by name with its terms (type, name, hole), then the current stage.
#pragma once

#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "scene/net_scene.h"

#include <QStringList>

inline QStringList zlStageLines(const zlNetScene& s)
{
    QStringList out;
    for (const zlStage* st : s.stages) {
        out << QStringLiteral("stage ") + st->name;
        for (const zlThroughConnectionTerm* t : st->terms()) {
            const auto* f = dynamic_cast<const zlFixtureTerm*>(t);
            out << QStringLiteral("  term %1 %2 %3").arg(t->type).arg(t->name).arg(f ? f->holeIndex : -9);
        }
    }
    out << QStringLiteral("current %1").arg(s.currentStage);
    return out;
}
