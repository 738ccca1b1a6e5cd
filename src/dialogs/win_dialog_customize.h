// The modal "Customize" dialog: the settings pages as tabs; OK stores the light, prepares or
// releases the relative and dual matrices, checks the problem/solver pair and the folders.
#pragma once

#include <QDialog>

class QDialogButtonBox;
class QTabWidget;
class zlCustomizeBalls;
class zlCustomizeCamera;
class zlCustomizeColors;
class zlCustomizeFolders;
class zlCustomizeHoles;
class zlCustomizeInterpolation;
class zlCustomizeMultinet;
class zlCustomizeLight;
class zlCustomizeSolver;
class zlCustomizeTestSolversMode;
class zlCustomizeToolbars;

class zlWinDialogCustomize : public QDialog
{
    Q_OBJECT
  public:
    explicit zlWinDialogCustomize(QWidget* parent = nullptr);

    // Escape and the title-bar close run onReject.
    void reject() override;

    QTabWidget* tabs() const { return m_tabs; }
    QDialogButtonBox* buttons() const { return m_buttons; }
    zlCustomizeSolver* solverPage() const { return m_solver; }
    zlCustomizeInterpolation* interpolationPage() const { return m_interpolation; }
    zlCustomizeBalls* ballsPage() const { return m_balls; }
    zlCustomizeHoles* holesPage() const { return m_holes; }
    zlCustomizeMultinet* multinetPage() const { return m_multinet; }
    zlCustomizeCamera* cameraPage() const { return m_camera; }
    zlCustomizeLight* lightPage() const { return m_light; }
    zlCustomizeToolbars* toolbarsPage() const { return m_toolbars; }
    zlCustomizeColors* colorsPage() const { return m_colors; }
    zlCustomizeTestSolversMode* testPage() const { return m_test; }
    zlCustomizeFolders* foldersPage() const { return m_folders; }

  public slots:
    void onAccept();
    void onReject();
    void onChangeTab(int index);

  private:
    // The combination box when the pair is unsupported; false then.
    bool checkCombination();
    // Prepares or frees the relative and dual matrices of every net; false when a relative
    // problem cannot be built (the page is back on primal).
    bool prepareProblems();

    QTabWidget* m_tabs = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    zlCustomizeSolver* m_solver = nullptr;
    zlCustomizeInterpolation* m_interpolation = nullptr;
    zlCustomizeBalls* m_balls = nullptr;
    zlCustomizeHoles* m_holes = nullptr;
    zlCustomizeMultinet* m_multinet = nullptr;
    zlCustomizeCamera* m_camera = nullptr;
    zlCustomizeLight* m_light = nullptr;
    zlCustomizeToolbars* m_toolbars = nullptr;
    zlCustomizeColors* m_colors = nullptr;
    zlCustomizeTestSolversMode* m_test = nullptr;
    zlCustomizeFolders* m_folders = nullptr;
};
