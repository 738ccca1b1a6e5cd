// A generated two-plate example project opened into a scene the way the window opens it (project,
// glyph models and library), with a scripted host and a script manager that the undoable
// commands reach. The program log is started in the project folder.
#pragma once

#include "example_test_scene.h"
#include "foundation/log.h"
#include "script/script_manager.h"
#include "test_files.h"

#include <gtest/gtest.h>

struct zlExampleScene : zlExampleTestScene {
    // Opens the project of the options; false when it cannot be opened.
    bool open(const zlExampleOptions& o)
    {
        if (!dir.isValid() || openExample(o, true) != 0)
            return false;
        manager.setScene(scene.get());
        host.treeRebuilds.clear();
        host.calculateStates.clear();
        host.messages.clear();
        host.messageKinds.clear();
        return true;
    }

    zlQMZScriptManager manager;
};
