#include "SetupCommandLine.h"

#include <QDir>

QString InstallDirFromPath(const QString& path, const QString& cwd)
{
    if (path.isEmpty())
        return QString();
    QString dir = QDir::cleanPath(QDir(cwd).absoluteFilePath(path));
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

TSetupOptions ParseSetupCommandLine(const QStringList& args, const QString& cwd)
{
    TSetupOptions options;
    QString folder;
    for (const QString& arg : args) {
        if (arg == QLatin1String("--version")) {
            options.ShowVersion = true;
        } else if (arg.compare(QLatin1String("s"), Qt::CaseInsensitive) == 0) {
            options.Silent = true;
        } else if (folder.isEmpty() && arg.size() >= 4) {
            // The first argument long enough to be a folder; shorter ones are ignored.
            folder = arg;
        }
    }
    options.InstallDir = InstallDirFromPath(folder, cwd);
    return options;
}
