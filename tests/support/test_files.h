// Small file helpers for tests.
#pragma once

#include <QByteArray>
#include <QString>

QByteArray zlReadFileBytes(const QString& fileName);
void zlWriteFileBytes(const QString& fileName, const QByteArray& bytes);
