/*
 * Turns Setup's arguments into TSetupOptions in one pass, then checks the folder words it
 * collected. The loop only sorts words into flags, a first unknown option and folder candidates.
 * After the loop, errors are reported in a fixed order: an unknown option first, then more than
 * one folder, then an empty folder name or one with a control character. A single valid folder is
 * made absolute and given a trailing '/' by InstallDirFromPath.
 */
#include "setup/SetupCommandLine.h"

#include <QDir>

#include <algorithm>

QString InstallDirFromPath(const QString& path, const QString& cwd)
{
    // An empty path gives an empty result, which TSetupOptions reads as no folder named.
    if (path.isEmpty())
        return QString();
    // cleanPath drops any trailing '/', so it is added back below. Example: cwd "/home/u" and path
    // "../srv//k/" give "/home/srv/k", then "/home/srv/k/"; "/" stays "/" and gets no second
    // slash.
    QString dir = QDir::cleanPath(QDir(cwd).absoluteFilePath(path));
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

TSetupOptions ParseSetupCommandLine(const QStringList& args, const QString& cwd)
{
    TSetupOptions options;
    QStringList folders;
    // Once set, every later word is a folder, even "s", "--help" or another "--".
    bool optionsEnded = false;
    for (const QString& arg : args) {
        if (optionsEnded) {
            folders.append(arg);
        } else if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (arg == QLatin1String("--version")) {
            options.ShowVersion = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.ShowHelp = true;
        } else if (arg.startsWith(QLatin1Char('-'))) {
            // Only the first unknown option is kept, but the loop goes on, so a later --help or
            // --version still sets its flag; main checks those flags before Error.
            if (options.Error.isEmpty())
                options.Error = QStringLiteral("unknown option %1").arg(arg);
        } else if (arg.compare(QLatin1String("s"), Qt::CaseInsensitive) == 0) {
            options.Silent = true;
        } else {
            folders.append(arg);
        }
    }
    if (!options.Error.isEmpty())
        return options;
    if (folders.size() > 1) {
        options.Error = QStringLiteral("more than one folder: %1").arg(folders.join(QStringLiteral(", ")));
        return options;
    }
    if (folders.size() == 1) {
        const QString& folder = folders.first();
        // The empty check comes first, so a name of blanks or tabs only, such as "\t", is reported
        // as empty rather than as holding a control character.
        const bool control =
            std::any_of(folder.begin(), folder.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
        if (folder.trimmed().isEmpty())
            options.Error = QStringLiteral("the folder name is empty");
        else if (control)
            options.Error = QStringLiteral("the folder name holds a control character");
        else
            options.InstallDir = InstallDirFromPath(folder, cwd);
    }
    return options;
}

QString SetupUsage()
{
    return QStringLiteral("Usage: Setup [s] [FOLDER]\n"
                          "       Setup --help | --version\n"
                          "\n"
                          "Installs Kestro for the user who runs it (never through sudo).\n"
                          "\n"
                          "  s        install without a window and start Kestro; report on stderr\n"
                          "  FOLDER   the installation folder (relative to the current folder when not\n"
                          "           absolute): a new or empty folder, or an earlier installation.\n"
                          "           Default: the earlier installation, else /opt/Kestro when it may\n"
                          "           be written, else ~/.local/opt/Kestro\n"
                          "  --       what follows is the folder, even when it starts with '-'\n"
                          "\n"
                          "Exit codes: 0 installed, 2 damaged package, 3 missing packages, 4 unusable\n"
                          "folder, 5 failed (nothing changed), 6 interrupted (nothing changed), 7 wrong\n"
                          "command line, 8 the folder is being installed or removed by another run,\n"
                          "9 run as root for another user.\n");
}
