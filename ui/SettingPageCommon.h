#pragma once
// What the pages of the settings dialog share: deleting apps, loading an app list
// with its icons, and the layout pieces every page uses.
#include <QList>
#include <QString>

#include <functional>

#include "data/LibraryService.h"

class QFormLayout;
class QHBoxLayout;
class QPushButton;
class QWidget;
class TCheckListPanel;
class TSettingJobRunner;

// Deletes the apps of the given rows of an app list as a library job (their rows,
// stored files and list rows go; the cached icons stay: other apps of a package may
// use them). Rows whose app could not be deleted stay, and a notice names them with
// the reason. after runs once the job has ended.
void RunAppDelete(TSettingJobRunner* runner, TCheckListPanel* list, const QList<int>& rows,
                  const std::function<void()>& after = {});

// Removes from list the rows whose entries (rows[i] -> results[i]) the job did.
void RemoveDoneRows(TCheckListPanel* list, const QList<int>& rows, const QList<TLibraryStepResult>& results);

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
