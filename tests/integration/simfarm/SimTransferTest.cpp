// adb push and pull through the sync service, and the timing controls.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "AdbTestEnv.h"

namespace {

// Random content makes a dropped, repeated or reordered block visible when the bytes are compared.
QByteArray RandomBytes(qsizetype n)
{
    QByteArray b(n, '\0');
    // bounded(256) yields 0 to 255, so every byte value can occur.
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(QRandomGenerator::global()->bounded(256));
    return b;
}

// Missing parent folders are created first. A failed open records a fatal failure but returns only
// from this helper, so the calling test goes on.
void Write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A missing or unreadable file reads as empty, so the comparison with the expected bytes fails
// instead of the test stopping.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Used KB of the shared storage as `df` reports it.
qint64 StorageUsedKb(const TAdbTestEnv& env)
{
    // The tablet's terminal ends rows with CRLF. The row ending in " /storage/emulated" is taken,
    // and after blanks are collapsed its third field is used. For example, "/dev/fuse 1000 200 800
    // 20% /storage/emulated" gives 200.
    for (const QString& row : env.Shell(0, QStringLiteral("df")).split(QStringLiteral("\r\n")))
        if (row.endsWith(QLatin1String(" /storage/emulated")))
            return row.simplified().section(QLatin1Char(' '), 2, 2).toLongLong();
    // -1 means no matching row was found, and the caller asserts a positive value.
    return -1;
}

}  // namespace

TEST(SimTransferTest, PushCreatesFoldersAndPullGivesTheSameBytes)
{
    TAdbTestEnv env(1);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    QTemporaryDir local;
    const QByteArray big = RandomBytes(3 * 1024 * 1024 + 17);  // several packets, an odd tail
    Write(local.filePath(QStringLiteral("big.bin")), big);
    Write(local.filePath(QStringLiteral("empty.txt")), {});
    const QString serial = env.Serial(0);

    const qint64 usedBefore = StorageUsedKb(env);
    ASSERT_GT(usedBefore, 0);
    // The folders with non-ASCII names and a blank do not exist yet, so push has to create them.
    const QString remote = QStringLiteral("/sdcard/管理文件/sub dir/深/big.bin");
    const QString pushed = env.RunAdb({QStringLiteral("-s"), serial, QStringLiteral("push"),
                                       local.filePath(QStringLiteral("big.bin")), remote})
                               .Text();
    EXPECT_TRUE(pushed.contains(QStringLiteral("1 file pushed"))) << pushed.toStdString();
    EXPECT_EQ(Read(env.Tablet(0).HostPath(remote)), big);
    // Growth is counted in whole KB: 3*1024*1024+17 bytes / 1024 = 3072, so the 17-byte tail adds
    // nothing.
    EXPECT_EQ(StorageUsedKb(env), usedBefore + big.size() / 1024);
    EXPECT_TRUE(env.RunAdb({QStringLiteral("-s"), serial, QStringLiteral("push"),
                            local.filePath(QStringLiteral("empty.txt")), QStringLiteral("/sdcard/e.txt")})
                    .Text()
                    .contains(QStringLiteral("1 file pushed")));
    // Even a zero-byte push leaves a file on the tablet.
    EXPECT_TRUE(QFileInfo::exists(env.Tablet(0).HostPath(QStringLiteral("/sdcard/e.txt"))));

    const QString back = local.filePath(QStringLiteral("back.bin"));
    const QString pulled = env.RunAdb({QStringLiteral("-s"), serial, QStringLiteral("pull"), remote, back}).Text();
    EXPECT_TRUE(pulled.contains(QStringLiteral("1 file pulled"))) << pulled.toStdString();
    EXPECT_EQ(Read(back), big);

    // Onto an existing folder, push puts the file inside it.
    env.Shell(0, QStringLiteral("mkdir /sdcard/into"));
    env.RunAdb({QStringLiteral("-s"), serial, QStringLiteral("push"), local.filePath(QStringLiteral("empty.txt")),
                QStringLiteral("/sdcard/into")});
    EXPECT_TRUE(QFileInfo(env.Tablet(0).HostPath(QStringLiteral("/sdcard/into/empty.txt"))).isFile());
}

// One push carries three files in three folder levels, and the summary counts files, not folders.
TEST(SimTransferTest, FoldersTravelBothWays)
{
    TAdbTestEnv env(1);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    QTemporaryDir local;
    const QString src = local.filePath(QStringLiteral("课件"));
    Write(src + QStringLiteral("/a.txt"), "a");
    Write(src + QStringLiteral("/l1/b.txt"), "b");
    Write(src + QStringLiteral("/l1/l2/c.txt"), "c");
    const QString serial = env.Serial(0);

    const QString pushed =
        env.RunAdb({QStringLiteral("-s"), serial, QStringLiteral("push"), src, QStringLiteral("/sdcard/syncfile/课件")})
            .Text();
    EXPECT_TRUE(pushed.contains(QStringLiteral("3 files pushed"))) << pushed.toStdString();
    EXPECT_EQ(
        env.Tablet(0).Files(QStringLiteral("/sdcard/syncfile")),
        (QStringList{QStringLiteral("/sdcard/syncfile/课件/a.txt"), QStringLiteral("/sdcard/syncfile/课件/l1/b.txt"),
                     QStringLiteral("/sdcard/syncfile/课件/l1/l2/c.txt")}));

    const QString dest = local.filePath(QStringLiteral("back"));
    // The local "back" does not exist yet, so the pulled folder's contents land directly in it, as
    // back/l1/l2/c.txt.
    const QString pulled = env.RunAdb({QStringLiteral("-s"), serial, QStringLiteral("pull"),
                                       QStringLiteral("/sdcard/syncfile/课件"), dest})
                               .Text();
    EXPECT_TRUE(pulled.contains(QStringLiteral("3 files pulled"))) << pulled.toStdString();
    EXPECT_EQ(Read(dest + QStringLiteral("/l1/l2/c.txt")), QByteArray("c"));
}

TEST(SimTransferTest, TransferErrorsAreReported)
{
    TAdbTestEnv env(1);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    QTemporaryDir local;
    Write(local.filePath(QStringLiteral("f.txt")), "data");
    const QString serial = env.Serial(0);
    // "plain" is a file, so pushing to /sdcard/plain/f.txt meets a file where a folder is needed.
    env.Shell(0, QStringLiteral("echo x > /sdcard/plain"));

    const QString missing = env.RunAdb({QStringLiteral("-s"), serial, QStringLiteral("pull"),
                                        QStringLiteral("/sdcard/none.png"), local.filePath(QStringLiteral("n"))})
                                .Text();
    // The whole text is compared exactly, trailing newline included.
    EXPECT_EQ(missing, QStringLiteral("adb: error: remote object '/sdcard/none.png' does not exist\n"));

    const struct
    {
        const char* Remote;
        const char* Reason;
    } cases[] = {
        {"/system/app/f.txt", "Read-only file system"},
        {"/sdcard/plain/f.txt", "Not a directory"},
        {"/data/f.txt", "Permission denied"},
    };
    // Each refused target must give adb's general copy failure plus the tablet's own reason.
    for (const auto& c : cases) {
        const QString out = env.RunAdb({QStringLiteral("-s"), serial, QStringLiteral("push"),
                                        local.filePath(QStringLiteral("f.txt")), QString::fromUtf8(c.Remote)})
                                .Text();
        EXPECT_TRUE(out.contains(QStringLiteral("adb: error: failed to copy")))
            << c.Remote << ": " << out.toStdString();
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.Reason))) << c.Remote << ": " << out.toStdString();
    }
}

TEST(SimTransferTest, LatencyAndTransferRateSlowATabletDown)
{
    TAdbTestEnv env(1);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    QTemporaryDir local;
    Write(local.filePath(QStringLiteral("two-mb.bin")), RandomBytes(2 * 1000 * 1000));

    // Timing is changed on the running tablet after the environment has started.
    TSimTiming timing;
    // The latency is keyed by "screencap" and is measured below only on a screencap command.
    timing.CommandLatencyMs.insert(QStringLiteral("screencap"), 300);
    timing.TransferBytesPerSec = 4 * 1000 * 1000;
    env.Tablet(0).SetTiming(timing);

    // Lower bounds only: a busy machine may be slower, never faster.
    QElapsedTimer clock;
    clock.start();
    env.Shell(0, QStringLiteral("screencap -p /sdcard/s.png"));
    EXPECT_GE(clock.elapsed(), 300);
    clock.restart();
    const QString pushed = env.RunAdb({QStringLiteral("-s"), env.Serial(0), QStringLiteral("push"),
                                       local.filePath(QStringLiteral("two-mb.bin")), QStringLiteral("/sdcard/b.bin")})
                               .Text();
    EXPECT_TRUE(pushed.contains(QStringLiteral("1 file pushed"))) << pushed.toStdString();
    // 2,000,000 bytes at 4,000,000 B/s take 500 ms, and the bound of 400 leaves room for timer
    // granularity.
    EXPECT_GE(clock.elapsed(), 400);
}
