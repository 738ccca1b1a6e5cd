// The compiled-in resources: paths, unknown names, glyph models and the default library.
#include "foundation/app_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QResource>
#include <QSettings>
#include <QStringList>
#include <QtEndian>

namespace
{

// Adjacent literals are joined before the split, so each piece of a list needs its closing space,
// or the last name of one line and the first of the next would merge. Skipping empty parts makes a
// doubled space harmless.
QStringList names(const char* text)
{
    return QString::fromLatin1(text).split(' ', Qt::SkipEmptyParts);
}

// The bundle's files by kind.
const QStringList toolBarIcons = names(
    "tb_add_clamp tb_add_fastener tb_add_probe tb_add_rivet tb_add_swirl tb_arrange_by_gap "
    "tb_arrange_by_number "
    "tb_calc_green tb_calc_grey tb_calc_red tb_cam_back tb_cam_bot tb_cam_front tb_cam_iso tb_cam_left "
    "tb_cam_pan "
    "tb_cam_projection tb_cam_right tb_cam_rotate tb_cam_top tb_cam_zoom_fit tb_camera tb_cameraLoad "
    "tb_cameraSave tb_closeProj tb_colors tb_copy_element tb_copy_pattern tb_deform3d tb_fastening_force "
    "tb_fastening_gap tb_fastening_index tb_fastening_info tb_fastening_name tb_fastening_pos "
    "tb_fastening_pressure tb_fastening_type tb_gap_arrows tb_gap_balls tb_gap_binary tb_gap_rainbow "
    "tb_holes "
    "tb_js tb_light tb_measure_distance tb_monitor tb_mp tb_multinet tb_new tb_no_texture tb_open "
    "tb_point_explore tb_pressure_binary tb_pressure_rainbow tb_question tb_redo tb_save tb_select_fg "
    "tb_select_sa tb_select_si tb_select_sq tb_select_ss tb_select_ua tb_select_ui tb_select_uq tb_select_us "
    "tb_test_fasteners_force tb_test_fasteners_gap tb_toolbars tb_undo");
const QStringList treeIcons = names(
    "ico_bestfit_tab ico_calc_pressure ico_calculate_forces ico_calculate_forces_in_nodes ico_clamp "
    "ico_clump_tab ico_current ico_customize ico_empty ico_export_contact ico_export_net ico_fastener "
    "ico_fastenings ico_gap_tab ico_geo_tab ico_geometry ico_hole ico_hole_tab ico_init_gap ico_monitor_grey "
    "ico_monitor_magenta ico_probe ico_rivet ico_s_continue ico_s_go ico_s_restart ico_s_run ico_s_step "
    "ico_script ico_sealant ico_sealant_tab ico_swirl");
const QStringList otherPictures = names(
    "btn_delete btn_down btn_new btn_up cur_clamp cur_drill cur_fastener cur_minus cur_plus cur_probe "
    "cur_rivet "
    "cur_zoom cur1 cur2 cur3 cur4 cur5 cur6 cur7 cur8 cur9 let_c let_d let_s let_x let_y let_z gapcolor_vert "
    "rainbow_g rainbow_p t619 murvex_sim logo logo_mask font");

// A model in the bundle: the file is name + ".stl", and triangles is the count its header must
// state and its size must agree with.
struct Glyph {
    const char* name;
    int triangles;
};
const Glyph glyphs[] = {{"rivet0", 24},    {"rivet2", 24},    {"fastener0", 48}, {"fastener1", 168},
                        {"fastener2", 84}, {"fastener3", 18}, {"clamp0", 14},    {"clamp2", 14},
                        {"probe0", 41},    {"probe2", 120},   {"swirl0", 1709},  {"swirl2", 13124},
                        {"blackfix0", 48}, {"blackfix2", 84}, {"cross", 24}};

// Returns the whole file, or an empty array when it cannot be opened. A missing file and an empty
// one look the same to the caller, so the bundle test's check for non-empty bytes covers both.
QByteArray readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

// Builds the full list of file names from the tables above, compares it with the bundle's root
// folder, then reads every file by ":/name" and by ":name". A file added to or dropped from the
// bundle needs the same change in the tables and in the counts below.
TEST(Resources, BundleHoldsEveryFileUnderBothPathForms)
{
    QStringList all;
    for (const QStringList* list : {&toolBarIcons, &treeIcons, &otherPictures}) {
        for (const QString& n : *list)
            all << n + ".png";
    }
    for (const Glyph& g : glyphs)
        all << QString::fromLatin1(g.name) + ".stl";
    all << "fixlib.dat";
    ASSERT_EQ(toolBarIcons.size(), 70);
    ASSERT_EQ(treeIcons.size(), 32);
    // 70 tool bar icons, 32 tree icons, 35 other pictures, 15 models and the library make 153. The
    // counts are asserted first, so a slip in the tables stops the test before the bundle is
    // compared.
    ASSERT_EQ(all.size(), 153);

    // No other file is in the bundle root (the toolkit's own resources are in folders of their own).
    QStringList listed = QDir(":/").entryList(QDir::Files);
    QStringList expected = all;
    // Both lists are sorted because the folder order and the table order differ. Joined into one
    // string, they show a missing, extra or doubled name directly in the failure message.
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed.join(' ').toStdString(), expected.join(' ').toStdString());

    for (const QString& n : all) {
        const QByteArray a = readResource(":/" + n);
        EXPECT_FALSE(a.isEmpty()) << n.toStdString();
        EXPECT_EQ(readResource(":" + n), a) << n.toStdString();
        // Stored without compression, the bytes QResource hands out are the file's own and need no
        // unpacking.
        EXPECT_EQ(QResource(":/" + n).compressionAlgorithm(), QResource::NoCompression) << n.toStdString();
        if (n.endsWith(".png")) {
            // Goes beyond the byte checks: a null image means that the picture could not be
            // decoded.
            EXPECT_FALSE(QImage(":" + n).isNull()) << n.toStdString();
        }
    }
    EXPECT_EQ(QImage(":/font.png").size(), QSize(128, 128));
}

TEST(Resources, UnknownNamesFailQuietly)
{
    EXPECT_TRUE(QImage(":/no_such_icon.png").isNull());
    QFile file(":/no_such_library.dat");
    EXPECT_FALSE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QFileInfo(":tb_open").exists()); // names carry their suffix
}

// A binary STL is an 80-byte header, a 4-byte little-endian triangle count and 50 bytes for each
// triangle. The count is therefore checked twice, once as stored and once through the file size.
TEST(Resources, GlyphModelsAreBinaryStlWithTheirTriangleCounts)
{
    for (const Glyph& g : glyphs) {
        const QByteArray bytes = readResource(":/" + QString::fromLatin1(g.name) + ".stl");
        // Must stop the test here, since the count is read from bytes 80 to 83 and a shorter file
        // would be read past its end.
        ASSERT_GE(bytes.size(), 84) << g.name;
        EXPECT_FALSE(bytes.startsWith("solid")) << g.name; // would read as a text model
        EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 80), static_cast<quint32>(g.triangles))
            << g.name;
        // For rivet0 with 24 triangles this is 84 + 1200 = 1284 bytes; trailing bytes or a cut
        // file fail.
        EXPECT_EQ(bytes.size(), 84 + 50 * g.triangles) << g.name;
    }
}

// Rebuilds the library text from the table and compares it byte for byte, so the order of entries,
// the order of keys, the spacing and the CRLF line ends all count.
TEST(Resources, DefaultFasteningLibrary)
{
    // The twelve entries: type, name, parts, position, force, pressure, thickness, length, diameter,
    // hole index, colour.
    struct Entry {
        // Numbers are kept as text because the comparison is of bytes: "0.2" and "0.20" would
        // differ. A null position goes with parts 0, and a null color means that the entry has no
        // color line.
        const char *type, *name;
        int parts;
        const char *position, *force, *pressure, *thickness, *length, *diameter, *hole, *color;
    };
    const Entry entries[] = {
        {"FASTENER", "41-32-00-17-", 1, "1.1, 1.6, 0.41", "0, 0, 1000", "0.9", "300", "20", "3.2", "0",
         "170, 170, 31"},
        {"FASTENER", "41-48-00-17-", 1, "1.1, 1.6, 0.41", "0, 0, 120", "0.2", "700", "20", "4.8", "0",
         "170, 170, 31"},
        {"DRILL", "SmallDrill", 1, "1.6, 1.5, 0.5", "0, 0, -25", "0.2", "400", "10", "1", "0", nullptr},
        {"DRILL", "LargeDrill", 1, "1.6, 1.5, 0.5", "0, 0, -90", "0.2", "400", "10", "1", "0", nullptr},
        {"RIVET", "SmallRivet", 1, "1.6, 1.5, 0.5", "0, 0, 50", "0.2", "200", "10", "1", "0", "170, 170, 31"},
        {"FASTENER", "41-48-05-25-", 1, "1.6, 1.5, 0.5", "0, 0, 140", "0", "0", "30", "4.8", "0",
         "170, 170, 31"},
        {"FASTENER", "50-57-08-28-", 1, "1.6, 1.5, 0.5", "0, 0, 500", "0", "0", "43", "5.7", "0",
         "170, 170, 31"},
        {"FASTENER", "54-57-23-42-", 1, "0, 0, 0", "0, 0, 400", "0", "0", "47", "5.7", "0", "170, 170, 31"},
        {"FASTENER", "54-74-07-26-", 1, "0, 0, 0", "0, 0, 400", "0", "0", "31", "7.4", "0", "170, 170, 31"},
        {"FASTENER", "54-74-07-34-", 1, "0, 0, 0", "0, 0, 400", "0", "0", "31", "7.4", "0", "170, 170, 31"},
        {"FASTENER", "DATUM", 0, nullptr, "0, 0, 650", "0", "0", "10", "10", "-1", "255, 0, 0"},
        {"FASTENER", "SLAVE", 0, nullptr, "0, 0, 650", "0", "0", "10", "12", "-1", "0, 0, 255"},
    };
    QByteArray expected = "numFixtures=12\r\n";
    for (const Entry& e : entries) {
        expected += QByteArray("type=") + e.type + "\r\nname=" + e.name +
                    "\r\nnormal=0, 0, 1\r\npivotPosition=0, 0, 0\r\nnumParts=" + QByteArray::number(e.parts) +
                    "\r\n";
        // One partIndex line is written per part, so DATUM and SLAVE with 0 parts get none, and
        // the next step leaves out their positions too. For the others the start and end positions
        // are the same.
        for (int k = 0; k < e.parts; ++k)
            expected += "partIndex=0\r\n";
        if (e.parts != 0)
            expected += QByteArray("posStart=") + e.position + "\r\nposEnd=" + e.position + "\r\n";
        expected += QByteArray("force=") + e.force + "\r\npressure=" + e.pressure +
                    "\r\nthickness=" + e.thickness + "\r\nlength=" + e.length + "\r\ndiameter=" + e.diameter +
                    "\r\nholeIndex=" + e.hole + "\r\n";
        // The two DRILL entries end at holeIndex; the next type line follows at once.
        if (e.color != nullptr)
            expected += QByteArray("color=") + e.color + "\r\n";
    }
    const QByteArray library = readResource(":/fixlib.dat");
    EXPECT_TRUE(library.startsWith("numFixtures=12\r\n"));
    EXPECT_EQ(library, expected);
    // The path form without the slash must give the same bytes.
    EXPECT_EQ(readResource(":fixlib.dat"), expected);
}

TEST(AppSettings, OneObjectThatRoundTrips)
{
    zlSetApplicationNames();
    QSettings* settings = zlAppSettings();
    ASSERT_NE(settings, nullptr);
    // A second call returns the same object, so a value set through one call is seen through the
    // next.
    EXPECT_EQ(zlAppSettings(), settings);
    EXPECT_EQ(settings->organizationName(), "Murvex");
    EXPECT_EQ(settings->applicationName(), "zelt_QMZ");

    zlAppSettings()->setValue("qmz_light_angle", 35);
    EXPECT_EQ(zlAppSettings()->value("qmz_light_angle").toInt(), 35);
    zlAppSettings()->sync();
    // The store is the per-user file under the test's private configuration folder.
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty prefix would match every file name, so the check below means something only when
    // the variable is set.
    ASSERT_FALSE(home.isEmpty());
    EXPECT_TRUE(settings->fileName().startsWith(home)) << settings->fileName().toStdString();
    // Opened with the names and scope spelled out, a second object must find the value, which ties
    // zlAppSettings to this very store.
    QSettings reread(QSettings::NativeFormat, QSettings::UserScope, "Murvex", "zelt_QMZ");
    EXPECT_EQ(reread.value("qmz_light_angle").toInt(), 35);
}
