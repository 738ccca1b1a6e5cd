// Names built from data (part names, hole names) as pieces of file names.
#pragma once

#include <QString>

// Path separators and other characters that are not plain letters, digits, blanks, '-', '_',
// '.', '+', '(' or ')' become '_', so the name cannot leave the folder it is put in.
QString zlFileSafeName(const QString& name);
