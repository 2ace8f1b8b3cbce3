/*
 * Reads the package manager's text output to learn installed version codes. ParseVersionList turns
 * a whole package listing into a name-to-code table, and the table counts only when every package
 * line carried a readable code. ParseDumpsysVersionCode finds one package's code inside the
 * "Packages:" section of a per-package dump.
 */
#include "device/InstalledVersions.h"

#include <QStringList>
#include <QStringView>

TInstalledVersions ParseVersionList(const QString& output)
{
    TInstalledVersions versions;
    // Set as soon as any package line has no readable versionCode field; one such line empties the
    // whole result below.
    bool nameOnly = false;
    for (QStringView line : QStringView(output).split(u'\n')) {
        line = line.trimmed();
        if (!line.startsWith(u"package:"))
            continue;
        // "package:com.example.app versionCode:12", perhaps with more fields (uid:...).
        const QList<QStringView> fields = line.mid(8).split(u' ', Qt::SkipEmptyParts);
        if (fields.isEmpty())
            continue;
        bool found = false;
        for (const QStringView field : fields.mid(1)) {
            if (!field.startsWith(u"versionCode:"))
                continue;
            bool ok = false;
            const qint64 code = field.mid(12).toLongLong(&ok);
            if (ok) {
                versions.Codes.insert(fields.first().toString(), code);
                found = true;
            }
        }
        nameOnly = nameOnly || !found;
    }
    // An older pm that ignored the option lists names without codes; one that refused
    // it printed no package line at all. Either way the list says nothing of versions.
    versions.Listed = !versions.Codes.isEmpty() && !nameOnly;
    if (!versions.Listed)
        versions.Codes.clear();
    return versions;
}

std::optional<qint64> ParseDumpsysVersionCode(const QString& output, const QString& package)
{
    const QString header = QStringLiteral("Package [") + package + QLatin1Char(']');
    bool inPackages = false;
    bool inPackage = false;
    for (QStringView line : QStringView(output).split(u'\n')) {
        // Judged before trimming: a line that is neither indented nor blank starts a new section,
        // which also closes any package block.
        const bool topLevel = !line.startsWith(u' ') && !line.trimmed().isEmpty();
        line = line.trimmed();
        if (topLevel) {
            inPackages = line == u"Packages:";
            inPackage = false;
            continue;
        }
        if (!inPackages)
            continue;
        if (line.startsWith(u"Package [")) {
            // The closing bracket in header keeps "Package [a.bc]" from matching a search for
            // "a.b".
            inPackage = line.startsWith(header);
            continue;
        }
        if (!inPackage || !line.startsWith(u"versionCode="))
            continue;
        // "versionCode=12 minSdk=21 targetSdk=28"
        const QStringView value = line.mid(12).split(u' ').first();
        bool ok = false;
        const qint64 code = value.toLongLong(&ok);
        if (ok)
            return code;
    }
    return std::nullopt;
}
