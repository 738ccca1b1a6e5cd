// The host seam: the default host's answers and words, the scripted host and the progress scope.
#include "child_process.h"
#include "foundation/host.h"
#include "foundation/writer_files.h"
#include "scripted_host.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

TEST(Host, DefaultHostTakesDefaultAnswers)
{
    zlHost* host = zlCurrentHost();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->question("Title", "Go on?", true));
    EXPECT_FALSE(host->question("Title", "Go on?", false));
    EXPECT_TRUE(zlIsBatchRun()); // tests run on the offscreen platform or under xvfb with ZELT_BATCH
}

TEST(Host, ScriptedHostRecordsAndAnswers)
{
    zlHost* before = zlCurrentHost();
    {
        zlScriptedHost host;
        EXPECT_EQ(zlCurrentHost(), &host);
        host.answers.enqueue(false);
        EXPECT_FALSE(zlCurrentHost()->question("Q", "first", true));
        EXPECT_TRUE(zlCurrentHost()->question("Q", "second", true));
        zlCurrentHost()->message(zlMESSAGE_CRITICAL, "Error opening project", "Cannot open file x");
        zlCurrentHost()->progress(zlPROGRESS_SET, 46);
        ASSERT_EQ(host.questions.size(), 2);
        EXPECT_EQ(host.questions[1].text, QString("second"));
        ASSERT_EQ(host.messages.size(), 1);
        EXPECT_EQ(host.messages[0].title, QString("Error opening project"));
        EXPECT_EQ(host.progressCalls.value(0), qMakePair(2, 46));
    }
    EXPECT_EQ(zlCurrentHost(), before);
}

// Number and item inputs are cancelled by default and keep the offered value; the scripted
// host answers from its queues and is cancelled once they run dry.
TEST(Host, NumberAndItemInputs)
{
    const QStringList items = {"Left", "Right"};
    bool ok = true;
    EXPECT_EQ(zlCurrentHost()->getDouble("T", "a =", 1.5, 0.0, 10.0, 5, &ok), 1.5);
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(zlCurrentHost()->getItem("T", "part", items, 1, &ok), QString("Right"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(zlCurrentHost()->getItem("T", "part", items, 5, &ok), QString());

    zlScriptedHost host;
    host.doubleAnswers.enqueue(0.25);
    host.itemAnswers.enqueue(0);
    EXPECT_EQ(zlCurrentHost()->getDouble("T", "a =", 1.0, 0.0, 10.0, 5, &ok), 0.25);
    EXPECT_TRUE(ok);
    EXPECT_EQ(zlCurrentHost()->getDouble("T", "b =", 2.0, 0.0, 10.0, 5, &ok), 2.0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(zlCurrentHost()->getItem("T", "part", items, 1, &ok), QString("Left"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(zlCurrentHost()->getItem("T", "part", items, 1, &ok), QString("Right"));
    EXPECT_FALSE(ok);
    ASSERT_EQ(host.questions.size(), 4);
    EXPECT_EQ(host.questions[1].text, QString("b ="));
    EXPECT_EQ(host.itemLists.value(1), items);
}

// The scope starts the bar, passes values on and stops it exactly once, however it ends; an
// inactive scope reports nothing at all.
TEST(Host, ProgressScopeStopsOnceOnEveryWayOut)
{
    using Calls = QList<QPair<int, int>>;
    zlScriptedHost host;
    auto readUntil = [](int failAt) {
        zlProgressScope progress;
        for (int i = 0; i < 3; ++i) {
            if (i == failAt)
                return false;
            progress.set(100 * i);
        }
        return true;
    };
    EXPECT_FALSE(readUntil(1));
    EXPECT_EQ(host.progressCalls, Calls({{zlPROGRESS_START, 0}, {zlPROGRESS_SET, 0}, {zlPROGRESS_STOP, 0}}));

    host.progressCalls.clear();
    {
        zlProgressScope progress;
        progress.set(7);
        progress.stop();
        progress.set(8); // after stop: nothing
    }
    EXPECT_EQ(host.progressCalls, Calls({{zlPROGRESS_START, 0}, {zlPROGRESS_SET, 7}, {zlPROGRESS_STOP, 0}}));

    host.progressCalls.clear();
    {
        zlProgressScope quiet(false);
        quiet.set(5);
        quiet.stop();
    }
    EXPECT_TRUE(host.progressCalls.isEmpty());
}

namespace
{

// A value of ZELT_WAIT_SECONDS and the wait it sets, worked out by hand: whole seconds from 0 to
// 86400 in decimal digits; anything else leaves the 60 s.
struct zlWaitRow {
    const char* value; // null: not set
    int seconds;
};

const zlWaitRow kWaitRows[] = {
    {nullptr, 60},   {"5", 5},    {"0", 0},   {"010", 10},  {"86400", 86400},   {"86401", 60},
    {"3000000", 60}, {"abc", 60}, {"-1", 60}, {"1e9", 60},  {"2.5", 60},        {"", 60},
    {"+5", 60},      {" 5", 60},  {"5 ", 60}, {"0x10", 60}, {"4294967306", 60}, {"18446744073709551626", 60},
};

} // namespace

// The wait a run without a window makes for another process that holds a project: as many whole
// seconds as the variable says, never more than a day, and no value taken in a base of its own or
// wrapped around 32 or 64 bits.
TEST(Host, WaitSecondsAreWholeDecimalSecondsUpToADay)
{
    const QByteArray before = qgetenv("ZELT_WAIT_SECONDS");
    const bool wasSet = qEnvironmentVariableIsSet("ZELT_WAIT_SECONDS");
    zlHost defaultHost;
    for (const zlWaitRow& row : kWaitRows) {
        const char* shown = row.value ? row.value : "(not set)";
        if (row.value)
            qputenv("ZELT_WAIT_SECONDS", row.value);
        else
            qunsetenv("ZELT_WAIT_SECONDS");
        EXPECT_EQ(zlBusyWaitSeconds(), row.seconds) << shown;
        // The default host waits on until the bound, and not a step past it.
        const int bound = row.seconds * 1000;
        if (bound > 0) {
            EXPECT_TRUE(defaultHost.waitForHolder(QStringLiteral("a holder"), bound - 50)) << shown;
        }
        EXPECT_FALSE(defaultHost.waitForHolder(QStringLiteral("a holder"), bound)) << shown;
    }
    if (wasSet)
        qputenv("ZELT_WAIT_SECONDS", before);
    else
        qunsetenv("ZELT_WAIT_SECONDS");
}

namespace
{

qint64 g_clock = 0;
qint64 testClock()
{
    return g_clock;
}

// A box that records how long the wait says it lasted at each call, and takes 20 ms of the clock
// at each, as a window that processes its events does.
struct RecordingWait : zlHolderWait {
    QVector<int> waited;
    bool waitOn(const QString&, int waitedMs) override
    {
        waited.append(waitedMs);
        g_clock += 20;
        return true;
    }
    QString givenUp(int) override { return QString(); }
    void over() override {}
};

} // namespace

// How long a wait for a held file lasted is the time on the clock since it began, the tries and
// the box included, not the sum of its sleeps: a box that takes time at every step is shown once
// half a second has passed, not later. Each try takes 5 ms, each call of the box 20 ms; the sleeps
// (real ones) do not move the test's clock.
TEST(Host, AWaitForAHeldFileLastsAsLongAsTheClockSays)
{
    g_clock = 1000;
    qint64 (*const before)() = zlHeldWaitClock;
    zlHeldWaitClock = testClock;
    RecordingWait wait;
    int tries = 0;
    const bool done = zlWaitForHeldFile(
        wait,
        [&tries] {
            g_clock += 5;
            return ++tries > 21 ? zlHELD_DONE : zlHELD_BUSY;
        },
        [] { return QStringLiteral("a holder"); }, nullptr);
    zlHeldWaitClock = before;
    EXPECT_TRUE(done);
    // Call k (from 0) comes after k + 1 tries and k calls of the box: 5 + 25 k ms. The first says
    // 0, however long its try took: there the hosts note whom the wait is for.
    QVector<int> expected;
    for (int k = 0; k < 21; ++k)
        expected.append(k == 0 ? 0 : 5 + 25 * k);
    EXPECT_EQ(wait.waited, expected);
}

// How a run without a window tells a wait it gave up and a value of ZELT_WAIT_SECONDS it refused,
// each in one line: the bound it kept and how to change it, the value refused quoted as it is.
TEST(Host, WaitWordsSayTheBoundAndQuoteTheValueRefused)
{
    const QByteArray before = qgetenv("ZELT_WAIT_SECONDS");
    const bool wasSet = qEnvironmentVariableIsSet("ZELT_WAIT_SECONDS");
    const char* const notWhole =
        " is not a whole number of seconds from 0 to 86400; a wait for another process "
        "that holds a project lasts up to 60 s instead";
    const struct {
        const char* value; // null: not set
        const char* givenUp;
        const char* refused; // the value as the refusal quotes it; null: none refused
    } rows[] = {
        {nullptr, "waited 60.0 s; ZELT_WAIT_SECONDS=<seconds> sets another wait", nullptr},
        {"5", "waited 60.0 s, as ZELT_WAIT_SECONDS sets", nullptr},
        {"5 ", "waited 60.0 s; ZELT_WAIT_SECONDS=<seconds> sets another wait", "\"5 \""},
        {"", "waited 60.0 s; ZELT_WAIT_SECONDS=<seconds> sets another wait", "\"\""},
        {"\x1b[2J\n9", "waited 60.0 s; ZELT_WAIT_SECONDS=<seconds> sets another wait", "\"\\x1b[2J\\n9\""},
        // A "%1" in the value stays as it is: the bound is put in its own place.
        {"%1%2", "waited 60.0 s; ZELT_WAIT_SECONDS=<seconds> sets another wait", "\"%1%2\""},
    };
    zlHost defaultHost;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value ? row.value : "(not set)");
        if (row.value)
            qputenv("ZELT_WAIT_SECONDS", row.value);
        else
            qunsetenv("ZELT_WAIT_SECONDS");
        EXPECT_EQ(defaultHost.waitGivenUp(60000), QString::fromLatin1(row.givenUp));
        EXPECT_EQ(zlCurrentWaitSetting().refusal,
                  row.refused ? "ZELT_WAIT_SECONDS=" + QString::fromLatin1(row.refused) + notWhole
                              : QString());
    }
    if (wasSet)
        qputenv("ZELT_WAIT_SECONDS", before);
    else
        qunsetenv("ZELT_WAIT_SECONDS");
}

// A message of a run without a window reaches the terminal as data: a name in it that carries
// control characters is shown escaped, as the log shows it, and the line ends of the text stay.
TEST(Host, DefaultHostShowsNamesOnTheTerminalEscaped)
{
    QTemporaryDir dir;
    const QByteArray errors = QFile::encodeName(dir.filePath("errors"));
    const int status = zlRunInChild([&] {
        const int err = ::open(errors.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || ::dup2(err, 2) < 0)
            return 2;
        zlSetHost(nullptr);
        zlCurrentHost()->message(
            zlMESSAGE_CRITICAL, QStringLiteral("Error opening project"),
            QString::fromLatin1("Read error: initial gap file /p/\x1b]2;x\x07\x1b[2K\x1b[1A"
                                "gap.dat (no such file)\nsecond line"));
        return 0;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(
        zlReadFileBytes(dir.filePath("errors")),
        QByteArray("Error opening project: Read error: initial gap file /p/\\x1b]2;x\\x07\\x1b[2K\\x1b[1A"
                   "gap.dat (no such file)\nsecond line\n"));
}
