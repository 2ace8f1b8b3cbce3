#pragma once
// The virtual tablets' farm in a process of its own (realistic timing), as the
// device benchmarks run it: its CPU is apart from the measured process's, and its
// --control commands plug, hang and resume tablets.
#include "AdbTestEnv.h"
#include "TestSupport.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

class TFarmProcess
{
public:
    bool Start(int count, quint16 port, const QString& sysfs)
    {
        m_Process.setProgram(testsupport::BinDir() + QStringLiteral("/kestro-simfarm"));
        m_Process.setArguments({QStringLiteral("--tablets"), QString::number(count), QStringLiteral("--timing"),
                                QStringLiteral("realistic"), QStringLiteral("--adb-port"), QString::number(port),
                                QStringLiteral("--sysfs"), sysfs, QStringLiteral("--control")});
        m_Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_Process.start();
        if (!m_Process.waitForStarted(10000))
            return false;
        Serials = testsupport::ReadLines(m_Process, count, 300000);
        return Serials.size() == count;
    }
    QString Command(const QByteArray& line)
    {
        m_Process.write(line + '\n');
        return testsupport::ReadLines(m_Process, 1, 120000).value(0);
    }
    qint64 Pid() const { return m_Process.processId(); }
    ~TFarmProcess()
    {
        if (m_Process.state() == QProcess::Running) {
            m_Process.terminate();
            if (!m_Process.waitForFinished(60000))
                m_Process.kill();
        }
    }
    QStringList Serials;

private:
    QProcess m_Process;
};

// A private adb server with a farm of COUNT tablets connected to it, the farm's USB
// tree in a temporary sysfs layout (hubs of sixteen).
class TBenchRoom
{
public:
    TBenchRoom() : Env(ServerOnly()) {}
    bool Start(int count)
    {
        if (!Env.Ok()) {
            std::fprintf(stderr, "adb server: %s\n", qPrintable(Env.Error()));
            return false;
        }
        if (!Farm.Start(count, Env.AdbPort(), SysfsPath())) {
            std::fprintf(stderr, "the farm of %d tablets did not start\n", count);
            return false;
        }
        return true;
    }
    // The farm's USB tree (hubs of sixteen), for g_UsbTree.SetSysfsRoot.
    QString SysfsPath() const { return m_Sysfs.filePath(QStringLiteral("sysfs")); }
    TAdbTestEnv Env;
    TFarmProcess Farm;

private:
    static TAdbTestOptions ServerOnly()
    {
        TAdbTestOptions options;
        options.Tablets = 0;
        return options;
    }
    QTemporaryDir m_Sysfs;
};
