/*
 * Builds real APK files for tests by writing a small Android project into a temporary folder and
 * running aapt package on it against FrameworkResApk(). The project holds a manifest, an optional
 * strings file, optional PNG or XML launcher icons and an optional padding asset. Text from the
 * recipe goes through AaptStringEscape and then XmlEscape. ApkDensityName and ApkIconColor cover
 * the same seven densities, giving each a folder qualifier and a solid colour. Every failure
 * returns empty text with a reason, never a path.
 */
#include "ApkFixture.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace testsupport {

namespace {

QString XmlEscape(const QString& text)
{
    QString out = text.toHtmlEscaped();  // & < > "
    out.replace(QLatin1Char('\''), QStringLiteral("&apos;"));
    return out;
}

// aapt's string resource grammar: backslash escapes for quotes and backslashes,
// a leading @ or ? would be read as a reference, and unquoted white space collapses.
QString AaptStringEscape(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') || c == QLatin1Char('\'') || c == QLatin1Char('"'))
            out += QLatin1Char('\\') + c;
        else if (i == 0 && (c == QLatin1Char('@') || c == QLatin1Char('?')))
            out += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char(' ') && (i == 0 || i == text.size() - 1 || text.at(i - 1) == QLatin1Char(' ')))
            out += QStringLiteral("\\u0020");  // keeps leading, trailing and repeated blanks
        else
            out += c;
    }
    // The XML layer goes on last because aapt parses the XML first and applies the string grammar
    // afterwards; XmlEscape leaves the added backslashes as they are.
    return XmlEscape(out);
}

bool WriteFile(const QString& path, const QByteArray& data, QString* error)
{
    // Parent folders are created first, so callers can name paths deep in a fresh tree. A short
    // write fails just as a failed open does.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

bool WritePadding(const QString& path, qint64 size, QString* error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    QRandomGenerator rng(20240101);  // same bytes every run
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 left = size;
    // The 1 MiB block is refilled with new random words on each pass, and the last pass writes
    // only the remainder: 2.5 MiB gives writes of 1, 1 and 0.5 MiB. A size of 0 or less leaves an
    // empty file.
    while (left > 0) {
        rng.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        const qint64 n = qMin<qint64>(left, block.size());
        if (f.write(block.constData(), n) != n) {
            *error = QStringLiteral("cannot write %1").arg(path);
            return false;
        }
        left -= n;
    }
    return true;
}

}  // namespace

QString FrameworkResApk()
{
    // A non-empty KESTRO_FRAMEWORK_RES wins; an empty value counts as unset.
    const QString env = qEnvironmentVariable("KESTRO_FRAMEWORK_RES");
    if (!env.isEmpty())
        return env;
    return QStringLiteral("/usr/share/android-framework-res/framework-res.apk");
}

QString ApkDensityName(int density)
{
    switch (density) {
    case 120:
        return QStringLiteral("ldpi");
    case 160:
        return QStringLiteral("mdpi");
    case 213:
        return QStringLiteral("tvdpi");
    case 240:
        return QStringLiteral("hdpi");
    case 320:
        return QStringLiteral("xhdpi");
    case 480:
        return QStringLiteral("xxhdpi");
    case 640:
        return QStringLiteral("xxxhdpi");
    default:
        return {};
    }
}

QColor ApkIconColor(int density)
{
    // Each known density gets its own colour, and unknown ones get a grey that none of them uses,
    // so a pixel of an extracted icon tells which density it came from.
    switch (density) {
    case 120:
        return QColor(255, 255, 0);
    case 160:
        return QColor(255, 0, 0);
    case 213:
        return QColor(0, 255, 255);
    case 240:
        return QColor(0, 255, 0);
    case 320:
        return QColor(0, 0, 255);
    case 480:
        return QColor(255, 0, 255);
    case 640:
        return QColor(255, 255, 255);
    default:
        return QColor(128, 128, 128);
    }
}

QString BuildApk(const TApkRecipe& recipe, const QString& outDir, const QString& fileName, QString* errorText)
{
    QString error;
    // Every failure goes through this lambda: it records the reason, logs it, copies it to
    // errorText when one is given, and returns the empty path that the caller passes on.
    const auto fail = [&](const QString& reason) {
        error = reason;
        qWarning().noquote() << "BuildApk:" << reason;
        if (errorText)
            *errorText = reason;
        return QString();
    };

    // The project sources exist only here and are deleted on any return, so only the APK in outDir
    // remains afterwards.
    QTemporaryDir work;
    if (!work.isValid())
        return fail(QStringLiteral("no temporary folder"));
    const QString root = work.path() + QLatin1Char('/');
    const bool hasIcon = !recipe.IconDensities.isEmpty() || recipe.XmlIcon;

    // Icons: one PNG per density, solid colour of that density with a dark frame.
    for (int density : recipe.IconDensities) {
        const QString qualifier = ApkDensityName(density);
        if (qualifier.isEmpty())
            return fail(QStringLiteral("unknown icon density %1").arg(density));
        // The side scales from 48 px at 160 dpi with integer division: 320 gives 96, and 213 gives
        // 10224 / 160 = 63.
        const int side = 48 * density / 160;
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(ApkIconColor(density));
        QPainter painter(&image);
        painter.setPen(QColor(0, 0, 0));
        painter.drawRect(0, 0, side - 1, side - 1);
        painter.end();
        const QString path = root + QStringLiteral("res/drawable-%1/ic_launcher.png").arg(qualifier);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!image.save(path, "PNG"))
            return fail(QStringLiteral("cannot write %1").arg(path));
    }
    if (recipe.XmlIcon) {
        const QByteArray shape =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<shape xmlns:android=\"http://schemas.android.com/apk/res/android\" android:shape=\"oval\">\n"
            "  <solid android:color=\"#ff33aa33\"/>\n"
            "</shape>\n";
        if (!WriteFile(root + QStringLiteral("res/drawable/ic_launcher.xml"), shape, &error))
            return fail(error);
    }

    // strings.xml is written only when there is a label, and the manifest names @string/app_name
    // only then, so the reference always has its resource.
    if (!recipe.Label.isEmpty()) {
        const QString strings = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                               "<resources>\n  <string name=\"app_name\">%1</string>\n</resources>\n")
                                    .arg(AaptStringEscape(recipe.Label));
        if (!WriteFile(root + QStringLiteral("res/values/strings.xml"), strings.toUtf8(), &error))
            return fail(error);
    }

    QString application;
    if (!recipe.Label.isEmpty())
        application += QStringLiteral(" android:label=\"@string/app_name\"");
    if (hasIcon)
        application += QStringLiteral(" android:icon=\"@drawable/ic_launcher\"");
    // The final arg call takes two values: the escaped version name fills %3, and the application
    // attributes built above fill %4 unescaped.
    const QString manifest =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\"\n"
                       "    package=\"%1\" android:versionCode=\"%2\" android:versionName=\"%3\">\n"
                       "  <uses-sdk android:minSdkVersion=\"8\" android:targetSdkVersion=\"21\"/>\n"
                       "  <application%4>\n"
                       "    <activity android:name=\".MainActivity\">\n"
                       "      <intent-filter>\n"
                       "        <action android:name=\"android.intent.action.MAIN\"/>\n"
                       "        <category android:name=\"android.intent.category.LAUNCHER\"/>\n"
                       "      </intent-filter>\n"
                       "    </activity>\n"
                       "  </application>\n"
                       "</manifest>\n")
            .arg(XmlEscape(recipe.Package))
            .arg(recipe.VersionCode)
            .arg(AaptStringEscape(recipe.VersionName), application);
    if (!WriteFile(root + QStringLiteral("AndroidManifest.xml"), manifest.toUtf8(), &error))
        return fail(error);
    // aapt's -S needs the res folder to exist even when the recipe has neither label nor icon.
    QDir().mkpath(root + QStringLiteral("res"));

    QStringList args{QStringLiteral("package"), QStringLiteral("-f"),
                     QStringLiteral("-M"),      root + QStringLiteral("AndroidManifest.xml"),
                     QStringLiteral("-S"),      root + QStringLiteral("res"),
                     QStringLiteral("-I"),      FrameworkResApk()};
    if (recipe.PaddingBytes > 0) {
        if (!WritePadding(root + QStringLiteral("assets/padding.bin"), recipe.PaddingBytes, &error))
            return fail(error);
        // Random bytes do not shrink: store them instead of spending time deflating.
        args << QStringLiteral("-A") << root + QStringLiteral("assets") << QStringLiteral("-0")
             << QStringLiteral("bin");
    }

    if (!QDir().mkpath(outDir))
        return fail(QStringLiteral("cannot create %1").arg(outDir));
    const QString name = fileName.isEmpty() ? recipe.Package + QStringLiteral(".apk") : fileName;
    const QString apk = QDir(outDir).absoluteFilePath(name);
    // An APK left over from an earlier run is removed first, so the existence check after aapt
    // passes only for a file written by this run.
    QFile::remove(apk);
    args << QStringLiteral("-F") << apk;

    QProcess aapt;
    aapt.setProcessChannelMode(QProcess::MergedChannels);
    aapt.start(QStringLiteral("aapt"), args);
    if (!aapt.waitForStarted(30000))
        return fail(QStringLiteral("aapt cannot be started: %1").arg(aapt.errorString()));
    aapt.closeWriteChannel();
    // Ten minutes leaves room for large padding assets. A run that does not end is killed and
    // waited for, so aapt does not outlive the call.
    if (!aapt.waitForFinished(10 * 60 * 1000)) {
        aapt.kill();
        aapt.waitForFinished();
        return fail(QStringLiteral("aapt package did not finish"));
    }
    const QString output = QString::fromUtf8(aapt.readAll());
    // A crash, a non-zero exit or a missing output file each count as failure, and the reason
    // carries aapt's merged output.
    if (aapt.exitStatus() != QProcess::NormalExit || aapt.exitCode() != 0 || !QFileInfo::exists(apk))
        return fail(QStringLiteral("aapt package failed (exit %1): %2").arg(aapt.exitCode()).arg(output));
    return apk;
}

}  // namespace testsupport
