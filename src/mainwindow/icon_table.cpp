// The icon table and its pixmap helpers.
#include "mainwindow/icon_table.h"

namespace
{

// Maps icon numbers to picture resources and loads them so that a caller gets a pixmap even when
// there is no picture. zlIconResource builds the name from the table, and the two functions that
// take an index pass it on to loadedOrBlank, which zlResourcePixmap32 enters with a ready name. A
// name's position is its icon number, so inserting or moving an entry changes the icon behind the
// indices after it.
const char* const kIconNames[zlIconCount] = {
    "ico_fastenings",
    "ico_geo_tab",
    "ico_probe",
    "ico_bestfit_tab",
    "let_s",
    "let_c",
    "let_d",
    "let_x",
    "let_y",
    "let_z",
    "logo",
    "logo_mask",
    "tb_cam_back",
    "tb_cam_bot",
    "tb_cam_front",
    "tb_cam_iso",
    "tb_cam_left",
    "tb_cam_pan",
    "tb_cam_right",
    "tb_cam_rotate",
    "tb_cam_top",
    "tb_cam_zoom_fit",
    "tb_new",
    "tb_open",
    "tb_closeProj",
    "tb_redo",
    "tb_save",
    "tb_solid",
    "tb_undo",
    "tb_wire",
    "ico_fastener",
    "ico_rivet",
    "ico_clamp",
    "ico_swirl",
    "ico_geometry",
    "tb_question",
    "tb_add_fastener",
    "tb_add_rivet",
    "tb_add_clamp",
    "tb_add_probe",
    "tb_add_swirl",
    "tb_copy_pattern",
    "tb_copy_element",
    "tb_point_explore",
    "tb_measure_distance",
    "tb_arrange_by_number",
    "tb_arrange_by_gap",
    "tb_no_texture",
    "tb_gap_rainbow",
    "tb_gap_binary",
    "tb_gap_balls",
    "tb_pressure_rainbow",
    "tb_pressure_binary",
    "tb_fastening_type",
    "tb_fastening_name",
    "tb_fastening_index",
    "tb_fastening_pressure",
    "tb_fastening_gap",
    "tb_fastening_force",
    "tb_fastening_pos",
    "rainbow_p",
    "rainbow_g",
    "tb_deform3d",
    "tb_toolbars",
    "tb_holes",
    "tb_camera",
    "tb_colors",
    "tb_light",
    "tb_cam_projection",
    "ico_monitor_grey",
    "ico_monitor_magenta",
    "tb_mp",
    "ico_gap_tab",
    "tb_select_sa",
    "tb_select_ua",
    "tb_select_si",
    "tb_select_ui",
    "tb_select_ss",
    "tb_select_us",
    "tb_select_sq",
    "tb_select_uq",
    "tb_select_fg",
    "ico_hole_tab",
    "ico_clump_tab",
    "ico_hole",
    "tb_fastening_info",
    "ico_export_net",
    "ico_export_contact",
    "tb_multinet",
    "tb_test_fasteners_gap",
    "ico_script",
    "tb_js",
    "ico_current",
    "ico_empty",
    "ico_calculate_forces",
    "ico_calc_pressure",
    "ico_calculate_forces_in_nodes",
    "ico_init_gap",
    "ico_customize",
    "tb_test_fasteners_force",
    "tb_cameraSave",
    "tb_cameraLoad",
    "tb_gap_arrows",
};

// The size counts only for the blank fallback: a picture that loads is returned unscaled, so a 24
// x 24 resource stays 24 x 24 whichever function asked.
QPixmap loadedOrBlank(const QString& resource, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's pixels are uninitialised, so without the fill the fallback could show
    // garbage.
    pixmap.fill(Qt::transparent);
    if (!resource.isEmpty()) {
        QPixmap loaded;
        if (loaded.load(resource))
            return loaded;
    }
    return pixmap;
}

} // namespace

QString zlIconResource(int index)
{
    // The check must come before the table is read. Index 0 gives ":ico_fastenings.png"; -1 and
    // 103 give an empty name, for which loadedOrBlank skips the load.
    if (index < 0 || index >= zlIconCount)
        return QString();
    return QStringLiteral(":") + QLatin1String(kIconNames[index]) + QStringLiteral(".png");
}

QPixmap zlIconPixmap16(int index)
{
    return loadedOrBlank(zlIconResource(index), 16);
}

QPixmap zlIconPixmap32(int index)
{
    return loadedOrBlank(zlIconResource(index), 32);
}

QPixmap zlResourcePixmap32(const QString& resource)
{
    return loadedOrBlank(resource, 32);
}
