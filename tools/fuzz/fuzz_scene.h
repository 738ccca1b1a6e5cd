// The small scene every reader harness and the seed writer share: four contact points between
// two parts with a hole and the default fastener "F" at each, one stage, and a recording host
// whose project folder is a temporary folder with "gaps_TEST" in it.
#pragma once

#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "contact_scene.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>

struct zlFuzzScene : zlContactScene {
    explicit zlFuzzScene(int points = 4) : zlContactScene(2)
    {
        host.folder = dir.path();
        QDir().mkpath(gapsTest(QString()));
        for (int k = 0; k < points; ++k) {
            const zlV3d p(10.0f * k, 0.0f, 0.0f);
            const int a = addNode(0, 2 * k + 1, false, 0, p);
            const int b = addNode(1, 2 * k + 2, false, 0, p);
            zlHoleTerm* hole = addHole({0, 1}, addComplexNode({a, b}, {0.25f * k}));
            hole->pivotPosition = p;
            hole->size = 3.2f;
        }
        scene.addStage(QStringLiteral("s"));
        scene.setCurrentStage(0);
        zlFixtureTerm* entry = scene.fastenerLibrary.addNew(1);
        entry->name = QStringLiteral("F");
        entry->diameter = 3.2f;
        scene.buildDefaultFastenerTable();
        scene.defaultFasteners[0].fastenerName = QStringLiteral("F");
        scene.applyDefaultFasteners();
    }
    QString gapsTest(const QString& name) const { return dir.filePath(QStringLiteral("gaps_TEST/") + name); }
    // Writes the bytes to the file; the path.
    static QString put(const QString& path, const uint8_t* data, size_t size)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
        return path;
    }
};

// An application on the offscreen platform for the harnesses' whole run.
void zlFuzzApplication();
