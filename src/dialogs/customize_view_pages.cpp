// The tool-bar and camera pages: the window's tool bars and the view's wheel zoom.
#include "dialogs/customize_view_pages.h"
#include "dialogs/customize_access.h"

#include "foundation/app_settings.h"
#include "mainwindow/left_tool_bar.h"
#include "mainwindow/settings_keys.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "view3d/gl_widget.h"

#include <QSettings>

namespace
{

// Lets two settings pages act on the running program while they are open. The tool-bar page reads
// each bar's visibility from the main window and changes the bars directly, writing no setting
// itself. The camera page starts from the stored wheel factor and direction; each later change is
// written to the settings, synced and passed to the current view if there is one. Both
// constructors fill their widgets before connecting the signals, so filling them does not run the
// slots.
constexpr int kDefaultWheel = 12;

} // namespace

zlCustomizeToolbars::zlCustomizeToolbars()
{
    setupUi(this);
    if (zlWinMain* window = zlWinMain::instance()) {
        // isHidden() tells whether the bar itself was hidden; isVisible() would also be false
        // while a parent widget is not shown.
        m_checkMainToolbar->setChecked(window->getHorToolBar() && !window->getHorToolBar()->isHidden());
        m_checkCameraToolbar->setChecked(window->getVertToolBar() && !window->getVertToolBar()->isHidden());
    }
    connect(m_checkMainToolbar, &QCheckBox::stateChanged, this, &zlCustomizeToolbars::onSignalShowMain);
    connect(m_checkCameraToolbar, &QCheckBox::stateChanged, this, &zlCustomizeToolbars::onSignalShowCamera);
}

void zlCustomizeToolbars::onSignalShowMain(int state)
{
    zlWinMain* window = zlWinMain::instance();
    if (window && window->getHorToolBar())
        window->getHorToolBar()->setVisible(state == Qt::Checked);
}

void zlCustomizeToolbars::onSignalShowCamera(int state)
{
    zlWinMain* window = zlWinMain::instance();
    if (window && window->getVertToolBar())
        window->getVertToolBar()->setVisible(state == Qt::Checked);
}

zlCustomizeCamera::zlCustomizeCamera()
{
    setupUi(this);
    m_sliderCamWheel->setRange(3, 100);
    const int stored = zlSettingWheelFactor();
    // A stored factor outside the range, such as 0 or 150, becomes 12 here; the slider alone would
    // clamp it to 3 or 100.
    m_sliderCamWheel->setValue(stored >= 3 && stored <= 100 ? stored : kDefaultWheel);
    const bool reverse = zlSettingReverseWheel();
    m_checkCamReverseZoom->setChecked(reverse);
    if (zlGlWidget* view = zlCustomizeView())
        view->reverseWheel = reverse ? 1 : 0;
    connect(m_sliderCamWheel, &QSlider::valueChanged, this, &zlCustomizeCamera::onSliderValue);
    connect(m_button1, &QPushButton::pressed, this, &zlCustomizeCamera::onButton1Pressed);
    connect(m_checkCamReverseZoom, &QCheckBox::stateChanged, this, &zlCustomizeCamera::onCheckCamReverseZoom);
}

void zlCustomizeCamera::onSliderValue(int value)
{
    zlAppSettings()->setValue(QLatin1String(zlKEY_WHEEL_FACTOR), value);
    zlAppSettings()->sync();
    if (zlGlWidget* view = zlCustomizeView())
        view->setWheelZoom(value);
}

void zlCustomizeCamera::onButton1Pressed()
{
    // The slider's valueChanged signal carries this on to onSliderValue, which stores and applies
    // it; at 12 already, no signal comes and nothing is written.
    m_sliderCamWheel->setValue(kDefaultWheel);
}

void zlCustomizeCamera::onCheckCamReverseZoom(int state)
{
    const bool reverse = state == Qt::Checked;
    zlAppSettings()->setValue(QLatin1String(zlKEY_REVERSE_WHEEL), reverse);
    zlAppSettings()->sync();
    if (zlGlWidget* view = zlCustomizeView())
        view->reverseWheel = reverse ? 1 : 0;
}
