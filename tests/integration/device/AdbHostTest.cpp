// The adb server's socket protocol against the real server and virtual tablets:
// host services, the three kinds of shell, file reads, the errors it names, time
// limits, and the device list followed through plug, unplug, authorize and a server
// that goes away.
#include "device/AdbHost.h"
#include "AdbTestEnv.h"
#include "DeviceTestUtil.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <future>

using namespace devicetest;

namespace {

// Every byte value, and line ends a terminal would have changed.
QByteArray AwkwardBytes()
{
    // 256 distinct byte values, then the mixed line ends, then 200000 random bytes: about 200 KB
    // in which any change made in transport would show.
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    bytes += "\n\r\n\r\n\n";
    for (int i = 0; i < 200000; ++i)
        bytes.append(char(QRandomGenerator::global()->bounded(256)));
    return bytes;
}

// The latest list the tracker reported, read on the test's thread.
struct TTrackedLists
{
    // Every list the tracker delivered, in order; StateOf reads only the last one.
    QList<QList<TDeviceListEntry>> Lists;
    int Lost = 0;
    QString LastLost;

    // Gives the state from the latest list, "absent" when the serial is not in it, and "(no list)"
    // before the first report, so a failed wait prints which of these it saw.
    QString StateOf(const QString& serial) const
    {
        if (Lists.isEmpty())
            return QStringLiteral("(no list)");
        for (const TDeviceListEntry& e : Lists.last()) {
            if (e.Serial == serial)
                return e.State;
        }
        return QStringLiteral("absent");
    }
};

// A tracker living on the host's thread, reporting to an object of the test's thread.
struct TTrackerFixture
{
    std::shared_ptr<TAdbHost> Host;
    TAdbDeviceTracker* Tracker = nullptr;
    // Used as the context of the connections below, so the lambdas run on the test's thread, where
    // Receiver lives, and not on the tracker's.
    QObject Receiver;
    TTrackedLists Seen;

    explicit TTrackerFixture(quint16 port) : Host(TAdbHost::ForPort(port))
    {
        Host->SetAdbProgram(TAdbTestEnv::AdbProgram());
        Tracker = new TAdbDeviceTracker(Host);
        // Moved before Start is called, so the tracker's work runs on the host's thread.
        Tracker->moveToThread(Host->Thread());
        QObject::connect(Tracker, &TAdbDeviceTracker::DevicesChanged, &Receiver,
                         [this](const QList<TDeviceListEntry>& list) { Seen.Lists.append(list); });
        QObject::connect(Tracker, &TAdbDeviceTracker::ConnectionLost, &Receiver,
                         [this](TAdbError, const QString& text) {
                             ++Seen.Lost;
                             Seen.LastLost = text;
                         });
        // Start runs on the host's thread, and the constructor waits for it to return.
        QMetaObject::invokeMethod(
            Tracker, [t = Tracker] { t->Start(); }, Qt::BlockingQueuedConnection);
    }
    ~TTrackerFixture()
    {
        // Deleted on the host's thread it lives on, and the destructor waits until that is done.
        QMetaObject::invokeMethod(
            Tracker, [t = Tracker] { delete t; }, Qt::BlockingQueuedConnection);
    }
};

}  // namespace

TEST(AdbHost, HostServicesAnswerOverTheSocket)
{
    TAdbTestEnv env(2);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TAdbHost host(env.AdbPort());

    const TAdbReply version = host.Run(TAdbRequest::Host(QStringLiteral("host:version")));
    ASSERT_TRUE(version.Ok()) << version.ErrorText.toStdString();
    bool ok = false;
    // The server gives its version as hex digits; parsed in base 16, the value must be above 30.
    EXPECT_GT(version.Output.toInt(&ok, 16), 30);
    EXPECT_TRUE(ok) << version.Output.toStdString();

    const TAdbReply devices = host.Run(TAdbRequest::Host(QStringLiteral("host:devices")));
    ASSERT_TRUE(devices.Ok());
    QStringList listed;
    for (const TDeviceListEntry& e : ParseTrackedDevices(devices.Output))
        listed << e.Serial + " " + e.State;
    // Both lists are sorted, so the order in which the server lists the tablets does not matter.
    listed.sort();
    QStringList expected{env.Serial(0) + " device", env.Serial(1) + " device"};
    expected.sort();
    EXPECT_EQ(listed, expected);
    // Features are asked for one serial; this tablet's profile names only cmd.
    EXPECT_EQ(host.Features(env.Serial(0)), QStringList{"cmd"});
}

TEST(AdbHost, ShellKeepsTheTerminalsLineEndsWhileExecAndPullAreByteExact)
{
    TAdbTestOptions options;
    options.Tablets = 2;
    options.Customize = [](int i, TSimTabletProfile& profile) {
        // Only the second tablet offers shell_v2, so it alone can take the ShellV2 request below.
        if (i == 1)
            profile.Features << QStringLiteral("shell_v2");
    };
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    const QByteArray bytes = AwkwardBytes();
    ASSERT_TRUE(testsupport::WriteAll(env.Tablet(0).HostPath("/sdcard/blob.bin"), bytes));
    TAdbHost host(env.AdbPort());
    const QString serial = env.Serial(0);

    const TAdbReply model = host.Run(TAdbRequest::Shell(serial, QStringLiteral("getprop ro.product.model")));
    ASSERT_TRUE(model.Ok()) << model.ErrorText.toStdString();
    // Plain shell goes through a terminal, so the line end comes back as \r\n.
    EXPECT_EQ(model.Output, QByteArray("SimTab 10\r\n"));
    EXPECT_EQ(model.ExitCode, 0);
    // The request text the adb client sends for `adb shell getprop ...`, and the end
    // marker, which the answer no longer holds.
    EXPECT_TRUE(env.Tablet(0).CommandLog().last().contains(
        QRegularExpression("^shell:getprop ro\\.product\\.model; echo kestro-end-[0-9a-f]{16}:\\$\\?$")))
        << env.Tablet(0).CommandLog().last().toStdString();

    // Exec has no terminal in between, so every byte of the blob comes back as it was written,
    // line ends included.
    const TAdbReply cat = host.Run(TAdbRequest::Exec(serial, QStringLiteral("cat /sdcard/blob.bin")));
    ASSERT_TRUE(cat.Ok());
    EXPECT_TRUE(cat.Output == bytes) << cat.Output.size() << " bytes against " << bytes.size();
    const TAdbReply pulled = host.Run(TAdbRequest::Pull(serial, QStringLiteral("/sdcard/blob.bin")));
    ASSERT_TRUE(pulled.Ok()) << pulled.ErrorText.toStdString();
    EXPECT_TRUE(pulled.Output == bytes) << pulled.Output.size() << " bytes against " << bytes.size();

    const TAdbReply shot = host.Run(TAdbRequest::Exec(serial, QStringLiteral("screencap -p")));
    ASSERT_TRUE(shot.Ok());
    // Decoding the exec output as PNG shows that binary output arrives whole; the size is that of
    // the simulated screen.
    EXPECT_EQ(QImage::fromData(shot.Output, "PNG").size(), QSize(800, 1280));

    // The shell protocol: stdout, stderr and the exit code apart, lines as the command wrote them.
    const TAdbReply v2 =
        host.Run(TAdbRequest::ShellV2(env.Serial(1), QStringLiteral("echo out; ls /no/such; echo more; exit 3")));
    ASSERT_TRUE(v2.Ok()) << v2.ErrorText.toStdString();
    EXPECT_EQ(v2.Output, QByteArray("out\nmore\n"));
    EXPECT_EQ(v2.Stderr, QByteArray("ls: /no/such: No such file or directory\n"));
    EXPECT_EQ(v2.ExitCode, 3);

    // Pulling a missing file is a plain failure, and its text carries the tablet's own message.
    const TAdbReply missing = host.Run(TAdbRequest::Pull(serial, QStringLiteral("/sdcard/none.bin")));
    EXPECT_EQ(missing.Error, TAdbError::Failed);
    EXPECT_TRUE(missing.ErrorText.contains(QStringLiteral("No such file"))) << missing.ErrorText.toStdString();
}

TEST(AdbHost, FailuresAreNamed)
{
    TAdbTestOptions options;
    options.Tablets = 3;
    options.Customize = [](int i, TSimTabletProfile& profile) {
        // Tablet 1 stays unauthorized; tablet 2 is an Android 4.4 tablet with no features and no
        // exec.
        profile.Authorized = i != 1;
        if (i == 2) {
            profile.Release = QStringLiteral("4.4.2");
            profile.Features.clear();
            profile.Exec = false;
        }
    };
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TAdbHost host(env.AdbPort());
    // Each request meets a different refusal: an unauthorized tablet, a serial nobody has, exec on
    // a tablet without it, and a host service the server does not know.
    const struct
    {
        TAdbRequest Request;
        TAdbError Error;
        const char* Text;
    } cases[] = {
        {TAdbRequest::Shell(env.Serial(1), QStringLiteral("getprop")), TAdbError::DeviceUnauthorized,
         "device unauthorized"},
        {TAdbRequest::Shell(QStringLiteral("127.0.0.1:1"), QStringLiteral("getprop")), TAdbError::DeviceNotFound,
         "not found"},
        {TAdbRequest::Exec(env.Serial(2), QStringLiteral("screencap -p")), TAdbError::Refused, "closed"},
        {TAdbRequest::Host(QStringLiteral("host:no-such-service")), TAdbError::Failed, "unknown host service"},
    };
    for (const auto& c : cases) {
        const TAdbReply reply = host.Run(c.Request);
        EXPECT_EQ(reply.Error, c.Error) << c.Text << ": " << reply.ErrorText.toStdString();
        // Besides the kind of error, its text must contain the server's wording.
        EXPECT_TRUE(reply.ErrorText.contains(QString::fromUtf8(c.Text))) << reply.ErrorText.toStdString();
    }
    // The Android 4 tablet still answers its shell.
    EXPECT_EQ(host.Run(TAdbRequest::Shell(env.Serial(2), QStringLiteral("getprop ro.build.version.sdk"))).Output,
              QByteArray("19\r\n"));
}

TEST(AdbHost, HungTabletsRequestEndsAtItsLimitWhileOthersAreAnswered)
{
    TAdbTestEnv env(2);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    // Tablet 0 receives requests but never answers them.
    env.Tablet(0).SetHanging(true);
    auto host = std::make_shared<TAdbHost>(env.AdbPort());

    QStringList order;
    QMutex orderMutex;
    std::atomic_int answered{0};
    TAdbReply hung;
    TAdbReply other;
    QElapsedTimer clock;
    clock.start();
    qint64 hungAfter = 0;
    // A 1.5 s limit for the hung tablet and 60 s for the other: the answered request must come
    // back first, and the hung one only after its limit has run out.
    host->Submit(TAdbRequest::Shell(env.Serial(0), QStringLiteral("getprop ro.product.model"), 1500),
                 [&](const TAdbReply& reply) {
                     hung = reply;
                     hungAfter = clock.elapsed();
                     QMutexLocker lock(&orderMutex);
                     order << "hung";
                     ++answered;
                 });
    host->Submit(TAdbRequest::Shell(env.Serial(1), QStringLiteral("getprop ro.product.model"), 60000),
                 [&](const TAdbReply& reply) {
                     other = reply;
                     QMutexLocker lock(&orderMutex);
                     order << "other";
                     ++answered;
                 });
    // The callbacks may run on another thread than the test's, so the order list is guarded by a
    // mutex and the count is atomic.
    ASSERT_TRUE(WaitFor([&] { return answered == 2; }, 60000));
    EXPECT_EQ(order, QStringList({"other", "hung"}));
    EXPECT_EQ(other.Output, QByteArray("SimTab 10\r\n"));
    EXPECT_EQ(hung.Error, TAdbError::NotResponding);
    EXPECT_EQ(hung.ErrorText, "not responding");
    EXPECT_GE(hungAfter, 1500);
    // The hung tablet did receive the request; it only never answered.
    EXPECT_FALSE(env.Tablet(0).CommandLog().filter("shell:getprop ro.product.model").isEmpty());

    // A request still running when the host goes is cancelled, not waited for.
    std::atomic_bool cancelled{false};
    // A 10-minute limit, far beyond the test, so only the host's destruction can end this request.
    host->Submit(TAdbRequest::Exec(env.Serial(0), QStringLiteral("screencap -p"), 600000),
                 [&](const TAdbReply& reply) { cancelled = reply.Error == TAdbError::Cancelled; });
    // Waits until the tablet has the request, so it is in flight when the host is reset.
    ASSERT_TRUE(WaitFor([&] { return env.Tablet(0).CommandLog().contains("exec:screencap -p"); }));
    host.reset();
    // Checked right after reset, so the callback must have run with Cancelled before reset
    // returned.
    EXPECT_TRUE(cancelled);
}

TEST(AdbHost, TrackerFollowsPlugUnplugAndAuthorization)
{
    TAdbTestOptions options;
    options.Tablets = 2;
    // Tablet 0 starts authorized and tablet 1 unauthorized, so the tracker's first lists must show
    // both states.
    options.Customize = [](int i, TSimTabletProfile& profile) { profile.Authorized = i == 0; };
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TTrackerFixture t(env.AdbPort());
    const QString a = env.Serial(0);
    const QString b = env.Serial(1);

    // Each step waits for the latest list to show the change before making the next one.
    ASSERT_TRUE(WaitFor([&] { return t.Seen.StateOf(a) == "device" && t.Seen.StateOf(b) == "unauthorized"; }))
        << t.Seen.StateOf(a).toStdString() << " " << t.Seen.StateOf(b).toStdString();
    env.Tablet(1).SetAuthorized(true);
    ASSERT_TRUE(WaitFor([&] { return t.Seen.StateOf(b) == "device"; })) << t.Seen.StateOf(b).toStdString();
    ASSERT_TRUE(env.Unplug(0));
    ASSERT_TRUE(WaitFor([&] { return t.Seen.StateOf(a) == "absent"; })) << t.Seen.StateOf(a).toStdString();
    ASSERT_TRUE(env.Replug(0));
    ASSERT_TRUE(WaitFor([&] { return t.Seen.StateOf(a) == "device"; })) << t.Seen.StateOf(a).toStdString();
    // Plugging, unplugging and authorizing never count as losing the server connection.
    EXPECT_EQ(t.Seen.Lost, 0);
}

TEST(AdbHost, ServerGoneIsNamedThenStartedAgainAndFollowedAgain)
{
    TAdbTestEnv env(1);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TTrackerFixture t(env.AdbPort());
    ASSERT_TRUE(WaitFor([&] { return t.Seen.StateOf(env.Serial(0)) == "device"; }));

    // The tracker is stopped while the server is killed, so that it cannot start a
    // new one before the plain request below has seen the port empty.
    QMetaObject::invokeMethod(
        t.Tracker, [tr = t.Tracker] { tr->Stop(); }, Qt::BlockingQueuedConnection);
    ASSERT_TRUE(env.StopServer());
    std::promise<TAdbReply> gone;
    t.Host->Submit(TAdbRequest::Host(QStringLiteral("host:version")),
                   [&gone](const TAdbReply& reply) { gone.set_value(reply); });
    // Blocks the test's thread on the future until the host's callback sets it.
    const TAdbReply reply = gone.get_future().get();
    EXPECT_EQ(reply.Error, TAdbError::ServerNotRunning);
    EXPECT_EQ(reply.ErrorText, "adb server not running");

    // Following again starts a server (once) and reports its list: the tablets over
    // TCP are not in it until they are connected again.
    const int listsBefore = int(t.Seen.Lists.size());
    QMetaObject::invokeMethod(
        t.Tracker, [tr = t.Tracker] { tr->Start(); }, Qt::BlockingQueuedConnection);
    ASSERT_TRUE(WaitFor([&] { return t.Seen.Lists.size() > listsBefore; }));
    // The killed server was reported as lost at least once.
    EXPECT_GE(t.Seen.Lost, 1);
    EXPECT_EQ(t.Seen.StateOf(env.Serial(0)), "absent");
    EXPECT_TRUE(t.Host->Run(TAdbRequest::Host(QStringLiteral("host:version"))).Ok());
    // Connecting the farm's tablets to the new server over TCP brings the tablet back into the
    // tracked list.
    ASSERT_TRUE(env.Farm().ConnectAll(env.AdbPort()));
    ASSERT_TRUE(WaitFor([&] { return t.Seen.StateOf(env.Serial(0)) == "device"; }));
}
