// The small scene every reader harness and the seed writer share: four contact points between
// two parts with a hole and the default fastener "F" at each, one stage, and a recording host
// whose project folder is a temporary folder with "gaps_TEST" in it.
#pragma once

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
        holeRow(points, 0.0f, 0.25f);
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
