#pragma once
// What the pages of the settings dialog share: the path of a library entry, the
// import step of one copied APK, loading an app list with its icons, and the
// layout pieces every page uses.
#include <QList>
#include <QString>

class QFormLayout;
class QHBoxLayout;
class QPushButton;
class QWidget;
class TCheckListPanel;

// Where a library entry lies: dir + name. Empty when the name could reach outside
// the library folder (empty, ".", "..", or holding a separator), so that a bad row
// never makes a delete remove the library folder or something beside it.
QString LibraryEntryPath(const QString& dir, const QString& name);

// Second half of importing one APK that has been copied into the app library under
// its own name: AddApp inspects it and records it; on success the copy is renamed to
// its stored name (MakeStoreFileName), replacing a stale file of that name. A failed
// insert leaves the copy under its plain name. True when the app was recorded.
bool ImportCopiedApk(const QString& appLibraryDir, const QString& apkName, const QString& iconDir);

// Deletes the stored file of a library app (appLibraryDir + MakeStoreFileName(apkName)).
void DeleteStoredApk(const QString& appLibraryDir, const QString& apkName);

// Deletes the apps of the given rows of an app list, from the last row to the first:
// the record, the stored file and the row go (the cached icon stays: other apps of
// the package may use it). A row whose record stays is kept, and failure, with %1
// for its name, goes to the trace.
void DeleteAppRows(TCheckListPanel* list, const QList<int>& rows, const QString& appLibraryDir,
                   const QString& failure);

// The columns of an app list (name, group name, hidden group id, hidden app id).
void SetAppListColumns(TCheckListPanel* list, const QString& name, int nNameWidth, const QString& group,
                       const QString& groupId, const QString& appId);

// Fills an app list from the library: every app (groupId blank or "0") or one
// group's, each row with its cached icon or the default app icon. Cells: ApkName,
// GroupName, GroupId, AppId.
void LoadAppListInto(TCheckListPanel* list, const QString& groupId, const QString& iconDir);

// Column indexes of the app lists.
enum TAppListColumn { alcApkName = 0, alcGroupName = 1, alcGroupId = 2, alcAppId = 3 };
// Column indexes of the file list.
enum TFileListColumn { flcFileName = 0, flcFileSize = 1, flcFileId = 2 };

// A command button of the pages (37 pixels high, wide enough for its text).
QPushButton* MakePageButton(const QString& text, QWidget* parent, bool bPrimary = false);

// The layout of a page of fields (options, password): the form at the top, its
// labels right-aligned beside the fields; the caller adds the rows, then the
// page's command button with AddFieldPageButton.
QFormLayout* MakeFieldPage(QWidget* page);
// The command button below the form, lined up with the fields; the rest of the
// page stays empty.
QPushButton* AddFieldPageButton(QWidget* page, QFormLayout* form, const QString& text);
