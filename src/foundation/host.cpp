// The default host and the current-host switch.
#include "host.h"

#include "foundation/app_settings.h"
#include "foundation/log.h"
#include "foundation/own_files.h"
#include "foundation/shown_text.h"
#include "foundation/writer_files.h"

#include <QSettings>

#include <QCursor>
#include <QGuiApplication>
#include <cstdio>

namespace
{

// Not owned. Null makes zlCurrentHost() fall back to its static default host, so an installed host
// must be taken out with zlSetHost(nullptr) before it is destroyed.
zlHost* g_installed = nullptr;

// The boxes that wait for the outermost zlHeldMessages scope.
struct HeldMessage {
    zlMessageKind kind;
    QString title;
    QString text;
};
// Counts the zlHeldMessages scopes that are alive and not yet released. While it is above zero,
// zlHost::message() queues instead of showing.
int g_messageHolds = 0;
QList<HeldMessage> g_heldMessages;

// A message as the default host says it: in the log, and on standard error, where names in it reach
// the terminal as data, their control characters escaped as the log shows them.
void report(const QString& title, const QString& text)
{
    const QString line = title + ": " + text;
    zlProgramLog().writeLine(line);
    std::fprintf(stderr, "%s\n", zlEscapedControls(line, zlLINE_ENDS_KEPT).toLocal8Bit().constData());
}

} // namespace

void zlHost::progress(zlProgressKind, int)
{
}

void zlHost::repaint()
{
}

void zlHost::message(zlMessageKind kind, const QString& title, const QString& text)
{
    if (g_messageHolds > 0) {
        // The entry does not record this host: when the hold ends, whichever host is current then
        // shows the box.
        g_heldMessages.append({kind, title, text});
        return;
    }
    showMessage(kind, title, text);
}

void zlHost::showMessage(zlMessageKind, const QString& title, const QString& text)
{
    report(title, text);
}

bool zlHost::waitForHolder(const QString& holder, int waitedMs)
{
    const zlWaitSetting wait = zlCurrentWaitSetting();
    // The wait is polled, so only the first call, at 0 ms, writes to the log; otherwise each poll
    // would add a line.
    if (waitedMs == 0)
        zlProgramLog().writeLine(QStringLiteral("Waiting up to %1 s: %2").arg(wait.seconds).arg(holder));
    // The comparison is strict. With a setting of 0 the first call (0 < 0) already gives up, and
    // with 60 a call at 59950 ms waits on while one at 60000 ms does not.
    return qint64(waitedMs) < qint64(wait.seconds) * 1000;
}

QString zlHost::waitGivenUp(int waitedMs)
{
    const QString waited = QStringLiteral("waited %1 s").arg(waitedMs / 1000.0, 0, 'f', 1);
    return zlCurrentWaitSetting().fromVariable
               ? waited + QStringLiteral(", as ZELT_WAIT_SECONDS sets")
               : waited + QStringLiteral("; ZELT_WAIT_SECONDS=<seconds> sets another wait");
}

void zlHost::waitForHolderOver()
{
}

zlWaitSetting zlWaitSettingOf(const QByteArray* value)
{
    constexpr qint64 kLongest = 86400;
    zlWaitSetting setting;
    if (!value)
        return setting;
    // Decimal digits only, summed in 64 bits and stopped past the bound: no base is guessed from a
    // leading zero, and no sign, blank, fraction or exponent is taken.
    qint64 seconds = value->isEmpty() ? -1 : 0;
    // An empty value starts at -1 and never enters this loop, so it is refused below like any bad
    // text.
    for (const char c : *value) {
        // The bound is tested before the next digit is added, so seconds is at most 86400 here and
        // at most 864009 after the step; no run of digits, however long, can overflow it. "010"
        // goes 0, 1, 10.
        if (c < '0' || c > '9' || seconds > kLongest) {
            seconds = -1;
            break;
        }
        seconds = seconds * 10 + (c - '0');
    }
    // Needed besides the test in the loop: the last digit can carry the sum past the bound with no
    // further pass to notice, as in "86401".
    if (seconds >= 0 && seconds <= kLongest) {
        setting.seconds = static_cast<int>(seconds);
        setting.fromVariable = true;
        return setting;
    }
    // setting.seconds still holds its default here, so the text names the wait that will really
    // apply. Both values go into one arg() call, which fills them in a single pass, so a "%2"
    // inside the quoted value is not replaced. fromVariable stays false, and waitGivenUp() then
    // words the wait as not set by the variable.
    setting.refusal =
        QStringLiteral("ZELT_WAIT_SECONDS=%1 is not a whole number of seconds from 0 to 86400; "
                       "a wait for another process that holds a project lasts up to %2 s instead")
            .arg(zlQuotedName(QString::fromLocal8Bit(*value)), QString::number(setting.seconds));
    return setting;
}

zlWaitSetting zlCurrentWaitSetting()
{
    // qgetenv() alone cannot tell an unset variable from an empty one, and the two differ: unset
    // gives the default silently, empty is refused with a message. The environment is read again
    // on every call; nothing is cached.
    if (!qEnvironmentVariableIsSet("ZELT_WAIT_SECONDS"))
        return zlWaitSettingOf(nullptr);
    const QByteArray value = qgetenv("ZELT_WAIT_SECONDS");
    return zlWaitSettingOf(&value);
}

int zlBusyWaitSeconds()
{
    return zlCurrentWaitSetting().seconds;
}

QString zlTellRefusedWaitSetting()
{
    const QString refusal = zlCurrentWaitSetting().refusal;
    // Goes to report() directly, not through message(), so neither an installed host nor a live
    // zlHeldMessages scope can divert or delay the line.
    if (!refusal.isEmpty())
        report(QStringLiteral("Warning"), refusal);
    return refusal.isEmpty() ? QString() : QStringLiteral("Warning: ") + refusal;
}

zlHeldMessages::zlHeldMessages()
{
    ++g_messageHolds;
}

zlHeldMessages::~zlHeldMessages()
{
    release();
}

void zlHeldMessages::release()
{
    // Makes a second call harmless. The destructor calls release() again after an explicit one,
    // and without this test the count would drop twice and end the hold of an outer scope.
    if (!m_holding)
        return;
    m_holding = false;
    if (--g_messageHolds > 0)
        return;
    // A box shown may start another read that holds boxes: what waited is taken first.
    const QList<HeldMessage> waiting = std::move(g_heldMessages);
    // A moved-from list is valid but its content is unspecified, so it is emptied explicitly
    // before new boxes can be queued.
    g_heldMessages.clear();
    // Uses message(), not showMessage(): if a box shown here leads to a new hold that is still
    // alive, the remaining boxes are queued again, not shown during it.
    for (const HeldMessage& m : waiting)
        zlCurrentHost()->message(m.kind, m.title, m.text);
}

bool zlHost::question(const QString& title, const QString& text, bool defaultAnswer)
{
    report(title, text);
    return defaultAnswer;
}

int zlHost::choice(const QString& title, const QString& text, const QStringList&, int defaultAnswer,
                   zlChoiceKind, const QString&, const QString&)
{
    report(title, text);
    return defaultAnswer;
}

zlSaveAnswer zlHost::askToSave(const QString& title, const QString& text)
{
    report(title, text);
    return zlSAVE_ANSWER_SAVE;
}

void zlHost::errorLog(const QString& text)
{
    report("Error log", text);
}

void zlHost::setCalculateState(zlCalcButtonState)
{
}

void zlHost::projectChanged()
{
}

QString zlHost::projectFolder() const
{
    return QString();
}

bool zlHost::monitorComponentChecked(int, int) const
{
    return false;
}

bool zlHost::monitorPointChecked(int) const
{
    return false;
}

bool zlHost::monitorItemChecked(int, int) const
{
    return false;
}

void zlHost::rebuildTree(zlTreeKind)
{
}

void zlHost::setSelectionMode(int)
{
}

bool zlHost::calculate()
{
    return false;
}

bool zlHost::assignDefaultFasteners()
{
    return false;
}

bool zlHost::openProjectFromScript(const QString&)
{
    return false;
}

zlChosenPath zlHost::openFileName(const QString& title, const QString& folder, const QString& filter)
{
    return zlChosenPath(askOpenFileName(title, folder, filter));
}

QVector<zlChosenPath> zlHost::openFileNames(const QString& title, const QString& folder,
                                            const QString& filter)
{
    QVector<zlChosenPath> chosen;
    for (const QString& name : askOpenFileNames(title, folder, filter))
        chosen << zlChosenPath(name);
    return chosen;
}

zlChosenPath zlHost::saveFileName(const QString& title, const QString& folder, const QString& filter)
{
    return zlChosenPath(askSaveFileName(title, folder, filter));
}

zlChosenPath zlHost::openFolderName(const QString& title, const QString& folder)
{
    return zlChosenPath(askFolderName(title, folder));
}

QString zlHost::askOpenFileName(const QString&, const QString&, const QString&)
{
    return QString();
}

QStringList zlHost::askOpenFileNames(const QString&, const QString&, const QString&)
{
    return QStringList();
}

QString zlHost::askSaveFileName(const QString&, const QString&, const QString&)
{
    return QString();
}

QString zlHost::askFolderName(const QString&, const QString&)
{
    return QString();
}

int zlHost::getInt(const QString&, const QString&, int value, int, int, bool* ok)
{
    // ok may be null. The value comes back as given, not clamped to the limits.
    if (ok)
        *ok = false;
    return value;
}

double zlHost::getDouble(const QString&, const QString&, double value, double, double, int, bool* ok)
{
    if (ok)
        *ok = false;
    return value;
}

QString zlHost::getItem(const QString&, const QString&, const QStringList& items, int current, bool* ok)
{
    if (ok)
        *ok = false;
    // Guards the index, so an empty list or a current of -1 yields an empty string.
    return current >= 0 && current < items.size() ? items.at(current) : QString();
}

QColor zlHost::getColor(const QColor& initial, const QString&, bool* ok)
{
    if (ok)
        *ok = false;
    return initial;
}

int zlHost::solverThreads() const
{
    return 0;
}

QString zlHost::tempFolder() const
{
    return zlSettingsTempFolder();
}

void zlHost::runStateChanged(bool, bool)
{
}

zlHost* zlCurrentHost()
{
    // Built on the first call, so there is a host to ask even before main() installs one.
    static zlHost defaultHost;
    return g_installed ? g_installed : &defaultHost;
}

void zlSetHost(zlHost* host)
{
    g_installed = host;
}

zlChosenPath zlChooseInitialGapFolder(const QString& start)
{
    // Fetched once, so the dialog and its starting folder come from the same host.
    zlHost* host = zlCurrentHost();
    return host->openFolderName(QStringLiteral("Choose Directory with initial gaps"),
                                start.isEmpty() ? host->projectFolder() : start);
}

bool zlIsBatchRun()
{
    // Only the exact value "1" counts; with any other value the platform name decides.
    if (qgetenv("ZELT_BATCH") == "1")
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform == "offscreen" || platform == "minimal";
}

zlProgressScope::zlProgressScope(bool active) : m_active(active)
{
    if (m_active)
        zlCurrentHost()->progress(zlPROGRESS_START, 0);
}

zlProgressScope::~zlProgressScope()
{
    stop();
}

void zlProgressScope::set(int value)
{
    if (m_active)
        zlCurrentHost()->progress(zlPROGRESS_SET, value);
}

void zlProgressScope::stop()
{
    if (m_active)
        zlCurrentHost()->progress(zlPROGRESS_STOP, 0);
    // Cleared so that the destructor, which also calls stop(), does not send a second stop after
    // an explicit one.
    m_active = false;
}

zlWaitCursorScope::zlWaitCursorScope()
    : m_set(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
{
    if (m_set)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

zlWaitCursorScope::~zlWaitCursorScope()
{
    // Override cursors form a stack, so one is popped only if the constructor pushed one.
    if (m_set)
        QGuiApplication::restoreOverrideCursor();
}

namespace
{

// The run whose bar is shown (none: null), the steps it finished, whether a report is its own,
// and the highest value shown in the current step.
const zlProgressRun* g_run = nullptr;
int g_runSteps = 1;
int g_runDone = 0;
bool g_runOwnReport = false;
int g_runShown = 0;

} // namespace

// A count below 1 becomes 1, which keeps the divisions in setDone() and filter() away from zero.
zlProgressRun::zlProgressRun(int steps, std::function<void(int, int)> report)
    : m_steps(steps < 1 ? 1 : steps), m_report(std::move(report))
{
    own(zlPROGRESS_START, 0);
    g_run = this;
    g_runSteps = m_steps;
    g_runDone = 0;
    g_runShown = 0;
}

zlProgressRun::~zlProgressRun()
{
    stop();
}

void zlProgressRun::own(zlProgressKind kind, int value)
{
    // Tells filter() that this report is the run's own. Without the mark, a value from setDone()
    // would be taken for a step's value and scaled into that step's share a second time.
    g_runOwnReport = true;
    if (m_report)
        m_report(kind, value);
    else
        zlCurrentHost()->progress(kind, value);
    g_runOwnReport = false;
}

void zlProgressRun::setDone(int done)
{
    if (!m_active)
        return;
    g_runDone = done;
    // The product is formed in 64 bits, so a large count does not overflow: 1 of 4 steps gives 64.
    // This also resets the floor that filter() keeps for the next step.
    g_runShown = static_cast<int>(256LL * done / m_steps);
    own(zlPROGRESS_SET, g_runShown);
}

void zlProgressRun::stop()
{
    if (!m_active)
        return;
    m_active = false;
    // Unregisters only itself; a run created later that has taken over g_run goes on filtering.
    if (g_run == this)
        g_run = nullptr;
    own(zlPROGRESS_STOP, 0);
}

bool zlProgressRun::filter(zlProgressKind kind, int& value)
{
    if (!g_run || g_runOwnReport)
        return true;
    // A step's own start or stop would restart or close the bar in the middle of the run.
    if (kind != zlPROGRESS_SET)
        return false;
    const int step = value < 0 ? 0 : value > 256 ? 256 : value;
    // With 4 steps, 1 done and a step value of 128, this gives (256 + 128) / 4 = 96, halfway
    // between 64 and 128.
    const int placed = static_cast<int>((256LL * g_runDone + step) / g_runSteps);
    // A step may run several bars in turn. When the second starts again at 0 it would be placed at
    // 64, but the bar stays at the 96 already shown.
    g_runShown = placed > g_runShown ? placed : g_runShown;
    // A full last step gives 256, one above the top of the bar's range, so what the host receives
    // is capped.
    value = g_runShown > 255 ? 255 : g_runShown;
    return true;
}

zlHolderWait& zlHostHolderWait()
{
    // The host asked is the one current at each step: a window built or gone meanwhile is seen.
    struct HostWait : zlHolderWait {
        bool waitOn(const QString& holder, int waitedMs) override
        {
            return zlCurrentHost()->waitForHolder(holder, waitedMs);
        }
        QString givenUp(int waitedMs) override { return zlCurrentHost()->waitGivenUp(waitedMs); }
        void over() override { zlCurrentHost()->waitForHolderOver(); }
    };
    // One shared object is enough, as it keeps no state between calls.
    static HostWait wait;
    return wait;
}
