// The drawable half of the scene of an open project: the project description, the part
// drawables, labels and fonts over the view, the display state and the fixture glyphs. Only
// its derived class, the net scene, is ever created.
#pragma once

#include "calc/fastener_library.h"
#include "calc/monitor_points.h"
#include "scene/fastener_hole_link.h"
#include "scene/project_description.h"
#include "scene/result_kinds.h"
#include "view3d/fixture_model_set.h"
#include "view3d/gl_geo.h"
#include "view3d/view_scene.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVector>

#include <cstdint>
#include <vector>

class QFont;
class QFontMetrics;
class QLabel;
class QPixmap;
class zlGlGeoLine;
class zlGlSphere;
class zlGlStl;
class zlGlWidget;
class zlStage;

// A line drawable read from a part's line file, with the part slot it belongs to.
struct zlPartLine {
    zlGlGeoLine* line = nullptr; // owned by the scene
    int32_t partSlot = -1;
};

// Keys attached to a part slot by the geometry tree.
struct zlPartItems {
    int32_t part = 0;
    std::vector<int32_t> keys;
};

// Part texture display.
enum zlTextureMode { zlTEXTURE_NONE = 0, zlTEXTURE_RAINBOW = 1, zlTEXTURE_BINARY = 2 };
// The scene's active tool; the values index the main tool bar's tool actions.
enum zlToolMode {
    zlTOOL_NONE = -1,
    zlTOOL_ADD_FASTENER = 0,
    zlTOOL_ADD_RIVET = 1,
    zlTOOL_ADD_DRILL = 2,
    zlTOOL_ADD_CLAMP = 3,
    zlTOOL_ADD_PROBE = 4,
    zlTOOL_POINT_EXPLORE = zlViewScene::clickGeoPickMode, // = 5: a left click in the view picks the geometry
    zlTOOL_SELECT_ALL = 6,
    zlTOOL_UNSELECT_ALL = 7,
    zlTOOL_SELECT_IDENTICAL = 8,
    zlTOOL_UNSELECT_IDENTICAL = 9,
    zlTOOL_SELECT_SINGLE = 10,
    zlTOOL_UNSELECT_SINGLE = 11,
    zlTOOL_SELECT_QUAD = 12,
    zlTOOL_UNSELECT_QUAD = 13,
    zlTOOL_FINISH_GROUP = 14
};
// Group selection mode: which terms a group selection gathers.
enum zlSelectionMode {
    zlSELECTION_SINGLE = 0,
    zlSELECTION_HOLE_GROUP = 1,
    zlSELECTION_FFE_GROUP = 2, // fasteners, rivets and drills
    zlSELECTION_PROBE_GROUP = 3,
    zlSELECTION_CLAMP_GROUP = 4
};
// Value the hole colouring shows.
enum zlHoleColorMode {
    zlHOLE_COLOR_RESIDUAL_ECCENTRICITY = 0,
    zlHOLE_COLOR_INITIAL_ECCENTRICITY = 1,
    zlHOLE_COLOR_INITIAL_TANGENTIAL_GAP = 2,
    zlHOLE_COLOR_NONE = 3
};
// Range of the colour scale.
enum zlRangeMode { zlRANGE_GLOBAL = 0, zlRANGE_LOCAL = 1, zlRANGE_USER = 2 };

class zlGlScene : public zlGlGeo, public zlViewScene
{
    Q_OBJECT
  public:
    static constexpr int maxParts = zlProjectDescription::maxParts;
    static constexpr int typeCount = 7;        // fixture type codes 0..6
    static constexpr int monitorKindCount = 6; // monitor point kinds
    static constexpr int resultKindSlots = 16; // per-kind colour ranges

    // --- Construction, model boxes, the click hook and label styles (scene/gl_scene.cpp) ---
    // The labels are made children of the view; without a view they have no parent.
    explicit zlGlScene(zlGlWidget* view);
    ~zlGlScene() override;
    zlGlScene(const zlGlScene&) = delete;
    zlGlScene& operator=(const zlGlScene&) = delete;

    // The stored model box.
    void boundingBox(zlBox3f& box) override;
    // Union of the boxes of the part drawables that exist and are shown; the empty box when
    // there are none.
    void visibleBoundingBox(zlBox3f& box) override;
    void setClickPosition(int32_t x, int32_t y) override;
    // Restyles the info, monitor and fixture labels after a font or colour change.
    void updateInfoLabel();
    // A colour-scale label shows its picture whole: the label takes the picture's size.
    static void setLegendPicture(QLabel* label, const QPixmap& picture);
    // The view's left band that the shown colour scales cover, with a little room beside them.
    int coveredLeftBand() const override;

    zlGlWidget* glWidget = nullptr;
    uint32_t partColors[maxParts];
    QLabel* infoLabel = nullptr;
    QLabel* legendLabel = nullptr;
    QLabel* legendLabel2 = nullptr;
    QFont* labelFont = nullptr;
    QFont* mainFont = nullptr;
    QFontMetrics* mainFontMetrics = nullptr;
    uint32_t fontColor = 0;
    float pickScreenX = 0.0f;
    float pickScreenY = 0.0f;
    // The model point of the read-out, which its label follows when the view changes.
    zlV3d readOutPoint;
    bool readOutHasPoint = false;

    // --- Part models and lines (drawn by scene/scene_drawing.cpp; loaded with the model box by
    // scene/part_models.cpp) ---
    // Draws the part models and their lines; the net scene draws the rest over them.
    int32_t draw() override;
    // The shown part models, from the last slot down, with their junction meshes.
    void drawPartModels();
    // A part whose contact face shows a result (a texture mode, a neighbour to show it against
    // and contact facets) has the rest of its faces drawn see-through.
    bool partSeenThrough(int slot) const;
    // The faces of those parts other than their contact faces, see-through, after every opaque
    // face.
    void drawSeenThroughParts(const QVector<int>& parts);
    // The opacity of the see-through faces.
    static constexpr float kSeenThroughAlpha = 0.25f;
    // The part lines of shown parts.
    void drawPartLines();

    zlGlStl* partModels[maxParts] = {};
    std::vector<zlPartLine> partLines;
    bool partVisible[maxParts];
    float modelBoxMin[3] = {3.4e38f, 3.4e38f, 3.4e38f};
    float modelBoxMax[3] = {-3.4e38f, -3.4e38f, -3.4e38f};

    // --- Fixture picking, the tool and the selection mode (scene/scene_picking.cpp) ---
    bool pickFixture(const zlV3d& origin, const zlV3d& direction, int32_t& index) override;
    int32_t pickMode() const override { return toolMode; }
    bool hoverPicking() const override { return glyphsLoaded; }

    int32_t toolMode = zlTOOL_NONE;
    int32_t selectionMode = zlSELECTION_SINGLE;

    // --- Project description (read by scene/project_file.cpp and scene/open_project.cpp; the
    // monitor points by scene/project_build.cpp) ---
    zlProjectDescription project;
    QString projectFilePath;
    zlMonitorPointSet monitorPoints;

    // --- Glyphs, glyph models and glyph scales (scene/hole_glyphs.cpp; the scales read from the
    // fastener map by scene/fastening_map_file.cpp) ---
    zlGlSphere* holeGlyph = nullptr;
    zlGlSphere* ballGlyph = nullptr;
    bool glyphsLoaded = false;
    zlFixtureModelSet fixtureModels;
    float fastenerScale = 0.6f;
    float holeMarkScale = 0.6f;
    float holeScale = 0.6f;
    float netNodeScale = 0.6f;
    float stgBallScale = 12.0f;
    float boxGlyphScale = 1.0f;

    // --- Markers and indicator spheres (scene/indicator_views.cpp, scene/result_balls.cpp) ---
    QList<zlGlGeo*> markers;          // owned
    std::vector<zlGlGeo*> stgMarkers; // owned

    // --- Labels over the view (scene/scene_labels.cpp, scene/monitor_labels.cpp) ---
    QList<QLabel*> monitorLabels; // owned
    QList<QLabel*> fixtureLabels; // owned
    QString pickInfoText;
    bool showFixtureLabels = false;
    bool showMonitorLabels = false;
    bool monitorKindVisible[monitorKindCount];

    // --- Result display: part textures, colour ranges and scales (scene/part_textures.cpp,
    // scene/result_balls.cpp, scene/hole_colours.cpp; set by the window's display actions) ---
    int32_t partItemCount = 0;
    zlPartItems partItems[maxParts];
    int32_t resultKind = zlRESULT_GAP;
    int32_t visualizationMode = 0;
    int32_t textureMode = zlTEXTURE_NONE;
    int32_t rangeMode = zlRANGE_USER;
    float userRangeMin[resultKindSlots];
    float userRangeMax[resultKindSlots];
    float userRangeBound[resultKindSlots];
    bool gapScaleVisible = false;
    bool gapScalePercent = false;
    bool gapScaleLog = false;
    int32_t gapScaleDigits = 2;
    int32_t holeColorMode = zlHOLE_COLOR_NONE;
    float vectorLineWidth = 2.0f;
    float randomGapValue = 200.0f;

    // --- What the scene drawing shows (scene/scene_drawing.cpp) ---
    bool typeVisible[typeCount];
    bool fastenerColorByDiameter = false;
    bool fastenerColorByTension = false;
    bool showBestFitPoints = false;
    // The workspace trees have been built for the project; the holes are drawn only then.
    bool treesBuilt = true;
    QColor gridColor = QColor(0, 0, 255);
    QColor netColor = QColor(255, 0, 0);
    int32_t shownNet = -1;
    bool showCoordinateGrid = false;
    bool showProjectedPoints = false;

    // --- Default-fastener table (scene/default_fasteners.cpp) ---
    QVector<zlFastenerHoleLink> defaultFasteners;
    // One visibility flag per default-fastener table entry, in table order (the hole tree's
    // check boxes); the display skips the holes of an entry whose flag is clear.
    std::vector<uint8_t> holeFlags;

    // --- Stages (scene/scene_stages.cpp, scene/stage_file.cpp) and the fastening library
    // (loaded by scene/hole_glyphs.cpp) ---
    // The assembly stages; the installed fixtures are those of stages[currentStage]. Owned.
    QList<zlStage*> stages;
    int32_t currentStage = -1;
    zlFastenerLibrary fastenerLibrary;
};
