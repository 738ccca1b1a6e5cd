// The settings dialog: its pages, and what OK and Cancel do besides what the pages did at once.
#include "dialogs/win_dialog_customize.h"
#include "dialogs/customize_access.h"

#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/solver_choice.h"
#include "dialogs/customize_balls.h"
#include "dialogs/customize_colors.h"
#include "dialogs/customize_folders.h"
#include "dialogs/customize_holes.h"
#include "dialogs/customize_interpolation.h"
#include "dialogs/customize_light.h"
#include "dialogs/customize_multinet.h"
#include "dialogs/customize_solver.h"
#include "dialogs/customize_view_pages.h"
#include "foundation/app_settings.h"
#include "foundation/host.h"
#include "mainwindow/icon_table.h"
#include "mainwindow/settings_keys.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "solvers/quadratic_problem.h"
#include "solvers/thread_count_scope.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QSettings>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{

// Builds the settings pages as tabs and runs the steps that wait for OK or Cancel. OK goes in a
// fixed order: store the light, prepare the matrices of the chosen solver, check the problem and
// solver pair, then check and store the two folders. A step that fails returns with the dialog
// still open, and what earlier steps stored or built stays. Cancel puts the stored light angle
// back and also insists on a valid pair. The pages reach the scene through zlCustomizeScene(),
// which is asked anew in each step.
const QString kWarning = QStringLiteral("Warning");

// The refusal of a folder that does not exist, naming the field and the folder.
QString missingFolderText(const QString& field, const QString& folder)
{
    // The folder is shown with the platform's separators, so "C:/data" reads "C:\data" on Windows.
    return QStringLiteral("Please choose existing folder\n") + field + QStringLiteral(": \"") +
           QDir::toNativeSeparators(folder) + QStringLiteral("\" does not exist.");
}

} // namespace

zlWinDialogCustomize::zlWinDialogCustomize(QWidget* parent) : QDialog(parent)
{
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_tabs = new QTabWidget(this);
    // The pages are created without a parent; addTab makes the tab widget their owner.
    m_solver = new zlCustomizeSolver;
    m_interpolation = new zlCustomizeInterpolation;
    m_balls = new zlCustomizeBalls;
    m_holes = new zlCustomizeHoles;
    m_multinet = new zlCustomizeMultinet;
    m_camera = new zlCustomizeCamera;
    m_light = new zlCustomizeLight;
    m_colors = new zlCustomizeColors;
    m_test = new zlCustomizeTestSolversMode;
    m_toolbars = new zlCustomizeToolbars;
    m_folders = new zlCustomizeFolders;
    m_tabs->addTab(m_solver, QStringLiteral("Solver"));
    m_tabs->addTab(m_interpolation, QStringLiteral("Interpolation"));
    m_tabs->addTab(m_balls, QStringLiteral("Scale"));
    m_tabs->addTab(m_holes, QIcon(zlResourcePixmap32(QStringLiteral(":tb_holes.png"))),
                   QStringLiteral("Holes"));
    m_tabs->addTab(m_multinet, QIcon(zlResourcePixmap32(QStringLiteral(":tb_multinet.png"))),
                   QStringLiteral("Multinets"));
    m_tabs->addTab(m_camera, QIcon(zlResourcePixmap32(QStringLiteral(":tb_camera.png"))),
                   QStringLiteral("Camera"));
    m_tabs->addTab(m_light, QIcon(zlResourcePixmap32(QStringLiteral(":tb_light.png"))),
                   QStringLiteral("Light"));
    m_tabs->addTab(m_colors, QIcon(zlResourcePixmap32(QStringLiteral(":tb_colors.png"))),
                   QStringLiteral("Colors"));
    m_tabs->addTab(m_test, QStringLiteral("Test solvers"));
    m_tabs->addTab(m_toolbars, QIcon(zlResourcePixmap32(QStringLiteral(":tb_toolbars.png"))),
                   QStringLiteral("Toolbars"));
    m_tabs->addTab(m_folders, QStringLiteral("Folders"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
    // 470 x 510 where the pages fit in it; larger where a page needs more, so that no control is
    // squeezed below its smallest readable size.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    // Each dimension grows on its own: a hint of 500 x 480 gives 500 x 510.
    resize(QSize(470, 510).expandedTo(minimumSizeHint()));
    setWindowTitle(QStringLiteral("Customize"));

    // Adding the first page already changes the current tab. Connecting afterwards keeps
    // onChangeTab from running during construction.
    connect(m_tabs, &QTabWidget::currentChanged, this, &zlWinDialogCustomize::onChangeTab);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &zlWinDialogCustomize::onAccept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &zlWinDialogCustomize::onReject);
}

void zlWinDialogCustomize::reject()
{
    // onReject closes through done() and not through reject(), so this does not call itself. It
    // also means that Escape can be refused by the combination check.
    onReject();
}

void zlWinDialogCustomize::onChangeTab(int)
{
    zlNetScene* s = zlCustomizeScene();
    // The test page is brought up to date each time it is shown, from the scene's present problem
    // dimension; pairs meant for 2D only are enabled when the problem is not 3D.
    if (s && m_tabs->currentWidget() == m_test)
        m_test->set2DOnlyPairsEnabled(!s->problem3D);
}

bool zlWinDialogCustomize::checkCombination()
{
    if (m_solver->isValidCombination())
        return true;
    zlCurrentHost()->message(zlMESSAGE_INFO, kWarning,
                             QStringLiteral("This combination of problem and solver is invalid. Please, "
                                            "choose other options"));
    return false;
}

bool zlWinDialogCustomize::prepareProblems()
{
    // The scene, its net set and its calculation are used without a test here; onAccept checks
    // them before the call.
    zlNetScene* s = zlCustomizeScene();
    zlCalculation& calc = *s->calculation;
    // The loops below include this index: with two nets they visit 0, 1 and 2.
    const int last = int(s->netSet->nets.size());
    const zlSolverChoice choice = m_solver->choice();
    // The preparation builds and factorises like a solve: with the solver setting's thread count,
    // which the page stores as it changes.
    const zlThreadCountScope threads(zlSolverThreadCount());
    // A relative problem the nets do not hold yet is built here, with the user's consent, when
    // the chosen method reads it.
    if (choice.relativeForm())
        for (int net = 0; net <= last; ++net) {
            // A net is skipped when its plan needs no derived matrices or when its relative
            // problem already holds them, so pressing OK again does not rebuild them.
            if (!zlPlanOf(calc, net, choice).derivedMatrices ||
                zlProblemHoldsMatrices(calc.relativeOf(net, choice.use3D)))
                continue;
            if (!zlBuildRelativeProblem(calc, net, choice.use3D)) {
                // When a build fails, page and scene both go back to the primal form so that they
                // agree. The return comes before the release loop, so no form has been freed,
                // while relative problems built for earlier nets remain.
                m_solver->m_radioPrimal->setChecked(true);
                s->relativeProblem = false;
                return false;
            }
            // A newly built relative problem marks the scene as needing a calculation.
            s->setCalculationNeeded(true);
        }
    // A form whose matrices do not load now is reported by the computation.
    for (int net = 0; net <= last; ++net) {
        // Releasing starts only after every needed build has succeeded. For each net the unused
        // forms are released before the chosen one is prepared.
        zlReleaseUnusedForms(calc, net, choice);
        zlPrepareSolverChoice(calc, net, choice);
    }
    return true;
}

void zlWinDialogCustomize::onAccept()
{
    QSettings* settings = zlAppSettings();
    const float angle = float(m_light->light_angle->value());
    // The spin box value is narrowed to float first, so that it is compared at the precision of
    // the stored setting.
    if (zlSettingLightAngle() != angle) {
        settings->setValue(QLatin1String(zlKEY_LIGHT_ANGLE), angle);
        settings->setValue(QLatin1String(zlKEY_LIGHT_ON), m_light->light_on->isChecked());
        settings->sync();
        zlPlaceWindowLight(angle);
    }

    zlNetScene* s = zlCustomizeScene();
    // This must precede prepareProblems(), which relies on all of these being present. The light
    // settings above need no project.
    if (!s || !s->netSet || !s->calculation || s->calculation->problems.empty())
        return;
    if (!prepareProblems())
        return;
    if (!checkCombination())
        return;

    const QString data = m_folders->m_lineDataPath->text();
    if (!QDir(data).exists()) {
        zlCurrentHost()->message(zlMESSAGE_WARNING, kWarning,
                                 missingFolderText(QStringLiteral("Data storage"), data));
        return;
    }
    // An empty text never replaces the stored path.
    if (!data.isEmpty()) {
        settings->setValue(QLatin1String(zlKEY_DATA_PATH), data);
        // The data path is written before the temporary folder is looked at, so a refusal of that
        // folder below does not take it back.
        settings->sync();
        m_folders->m_lineDataPath->setText(data);
    }

    const QString temp = m_folders->m_lineTempPath->text();
    zlWinMain* window = zlWinMain::instance();
    // An unchanged temporary folder is not checked again, and without a main window this step is
    // skipped.
    if (window && temp != window->tempPath()) {
        if (!QDir(temp).exists()) {
            zlCurrentHost()->message(zlMESSAGE_WARNING, kWarning,
                                     missingFolderText(QStringLiteral("Temporary data storage"), temp));
            return;
        }
        if (!temp.isEmpty()) {
            m_folders->m_lineTempPath->setText(temp);
            zlUseTempFolder(temp);
        }
    }
    done(QDialog::Accepted);
}

void zlWinDialogCustomize::onReject()
{
    const float stored = zlSettingLightAngle();
    // The light is placed again only when the page shows another angle than the stored one; the
    // setting itself is not written.
    if (stored != float(m_light->light_angle->value()))
        zlPlaceWindowLight(stored);
    // Cancel is refused as well while the pair is invalid, so the dialog cannot be left by this
    // route with a combination that the solver page rejects.
    if (!checkCombination())
        return;
    done(QDialog::Rejected);
}
