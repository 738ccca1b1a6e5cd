// The drawable base and the model-matrix drawable: arrays, fixed-function draw, pick records.
#include "view3d/gl_geo.h"

#include "foundation/point_location.h"

#include <QImage>
#include <QOpenGLContext>

#include <GL/gl.h>

#include <cmath>
#include <cstring>

// Keeps geometry in arrays, draws it through fixed-function client arrays and answers ray picks
// from triangle records copied out of those arrays. A drawable is sized by allocate, filled with
// vertices and indices, and then drawn or picked. buildPickData must run again after the geometry
// changes, because picking reads the copies. geometryFlags decides which arrays exist and
// displayFlags which of them are drawn. OpenGL is called only while a context is current, whereas
// filling arrays and picking need none. The model-matrix drawable leaves its arrays alone and
// applies the matrix while drawing or picking.
static_assert(sizeof(zlV3d) == 3 * sizeof(float), "vertex arrays are handed to OpenGL as packed floats");
// The 41 floats are 9 for the corners, 3 for the centroid, 2 for the radii, 3 for the face normal,
// 9 for edge normals, 9 for vertex normals and 6 for texture coordinates.
static_assert(sizeof(zlGlPickTriangle) == 41 * sizeof(float), "pick records are 41 floats");

// Qt tracks the current context per thread, so the answer holds for the calling thread.
bool zlHasCurrentGlContext()
{
    return QOpenGLContext::currentContext() != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Texture

zlGlTexture::~zlGlTexture()
{
    clear();
}

// Without a current context the id is just forgotten, since no GL call can be made. Either way
// upload sees noTexture afterwards and creates a new name.
void zlGlTexture::releaseName()
{
    if (textureId != noTexture && zlHasCurrentGlContext()) {
        GLuint name = textureId;
        glDeleteTextures(1, &name);
    }
    textureId = noTexture;
}

void zlGlTexture::clear()
{
    pixels.clear();
    // Clearing a vector keeps its capacity, so this asks for the memory to be given back too.
    pixels.shrink_to_fit();
    width = height = format = 0;
    releaseName();
}

// Brings the image to one of three known layouts, then stores it as packed RGB or RGBA bytes. The
// stored copy lets upload run later if no context is current now.
bool zlGlTexture::setImage(const QImage& source)
{
    QImage image = source;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_RGB888)
        image = image.convertToFormat(QImage::Format_ARGB32);
    const bool rgb = image.format() == QImage::Format_RGB888;
    const int bytesPerPixel = rgb ? 3 : 4;
    width = image.width();
    height = image.height();
    format = rgb ? GL_RGB : GL_RGBA;
    // The cast comes first so that the product is formed in size_t: 30000 x 30000 x 4 is 3.6
    // billion, more than an int can hold.
    if (!zlResizeArray(pixels, static_cast<size_t>(width) * height * bytesPerPixel))
        return false;
    // Scan lines are fetched one at a time because QImage may pad them, while the rows in pixels
    // follow each other directly.
    for (int y = 0; y < height; ++y) {
        const uchar* line = image.constScanLine(y);
        uint8_t* out = pixels.data() + static_cast<size_t>(y) * width * bytesPerPixel;
        if (rgb) {
            std::memcpy(out, line, static_cast<size_t>(width) * 3);
            continue;
        }
        // QRgb packs its channels into one integer, so they are taken out by value. This yields R,
        // G, B, A byte order on any endianness, and alpha 255 for RGB32 images.
        const QRgb* px = reinterpret_cast<const QRgb*>(line);
        for (int x = 0; x < width; ++x) {
            out[4 * x] = static_cast<uint8_t>(qRed(px[x]));
            out[4 * x + 1] = static_cast<uint8_t>(qGreen(px[x]));
            out[4 * x + 2] = static_cast<uint8_t>(qBlue(px[x]));
            out[4 * x + 3] = static_cast<uint8_t>(qAlpha(px[x]));
        }
    }
    // upload does nothing while a name exists, so the old one must go first or the previous
    // picture would stay on screen.
    releaseName();
    upload();
    return true;
}

// The size is fixed at 512 x 512, so rgba must point to at least 1,048,576 readable bytes. They
// are copied, and the caller keeps its buffer.
bool zlGlTexture::setRgbaBuffer(const uint8_t* rgba)
{
    format = GL_RGBA;
    width = height = 512;
    if (!zlResizeArray(pixels, static_cast<size_t>(512) * 512 * 4))
        return false;
    std::memcpy(pixels.data(), rgba, pixels.size());
    releaseName();
    upload();
    return true;
}

// Can be called before each draw: it returns at once when there are no pixels, a name already
// exists or no context is current. An image set without a context therefore reaches OpenGL at the
// first textured draw. A changed wrapMode takes effect only once the name has been released.
void zlGlTexture::upload()
{
    if (pixels.empty() || textureId != noTexture || !zlHasCurrentGlContext())
        return;
    glEnable(GL_TEXTURE_2D);
    GLuint name = 0;
    glGenTextures(1, &name);
    textureId = name;
    glBindTexture(GL_TEXTURE_2D, name);
    // Only level 0 is supplied. OpenGL's default minifying filter expects mipmaps and would treat
    // the texture as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const GLint wrap = wrapMode == 1 ? GL_CLAMP : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, static_cast<GLenum>(format), GL_UNSIGNED_BYTE,
                 pixels.data());
    // Takes one pending error off the GL state and ignores it, so a rejected image is not reported
    // to the caller.
    glGetError();
}

// ---------------------------------------------------------------------------------------------
// Drawable base

zlGlGeo::zlGlGeo(int32_t flags) : geometryFlags(flags), displayFlags(flags)
{
    setObjectName(QStringLiteral("zlGlGeo"));
}

zlGlGeo::~zlGlGeo() = default;

// Drops the old contents and sizes the arrays that geometryFlags calls for; negative counts become
// zero. With flags 1, four vertices and two triangles give four positions, colours and normals and
// six indices, while edgeCount becomes 0 whatever was asked. Pick records and secondary arrays are
// not touched.
bool zlGlGeo::allocate(const zlGlGeoSize& size)
{
    vertices.clear();
    normals.clear();
    triangles.clear();
    edges.clear();
    texCoords.clear();
    colors.clear();
    vectorLineVertices.clear();
    vectorLineIndices.clear();
    triangleIndexList.clear();
    edgeIndexList.clear();
    pointIndexList.clear();
    // Index lists refer to the old geometry, so drawing goes back to the full arrays.
    useIndexLists = 0;

    const int32_t n = size.vertexCount > 0 ? size.vertexCount : 0;
    vertexCount = n;
    triangleCount = (geometryFlags & 1) ? (size.triangleCount > 0 ? size.triangleCount : 0) : 0;
    edgeCount = (geometryFlags & 2) ? (size.edgeCount > 0 ? size.edgeCount : 0) : 0;

    bool ok = zlResizeArray(vertices, n) && zlResizeArray(colors, n);
    if (ok && (geometryFlags & 1))
        ok = zlResizeArray(normals, n) && zlResizeArray(triangles, 3 * static_cast<size_t>(triangleCount));
    if (ok && size.textured == 1)
        ok = zlResizeArray(texCoords, 2 * static_cast<size_t>(n));
    if (ok && (geometryFlags & 2))
        ok = zlResizeArray(edges, 2 * static_cast<size_t>(edgeCount));
    // The counts keep their requested values after a failure, which is why drawing and picking
    // compare them with the array sizes.
    if (!ok) {
        vertices.clear();
        normals.clear();
        triangles.clear();
        texCoords.clear();
        edges.clear();
    }
    return ok;
}

// Sizes a second mesh that buildPickData appends to the first. With n zero or negative the arrays
// stay empty and the call succeeds, though both counts are stored as given, so users of these
// counts must allow for negative values.
bool zlGlGeo::allocateSecondary(int32_t n, int32_t t)
{
    secondaryVertices.clear();
    secondaryNormals.clear();
    secondaryColors.clear();
    secondaryTriangles.clear();
    secondaryVertexCount = n;
    secondaryTriangleCount = t;
    if (n <= 0)
        return true;
    bool ok = zlResizeArray(secondaryVertices, n) && zlResizeArray(secondaryColors, n);
    if (ok && (geometryFlags & 1))
        ok = zlResizeArray(secondaryNormals, n) &&
             zlResizeArray(secondaryTriangles, 3 * static_cast<size_t>(t > 0 ? t : 0));
    if (!ok) {
        secondaryVertices.clear();
        secondaryNormals.clear();
        secondaryTriangles.clear();
    }
    return ok;
}

void zlGlGeo::setColor(const QColor& c)
{
    color[0] = static_cast<float>(c.redF());
    color[1] = static_cast<float>(c.greenF());
    color[2] = static_cast<float>(c.blueF());
    color[3] = static_cast<float>(c.alphaF());
}

void zlGlGeo::setSpecularColor(const QColor& c)
{
    specularColor[0] = static_cast<float>(c.redF());
    specularColor[1] = static_cast<float>(c.greenF());
    specularColor[2] = static_cast<float>(c.blueF());
    specularColor[3] = static_cast<float>(c.alphaF());
}

// Writes to existing elements, so it has no effect before allocate has sized the array. Alpha is
// dropped. These colours are used when edges are shown or lighting is off; lit triangles otherwise
// take the material set by setColor.
void zlGlGeo::setVertexColor(const QColor& c)
{
    const zlV3d rgb(static_cast<float>(c.redF()), static_cast<float>(c.greenF()),
                    static_cast<float>(c.blueF()));
    for (zlV3d& v : colors)
        v = rgb;
}

void zlGlGeo::setSecondaryColor(const QColor& c)
{
    const zlV3d rgb(static_cast<float>(c.redF()), static_cast<float>(c.greenF()),
                    static_cast<float>(c.blueF()));
    for (zlV3d& v : secondaryColors)
        v = rgb;
}

void zlGlGeo::boundingBox(zlBox3f& box)
{
    box = zlBox3f();
    // The smaller of the two counts is used, so neither a failed allocation nor a lowered
    // vertexCount leads to reading wrong elements.
    const int32_t n = static_cast<int32_t>(vertices.size()) < vertexCount
                          ? static_cast<int32_t>(vertices.size())
                          : vertexCount;
    for (int32_t i = 0; i < n; ++i)
        box.extend(vertices[i]);
}

void zlGlGeo::visibleBoundingBox(zlBox3f&)
{
}

// Normal lines are built when bit 8 goes from off to on and freed when it goes off: 1 to 9 builds,
// 9 to 9 does nothing, 9 to 1 frees. After a geometry change the bit must be switched off and on
// again to renew them. The old flags are needed for the comparison, so they are overwritten last.
void zlGlGeo::setDisplayFlags(int32_t flags)
{
    if ((flags & 8) && !(displayFlags & 8))
        buildNormalVectors();
    if (!(flags & 8) && (displayFlags & 8)) {
        vectorLineVertices.clear();
        vectorLineIndices.clear();
    }
    displayFlags = flags;
}

void zlGlGeo::buildNormalVectors()
{
    zlBox3f box;
    boundingBox(box);
    const float len = 0.25f * (box.maximum - box.minimum).length();
    if (vertexCount <= 0 || normals.size() < static_cast<size_t>(vertexCount) ||
        vertices.size() < static_cast<size_t>(vertexCount))
        return;
    if (!zlResizeArray(vectorLineVertices, 2 * static_cast<size_t>(vertexCount)) ||
        !zlResizeArray(vectorLineIndices, 2 * static_cast<size_t>(vertexCount))) {
        vectorLineVertices.clear();
        vectorLineIndices.clear();
        return;
    }
    // Vertex i owns points 2i and 2i + 1, its position and the tip of its normal, so vertex 3 uses
    // points 6 and 7.
    for (int32_t i = 0; i < vertexCount; ++i) {
        vectorLineVertices[2 * i] = vertices[i];
        vectorLineVertices[2 * i + 1] = vertices[i] + normals[i] * len;
        vectorLineIndices[2 * i] = 2 * i;
        vectorLineIndices[2 * i + 1] = 2 * i + 1;
    }
}

// The result is 0 whether or not anything was drawn.
int32_t zlGlGeo::draw()
{
    if (zlHasCurrentGlContext())
        drawArrays();
    return 0;
}

// GL state outlives a draw call, so both branches of most settings are written out instead of
// relying on what the previous drawable left behind. The arrays are passed as client memory and
// must not be resized before the draw calls below.
void zlGlGeo::drawArrays()
{
    // Any other value of cullMode keeps the culling state that is already set.
    if (cullMode == 0) {
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
    } else if (cullMode == 1) {
        glDisable(GL_CULL_FACE);
    }
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, color);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specularColor);

    const bool textured = texture.isTextured() && !texCoords.empty();
    if (textured) {
        // Must precede the bind, because textureId may not be valid until the upload has run.
        texture.upload();
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture.textureId);
        // The texture colour replaces the lit or material colour instead of being blended with it.
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    } else {
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices.data());
    if ((displayFlags & 1) && !normals.empty()) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, normals.data());
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
    }
    // Edges are drawn unlit and so need the colour array. The array stays enabled for the whole
    // call, including the triangles drawn before the edges.
    if (((displayFlags & 2) || lighting == 0) && !colors.empty()) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_FLOAT, 0, colors.data());
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
    }
    if (textured)
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
    if (depthTest == 0)
        glDisable(GL_DEPTH_TEST);

    if (displayFlags & 1) {
        if (lighting)
            glEnable(GL_LIGHTING);
        else
            glDisable(GL_LIGHTING);
        // Index lists draw a chosen subset and take the place of the full index arrays for
        // triangles, edges and points alike.
        if (useIndexLists) {
            if (!triangleIndexList.isEmpty())
                glDrawElements(GL_TRIANGLES, triangleIndexList.size(), GL_UNSIGNED_INT,
                               triangleIndexList.constData());
        } else if (triangleCount > 0 && triangles.size() >= 3 * static_cast<size_t>(triangleCount)) {
            glDrawElements(GL_TRIANGLES, 3 * triangleCount, GL_UNSIGNED_INT, triangles.data());
        }
    }
    if (displayFlags & 2) {
        // With lighting on, lines would be shaded by the material rather than take their vertex
        // colours. Texturing goes off for the same reason, as it would replace the colour.
        glDisable(GL_LIGHTING);
        if (textured)
            glDisable(GL_TEXTURE_2D);
        if (useIndexLists) {
            if (!edgeIndexList.isEmpty())
                glDrawElements(GL_LINES, edgeIndexList.size(), GL_UNSIGNED_INT, edgeIndexList.constData());
        } else if (edgeCount > 0 && edges.size() >= 2 * static_cast<size_t>(edgeCount)) {
            glDrawElements(GL_LINES, 2 * edgeCount, GL_UNSIGNED_INT, edges.data());
        }
    }
    if (displayFlags & 4) {
        glDisable(GL_LIGHTING);
        if (textured)
            glDisable(GL_TEXTURE_2D);
        if (useIndexLists) {
            if (!pointIndexList.isEmpty())
                glDrawElements(GL_POINTS, pointIndexList.size(), GL_UNSIGNED_INT, pointIndexList.constData());
        } else if (vertexCount > 0) {
            glDrawArrays(GL_POINTS, 0, vertexCount);
        }
    }
    // Comes last because it switches off arrays, texturing and lighting that the passes above
    // depend on. It still precedes the depth test being restored, so the normals obey the same
    // depth setting.
    drawVectors();
    if (depthTest == 0)
        glEnable(GL_DEPTH_TEST);
}

void zlGlGeo::drawVectors()
{
    if (!(displayFlags & 8) || vectorLineVertices.empty() || !zlHasCurrentGlContext())
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    // With the colour array off, the single glColor3f value below applies to the lines.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glVertexPointer(3, GL_FLOAT, 0, vectorLineVertices.data());
    glColor3f(0.99f, 0.99f, 0.99f);
    glDrawElements(GL_LINES, static_cast<GLsizei>(vectorLineIndices.size()), GL_UNSIGNED_INT,
                   vectorLineIndices.data());
}

namespace
{

// Expects a, b and c to be filled in and derives the rest. For (0,0,0), (3,0,0), (0,3,0) the
// centroid is (1,1,0) and the squared corner distances are 2, 5 and 5, so radiusSquared is 5. The
// normal is (0,0,1), and the edge normal of AB is (0,-3,0): edge normals point out of the triangle
// and are as long as their edge.
void prepareRecord(zlGlPickTriangle& r)
{
    r.centroid = (r.a + r.b + r.c) * 0.3333333f;
    float largest = 0.0f;
    for (const zlV3d* p : {&r.a, &r.b, &r.c}) {
        const float d = (*p - r.centroid).lengthSquared();
        if (d > largest)
            largest = d;
    }
    r.radiusSquared = largest;
    r.radius = std::sqrt(largest);
    r.normal = (r.b - r.a).cross(r.c - r.b);
    r.normal.normalize();
    r.edgeNormalAB = (r.b - r.a).cross(r.normal);
    r.edgeNormalBC = (r.c - r.b).cross(r.normal);
    r.edgeNormalCA = (r.a - r.c).cross(r.normal);
}

// Vertex index k of a triangle list, or -1 when it does not address the vertex array.
int32_t checkedIndex(const std::vector<int32_t>& tris, size_t at, size_t vertexCount)
{
    // The index list can be shorter than the stored triangle count implies, so the position is
    // checked before the value.
    if (at >= tris.size())
        return -1;
    const int32_t k = tris[at];
    return (k >= 0 && static_cast<size_t>(k) < vertexCount) ? k : -1;
}

} // namespace

// Writes one record per triangle, the first mesh and then the secondary one. With 12 and 4
// triangles, records 0 to 11 are primary and secondary triangle 0 lands at 12. Triangles with
// invalid indices keep their place, so record numbers still match triangle numbers.
bool zlGlGeo::buildPickData()
{
    if (triangles.empty() && triangleCount > 0)
        return false;
    if (!(geometryFlags & 1))
        return false;
    // Emptied before resizing so that triangles from an earlier build cannot survive in records
    // the loop skips.
    pickTriangles.clear();
    const int32_t first = triangleCount;
    const int32_t second = secondaryTriangleCount > 0 ? secondaryTriangleCount : 0;
    if (!zlResizeArray(pickTriangles, static_cast<size_t>(first) + second) || vertices.empty()) {
        pickTriangles.clear();
        return false;
    }
    busy = 1;
    for (int32_t set = 0; set < 2; ++set) {
        const std::vector<int32_t>& tris = set == 0 ? triangles : secondaryTriangles;
        const std::vector<zlV3d>& verts = set == 0 ? vertices : secondaryVertices;
        const std::vector<zlV3d>& norms = set == 0 ? normals : secondaryNormals;
        const int32_t count = set == 0 ? first : second;
        const int32_t offset = set == 0 ? 0 : first;
        for (int32_t t = 0; t < count; ++t) {
            zlGlPickTriangle& r = pickTriangles[offset + t];
            const int32_t ia = checkedIndex(tris, 3 * static_cast<size_t>(t), verts.size());
            const int32_t ib = checkedIndex(tris, 3 * static_cast<size_t>(t) + 1, verts.size());
            const int32_t ic = checkedIndex(tris, 3 * static_cast<size_t>(t) + 2, verts.size());
            if (ia < 0 || ib < 0 || ic < 0)
                continue; // a zero record is never hit
            r.a = verts[ia];
            r.b = verts[ib];
            r.c = verts[ic];
            prepareRecord(r);
            // Normals are copied only when there is exactly one per vertex, since the vertex
            // indices are used to look them up.
            if (norms.size() == verts.size()) {
                r.normalA = norms[ia];
                r.normalB = norms[ib];
                r.normalC = norms[ic];
            }
            // Texture coordinates belong to the first mesh; secondary records go without.
            if (set == 0 && texCoords.size() >= 2 * vertices.size()) {
                const int32_t idx[3] = {ia, ib, ic};
                float* out[3] = {r.texCoordA, r.texCoordB, r.texCoordC};
                for (int k = 0; k < 3; ++k) {
                    out[k][0] = texCoords[2 * static_cast<size_t>(idx[k])];
                    out[k][1] = texCoords[2 * static_cast<size_t>(idx[k]) + 1];
                }
            }
        }
    }
    busy = 0;
    return true;
}

// Tests records in order, keeps up to eight hits and returns the one with the smallest ray
// parameter among them. Hits at 7.5, 2 and 4 give the second. On a miss, hit and record are left
// unchanged.
bool zlGlGeo::pickRecords(int32_t count, const zlMatrix4f* model, bool cull, const zlV3d& origin,
                          const zlV3d& direction, zlV3d& hit, zlGlPickTriangle* record) const
{
    if (pickTriangles.empty())
        return false;
    // The count may come from triangleCount, which can have changed since the records were built.
    if (count > static_cast<int32_t>(pickTriangles.size()))
        count = static_cast<int32_t>(pickTriangles.size());
    const int maxHits = 8;
    zlV3d hitPoints[maxHits];
    float hitParams[maxHits];
    int32_t hitRecords[maxHits];
    int hits = 0;
    for (int32_t i = 0; i < count && hits < maxHits; ++i) {
        const zlGlPickTriangle& r = pickTriangles[i];
        zlV3d a = r.a, b = r.b, c = r.c;
        // The corners are mapped rather than the ray, so the hit point comes out in the ray's
        // coordinates. The record handed back is the stored one, still in model coordinates.
        if (model) {
            a = model->mapPoint(a);
            b = model->mapPoint(b);
            c = model->mapPoint(c);
        }
        zlV3d p;
        float t = 0.0f;
        if (zlRayHitsTriangle(origin, direction, a, b, c, p, t, cull)) {
            hitPoints[hits] = p;
            hitParams[hits] = t;
            hitRecords[hits] = i;
            ++hits;
        }
    }
    if (hits == 0)
        return false;
    int best = -1;
    float bestT = 3.4e38f;
    for (int k = 0; k < hits; ++k)
        if (hitParams[k] < bestT) {
            bestT = hitParams[k];
            best = k;
        }
    // Covers hits whose parameter never compares below the starting value, such as NaN; the first
    // hit is used then.
    if (best < 0)
        best = 0;
    hit = hitPoints[best];
    if (record)
        *record = pickTriangles[hitRecords[best]];
    return true;
}

// Limited to triangleCount, which leaves out the secondary records stored behind the primary ones.
// Back faces are culled here.
bool zlGlGeo::pick(const zlV3d& origin, const zlV3d& direction, zlV3d& hit, zlGlPickTriangle* record)
{
    return pickRecords(triangleCount, nullptr, true, origin, direction, hit, record);
}

// ---------------------------------------------------------------------------------------------
// Model-matrix drawable

zlGlGeoM::zlGlGeoM(int32_t flags) : zlGlGeo(flags)
{
}

int32_t zlGlGeoM::draw()
{
    if (zlHasCurrentGlContext())
        drawWithModelMatrix();
    return 0;
}

// The matrix is multiplied onto the current one and undone by the pop, so the next drawable starts
// from the same view. glMultMatrixf reads the 16 floats column by column.
void zlGlGeoM::drawWithModelMatrix()
{
    glPushMatrix();
    glMultMatrixf(modelMatrix.m);
    drawArrays();
    glPopMatrix();
}

// Unlike the base pick, this covers the secondary records as well and accepts triangles from both
// sides. It uses modelMatrix as it stands, so the matrix must be set before the call.
bool zlGlGeoM::pick(const zlV3d& origin, const zlV3d& direction, zlV3d& hit, zlGlPickTriangle* record)
{
    return pickRecords(static_cast<int32_t>(pickTriangles.size()), &modelMatrix, false, origin, direction,
                       hit, record);
}
