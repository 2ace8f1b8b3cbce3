#pragma once
// Real APK files for tests and benchmarks, built with the Android asset packaging
// tool (aapt package) against the framework resources of Debian's
// android-framework-res package, so that aapt dump badging, 7z and adb install see
// genuine archives.
#include <QColor>
#include <QList>
#include <QString>

namespace testsupport {

struct TApkRecipe
{
    QString Package = QStringLiteral("com.example.app");
    QString VersionName = QStringLiteral("1.0");
    int VersionCode = 1;
    // Application label (any text: apostrophes, quotes, Chinese); empty: no label at all.
    QString Label;
    // Launcher icon densities in dpi (120, 160, 213, 240, 320, 480, 640), one PNG each,
    // 48 px at 160 dpi and scaled with the density; empty: no PNG icon.
    QList<int> IconDensities;
    // Adds an XML drawable (a shape, no readable image) as the icon of the default
    // density. With IconDensities as well, the PNGs are the same resource at their
    // densities; aapt then reports the XML for 160 only when no 160 PNG exists
    // (XmlIcon with {320} lists the XML first, then the PNG).
    bool XmlIcon = false;
    // Size of an incompressible asset stored in the APK, to make big APKs.
    qint64 PaddingBytes = 0;
};

// Builds the APK described by recipe as outDir/fileName (default: Package + ".apk") and
// returns its full path. On failure returns empty text and, when errorText is given,
// the reason (the tool's output included); the reason also goes to the test log.
QString BuildApk(const TApkRecipe& recipe, const QString& outDir, const QString& fileName = {},
                 QString* errorText = nullptr);

// The solid colour of the PNG icon drawn for a density, so tests can tell which
// density ended up somewhere.
QColor ApkIconColor(int density);

// Folder name suffix of a density ("mdpi" for 160); empty for an unknown density.
QString ApkDensityName(int density);

// The framework resources aapt links against (KESTRO_FRAMEWORK_RES overrides the
// Debian location).
QString FrameworkResApk();

}  // namespace testsupport
