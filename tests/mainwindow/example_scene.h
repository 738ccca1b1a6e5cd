// A generated two-plate example project opened into a scene the way the window opens it (project,
// glyph models and library), with a scripted host and a script manager that the undoable
// commands reach. The program log is started in the project folder.
#pragma once

#include "examples/example_project.h"
#include "foundation/log.h"
#include "scene/net_scene.h"
#include "script/script_manager.h"
#include "scripted_host.h"
#include "test_files.h"
#include "test_scene.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

struct zlExampleScene {
    // Opens the project of the options; false (with a test failure) when it cannot be opened.
    bool open(const zlExampleOptions& o)
    {
        options = o;
        if (!dir.isValid())
            return false;
        host.folder = dir.path();
        host.temp = dir.path();
        zlProgramLog().startFile(dir.path());
        scene = std::make_unique<zlNetScene>();
        if (zlOpenTestExample(*scene, options, dir.path(), true) != 0)
            return false;
        manager.setScene(scene.get());
        host.treeRebuilds.clear();
        host.calculateStates.clear();
        host.messages.clear();
        host.messageKinds.clear();
        return true;
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString log() const { return QString::fromLatin1(zlReadFileBytes(zlProgramLog().fileName())); }

    zlExampleOptions options;
    QTemporaryDir dir;
    zlScriptedHost host;
    std::unique_ptr<zlNetScene> scene;
    zlQMZScriptManager manager;
};
