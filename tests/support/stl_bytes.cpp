// Builders of STL file contents for tests.
#include "stl_bytes.h"

#include <QDataStream>

QByteArray zlBuildBinaryStl(const QByteArray& headerText, const QVector<zlTestStlFacet>& facets,
                            int64_t countOverride)
{
    // Cut or padded with spaces to exactly 80 bytes, so the facet count starts at offset 80.
    QByteArray bytes = headerText.left(80);
    bytes.append(QByteArray(80 - bytes.size(), ' '));
    QDataStream out(&bytes, QIODevice::Append);
    out.setByteOrder(QDataStream::LittleEndian);
    // Without this the stream would write each float as an 8-byte double.
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    // An override of 0 or more is written even where it disagrees with the facets that follow.
    out << static_cast<quint32>(countOverride >= 0 ? countOverride : facets.size());
    for (const zlTestStlFacet& f : facets) {
        for (float v : f.normal)
            out << v;
        for (const auto& c : f.corners)
            for (float v : c)
                out << v;
        out << static_cast<quint16>(f.attribute);
    }
    return bytes;
}
