#pragma once
// A built program run the way the operator runs it, from a program folder of its own:
// a TProgramDirFixture with the program placed in it (a hard link where the file
// system allows, else a copy), and private runtime, cache, data and temporary folders.
// One Kestro runs per program folder and user, so tests that start Kestro side by side
// never share a folder (the build's bin/ included).
//
//   TProgramRunEnv env;                                  // Kestro, English
//   ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
//   QProcess kestro;
//   env.Start(kestro, {"--debug"});
//   QByteArray output;
//   ASSERT_TRUE(env.WaitForOutput(kestro, output, "Waiting for the login"));
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "ProgramDirFixture.h"

class TProgramRunEnv
{
public:
    // program: the built program to place (empty: the build's Kestro).
    explicit TProgramRunEnv(const QString& program = QString(), const QString& language = QStringLiteral("EN"));

    bool Ok() const { return m_Error.isEmpty(); }
    QString Error() const { return m_Error; }

    TProgramDirFixture& Dir() { return m_Dir; }
    // The placed program.
    QString Program() const { return m_Program; }
    // The XDG_RUNTIME_DIR the program gets (0700): its lock and socket live there.
    QString RuntimeDir() const;
    // The system's environment with the offscreen platform and the private folders.
    QProcessEnvironment Environment() const;

    // Starts the placed program in env (Environment() when empty), output merged.
    bool Start(QProcess& process, const QStringList& args, const QProcessEnvironment& env = {}) const;

    // Reads what process prints into output until it holds marker, the process ends or
    // the time passes; true when output holds marker.
    static bool WaitForOutput(QProcess& process, QByteArray& output, const QByteArray& marker, int timeoutMs = 120000);

private:
    QTemporaryDir m_Private;
    TProgramDirFixture m_Dir;
    QString m_Program;
    QString m_Error;
};
