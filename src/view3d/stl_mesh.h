// STL triangle meshes as read from binary and text files.
#pragma once

#include "foundation/v3d.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class zlFileTarget;
class zlInputTarget;
class zlTextFields;

struct zlStlFacet {
    zlV3d normal;
    zlV3d corners[3];
    uint16_t attribute = 0;
    zlV3d vertexNormals[3]; // copies of normal
};

// Result codes of the readers.
enum zlStlReadCode {
    zlStlOk = 0,
    zlStlCannotOpen = 1,
    zlStlOutOfMemory = 2,
    zlStlShortRead = 3, // also: a binary file shorter than its facet count needs
    zlStlBadFormat = 4,
};

class zlStlMesh
{
  public:
    // The file readers: a file of a project is reached through its folder; an outside path (a
    // built-in resource among them) by its name.
    // Binary STL: 80-byte header starting "STLE" or "STL ", uint32 facet count, 50-byte facets.
    int32_t readBinary(const zlInputTarget& file);
    // Text STL with facet lines indented by two characters; reads up to "endsolid".
    int32_t readText(const zlInputTarget& file);
    void clear();

    // Parses bytes already in memory; the file readers call these. name names the file in why.
    int32_t parseBinary(const char* data, int64_t size, const QString& name = QString());
    int32_t parseText(const char* data, int64_t size, const QString& name = QString());

    // Why the last read failed, in words that name the file and where it shows ("byte 96 of F,
    // field corner: nan is not a finite number", "line 5 of F, field vertex: ..."); empty after a
    // read that succeeded.
    QString why;
    int32_t facetCount = 0;
    std::vector<zlStlFacet> facets;
    char header[80] = {};
};

// Reads the three blank-separated numbers of one text line starting at position (the third
// ends at a blank or carriage return) and returns the position after the line's line feed;
// never reads at or past end. Null when one of them is missing or is no finite float; with
// fields (over the text that holds position), refused there with the line and the field.
const char* zlStlParseVector(const char* position, const char* end, float* out,
                             zlTextFields* fields = nullptr, const char* field = "vector");
