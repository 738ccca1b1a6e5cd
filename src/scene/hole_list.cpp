// The text of the program's own hole lists.
#include "scene/hole_list.h"

QByteArray zlHoleListBytes(const QVector<int>& holes)
{
    QByteArray text;
    for (int h : holes)
        text += QByteArray::number(h) + ' ';
    return text + "\r\n";
}
