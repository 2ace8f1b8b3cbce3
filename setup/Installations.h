#pragma once
// The installations of Kestro this user has: a folder is one when it holds Setup's
// list (InstallList.h), or, made before Setup kept lists, when a record names it and
// it holds both programs. A file's name alone never makes a folder an installation.
#include "platform/DesktopShell.h"

#include <QList>
#include <QString>

// Whether the record names exactly folder (a folder as ResolvedFolder gives it) as its
// installation and its uninstaller.
bool RecordNamesFolder(const platform::TUninstallRecord& record, const QString& folder);
// The records that name folder (one normally; an older installer's record beside it).
QList<platform::TUninstallRecord> RecordsNaming(const QString& folder);

// Whether folder holds an installation (see above).
bool IsInstallation(const QString& folder);

struct TInstallation
{
    QString Folder;  // resolved, ending in '/'
    platform::TUninstallRecord Record;
};
// This user's installations that a record names, the most recently written first.
QList<TInstallation> FindInstallations();

// The folder the installation goes to when the operator chooses chosen in the folder
// chooser: chosen itself when it already holds an installation, or when it is empty
// and named after the product; else the product's folder inside it.
QString FolderForChoice(const QString& chosen);

// The name the launchers of an installation of title into folder are filed under:
// the one its record keeps on an update, the title itself for the first installation,
// and the title with a key of the folder for a second copy beside another one.
QString LauncherNameFor(const QString& title, const QString& folder);
// The name the operator reads for that installation: the title, and for a second copy
// the title with its folder.
QString ShownTitleFor(const QString& title, const QString& launcherName, const QString& folder);
