// A host for benchmark programs: no boxes and no words, questions take their default answer.
#pragma once

#include "foundation/host.h"

#include <QTemporaryDir>

class zlQuietHost : public zlHost
{
  public:
    void showMessage(zlMessageKind, const QString&, const QString&) override {}
    bool question(const QString&, const QString&, bool defaultAnswer) override { return defaultAnswer; }
    QString projectFolder() const override { return folder; }
    // The given temporary folder; the settings' one while none is given.
    QString tempFolder() const override { return temp.isEmpty() ? zlHost::tempFolder() : temp; }

    QString folder;
    QString temp;
};

// A quiet host whose project and temporary folder are one fresh temporary folder; it is the
// current host from its construction on.
class zlQuietFolderHost : public zlQuietHost
{
  public:
    zlQuietFolderHost()
    {
        folder = dir.path();
        temp = dir.path();
        zlSetHost(this);
    }

    QTemporaryDir dir;
};
