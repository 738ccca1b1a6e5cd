// The drawable base: client-side arrays that fixed-function OpenGL draws from, material and
// display switches, a texture, and precomputed triangle records for ray picking. zlGlGeoM adds
// a model matrix applied when drawing and picking. Building and picking need no GL context.
#pragma once

#include "foundation/box3f.h"
#include "foundation/matrix4f.h"
#include "foundation/v3d.h"

#include <QColor>
#include <QObject>
#include <QVector>

#include <cstdint>
#include <vector>

class QImage;

struct zlGlGeoSize {
    int32_t vertexCount = 0;
    int32_t triangleCount = 0;
    int32_t edgeCount = 0;
    uint8_t textured = 0;

    zlGlGeoSize() = default;
    zlGlGeoSize(int32_t vertices, int32_t triangleCount_, int32_t edges = 0, uint8_t textured_ = 0)
        : vertexCount(vertices), triangleCount(triangleCount_), edgeCount(edges), textured(textured_)
    {
    }
};

// One triangle prepared for picking (41 floats).
struct zlGlPickTriangle {
    zlV3d a, b, c;
    zlV3d normalA, normalB, normalC;
    zlV3d centroid;
    float radiusSquared = 0.0f;
    float radius = 0.0f;
    zlV3d normal;
    zlV3d edgeNormalAB, edgeNormalBC, edgeNormalCA;
    float texCoordA[2] = {0.0f, 0.0f};
    float texCoordB[2] = {0.0f, 0.0f};
    float texCoordC[2] = {0.0f, 0.0f};
};

// Pixels of a drawable's texture and its OpenGL name. The pixels are kept, so a texture set
// while no GL context is current is uploaded by the next draw.
class zlGlTexture
{
  public:
    static constexpr uint32_t noTexture = 0xffffffffu;

    zlGlTexture() = default;
    ~zlGlTexture();
    zlGlTexture(const zlGlTexture&) = delete;
    zlGlTexture& operator=(const zlGlTexture&) = delete;

    void clear();
    // 32-bit RGB and ARGB images give RGBA bytes, RGB888 gives RGB bytes; other formats are
    // converted to ARGB first. False only when the pixel buffer cannot be allocated.
    bool setImage(const QImage& image);
    // A 512 x 512 RGBA buffer.
    bool setRgbaBuffer(const uint8_t* rgba);
    // Creates the GL texture from the pixels when a context is current and none exists yet.
    void upload();
    bool isTextured() const { return !pixels.empty(); }

    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
    std::vector<uint8_t> pixels;
    uint32_t textureId = noTexture;
    int32_t wrapMode = 0;

  private:
    void releaseName();
};

class zlGlGeo : public QObject
{
    Q_OBJECT
  public:
    explicit zlGlGeo(int32_t geometryFlags);
    ~zlGlGeo() override;

    // Discards the first triangle set and makes zeroed arrays of the given sizes.
    bool allocate(const zlGlGeoSize& size);
    bool allocateSecondary(int32_t vertexCount, int32_t triangleCount);

    virtual void setColor(const QColor& c);
    virtual void setSpecularColor(const QColor& c);
    virtual void setVertexColor(const QColor& c);
    void setSecondaryColor(const QColor& c);
    // Box of the first set's vertices; an empty box when there are none.
    virtual void boundingBox(zlBox3f& box);
    virtual void visibleBoundingBox(zlBox3f& box);
    void setDisplayFlags(int32_t flags);
    // Needs the GL context current; does nothing without one. Always 0.
    virtual int32_t draw();
    void drawVectors();
    // Rebuilds the pick records from the present vertices.
    bool buildPickData();
    // Nearest of at most 8 hits along the ray; record, when given, receives a copy of the hit
    // triangle's record.
    virtual bool pick(const zlV3d& origin, const zlV3d& direction, zlV3d& hit,
                      zlGlPickTriangle* record = nullptr);

    int32_t vertexCount = 0;
    int32_t triangleCount = 0;
    int32_t edgeCount = 0;
    QVector<int32_t> triangleIndexList;
    QVector<int32_t> edgeIndexList;
    QVector<int32_t> pointIndexList;
    uint8_t useIndexLists = 0;
    std::vector<int32_t> triangles; // a, b, c per triangle
    std::vector<int32_t> edges;     // two per edge
    std::vector<zlV3d> vertices;
    std::vector<zlV3d> normals;
    std::vector<float> texCoords; // s, t per vertex
    std::vector<zlV3d> colors;
    std::vector<zlV3d> secondaryVertices;
    std::vector<zlV3d> secondaryNormals;
    std::vector<zlV3d> secondaryColors;
    std::vector<int32_t> secondaryTriangles;
    int32_t secondaryTriangleCount = 0;
    int32_t secondaryVertexCount = 0;
    std::vector<zlV3d> vectorLineVertices;
    std::vector<int32_t> vectorLineIndices;
    std::vector<zlGlPickTriangle> pickTriangles;
    float color[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float specularColor[4] = {0.0f, 0.0f, 0.0f, 255.0f};
    uint8_t busy = 0;
    int32_t cullMode = 1;
    zlGlTexture texture;
    int32_t geometryFlags = 0;
    int32_t displayFlags = 0;
    uint8_t lighting = 1;
    uint8_t depthTest = 1;

  protected:
    // The base draw, without the context check.
    void drawArrays();
    // Picks among the given records: corners mapped by model when it is given, cull as said.
    bool pickRecords(int32_t count, const zlMatrix4f* model, bool cull, const zlV3d& origin,
                     const zlV3d& direction, zlV3d& hit, zlGlPickTriangle* record) const;

  private:
    void buildNormalVectors();
};

class zlGlGeoM : public zlGlGeo
{
    Q_OBJECT
  public:
    explicit zlGlGeoM(int32_t geometryFlags);

    int32_t draw() override;
    // The hit point is in world coordinates; the record stays in model coordinates.
    bool pick(const zlV3d& origin, const zlV3d& direction, zlV3d& hit,
              zlGlPickTriangle* record = nullptr) override;

    zlMatrix4f modelMatrix;

  protected:
    void drawWithModelMatrix();
};

// True while an OpenGL context is current on this thread.
bool zlHasCurrentGlContext();

// Resizes a vector, reporting an allocation failure as false instead of throwing.
template <class T> bool zlResizeArray(std::vector<T>& array, size_t count)
{
    try {
        array.assign(count, T());
    } catch (...) {
        array.clear();
        return false;
    }
    return true;
}
