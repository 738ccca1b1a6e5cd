// The gap samples of a folder as the runs over a cloud read them.
#pragma once

#include <QString>
#include <QStringList>

// The names of the folder's "*.bin" files (files only), sorted by name without regard to case;
// empty when the folder holds none or does not exist.
QStringList zlGapSampleFiles(const QString& folder);
