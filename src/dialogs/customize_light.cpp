// The light page: the stored angle and "Light on" shown, the dial previews a new angle.
#include "dialogs/customize_light.h"

#include "mainwindow/settings_keys.h"
#include "mainwindow/win_main.h"
#include "view3d/light_angle.h"

void zlPlaceWindowLight(float degrees)
{
    if (zlWinMain* window = zlWinMain::instance())
        zlSetLightAngle(window->view(), degrees);
}

zlCustomizeLight::zlCustomizeLight()
{
    setupUi(this);
    m_angle = zlSettingLightAngle();
    light_on->setChecked(zlSettingLightOn());
    light_angle->setValue(double(m_angle));
    connect(m_lightDial, &QDial::valueChanged, this, &zlCustomizeLight::onSliderMoved);
}

void zlCustomizeLight::onSliderMoved(int degrees)
{
    light_angle->setValue(degrees);
    zlPlaceWindowLight(float(degrees));
}
