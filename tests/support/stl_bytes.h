// Builders of STL file contents for tests.
#pragma once

#include <QByteArray>
#include <QVector>

#include <cstdint>

struct zlTestStlFacet {
    float normal[3];
    float corners[3][3];
    uint16_t attribute;
};

// A binary STL: the 80-byte header (the text padded with blanks), the facet count (taken from
// the list unless countOverride is 0 or more) and 50 bytes per facet, little-endian.
QByteArray zlBuildBinaryStl(const QByteArray& headerText, const QVector<zlTestStlFacet>& facets,
                            int64_t countOverride = -1);
