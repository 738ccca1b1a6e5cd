// The window's library action: the fastening library editor run over the window.
#include "dialogs/library_editor.h"
#include "foundation/host.h"
#include "mainwindow/win_main.h"

#include <memory>

void zlWinMain::onActionLibrary()
{
    auto dialog = std::make_unique<zlWinDialogLibrary>(this);
    dialog->exec();
    zlCurrentHost()->repaint();
}
