// The Customize action: the settings dialog over the window.
#include "dialogs/win_dialog_customize.h"
#include "mainwindow/win_main.h"

void zlWinMain::onActionCustomize()
{
    zlWinDialogCustomize dialog(this);
    dialog.exec();
}
