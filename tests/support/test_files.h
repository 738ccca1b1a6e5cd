// Small file helpers for tests.
#pragma once

#include "foundation/outside_path.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

QByteArray zlReadFileBytes(const QString& fileName);
void zlWriteFileBytes(const QString& fileName, const QByteArray& bytes);
// Every entry under the folder by its name below it, with its bytes (a link by its text, a folder
// as such): two trees compare equal when nothing in them changed.
QMap<QString, QByteArray> zlTreeOf(const QString& folder);
// The files of the names as outside paths: a test's own files, of no project, read by their names
// (inputs).
std::vector<zlInputTarget> zlOutsidePaths(const QStringList& names);
