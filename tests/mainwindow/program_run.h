// Running the program and its scripts as processes in the tests: what a run said and how it
// ended.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

struct zlProgramRun {
    int code = -1; // the exit code; -1 when the run did not end in time, -2 when it crashed
    QString output;
    QString errors;
};

// Runs the program in the folder with the environment and waits up to the time for its end.
inline zlProgramRun zlRunProcess(const QString& program, const QStringList& arguments,
                                 const QProcessEnvironment& env, const QString& folder, int msecs)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    zlProgramRun run;
    if (!process.waitForFinished(msecs))
        return run;
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// zelt without a display in the folder, with its settings and temporary folder there; the named
// variables are taken out of the environment.
inline zlProgramRun zlRunProgram(const QStringList& arguments, const QString& folder,
                                 const QStringList& unset = QStringList())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", folder);
    env.insert("XDG_CONFIG_HOME", folder + "/config");
    env.remove("DISPLAY");
    for (const QString& name : unset)
        env.remove(name);
    return zlRunProcess(ZELT_PROGRAM, arguments, env, folder, 120000);
}
