// A file named beside another: reached the way that file is, through its project's folder or by
// its name.
#pragma once

#include "foundation/outside_path.h"

#include <QString>

// The file named fileName (a last part, without a folder) in the folder of the file: a file of the
// same project's folder, reached through it, or an outside path beside the outside one.
zlFileTarget zlBesideFile(const zlFileTarget& file, const QString& fileName);
