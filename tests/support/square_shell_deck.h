// The smallest model an exchange folder interpolates on: one shell over a square of four grids.
#pragma once

#include <QByteArray>

// Grids 101 to 104 at the corners of the square [0, 10] x [0, 10] at z = 1, one CQUAD4 over them.
inline QByteArray zlSquareShellDeck()
{
    return QByteArrayLiteral("GRID    101             0.0     0.0     1.0\n"
                             "GRID    102             10.0    0.0     1.0\n"
                             "GRID    103             10.0    10.0    1.0\n"
                             "GRID    104             0.0     10.0    1.0\n"
                             "MAT1    1       2.1+5           .3\n"
                             "PSHELL  1       1       .1\n"
                             "CQUAD4  1       1       101     102     103     104\n");
}
