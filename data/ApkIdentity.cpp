#include "data/ApkIdentity.h"

#include "data/AppBusiness.h"
#include "foundation/RunCommand.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// One quoted field of the package line; a field name must stand on its own, since
// "compileSdkVersionCodename='10'" also ends in "name='".
std::optional<QString> Field(const QString& line, const QString& name)
{
    const QRegularExpression re(QStringLiteral("(?:^|\\s)") + QRegularExpression::escape(name)
                                + QStringLiteral("='([^']*)'"));
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

}  // namespace

std::optional<TApkIdentity> ParseApkIdentity(const QString& badging)
{
    for (const QString& rawLine : badging.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (!line.startsWith(QLatin1String("package:")))
            continue;
        const std::optional<QString> name = Field(line, QStringLiteral("name"));
        const std::optional<QString> code = Field(line, QStringLiteral("versionCode"));
        if (!name || name->isEmpty() || !code)
            return std::nullopt;
        TApkIdentity identity;
        identity.Package = *name;
        if (!code->isEmpty()) {
            bool ok = false;
            identity.VersionCode = code->toLongLong(&ok);
            if (!ok)
                return std::nullopt;
        }
        return identity;
    }
    return std::nullopt;
}

std::optional<TApkIdentity> ReadApkIdentity(const QString& apkFile)
{
    // aapt names the file it cannot read in an error text, never in a package line.
    const QString badging =
        RunCommand(ToolPath(QStringLiteral("aapt")), {QStringLiteral("dump"), QStringLiteral("badging"), apkFile},
                   ToolTimeoutMs(), true);
    return ParseApkIdentity(badging);
}
