#pragma once
// The window shared by the install-app and uninstall-app dialogs: a title bar;
// at the left the all-apps and app-group tabs over the list of groups; at the
// right the library's apps with check boxes (counter and select-all in the
// header bar) and the command button. The two dialogs differ in their texts,
// their columns, what a row shows and what the command collects.
//
// The lists are filled when the window is first shown, so the opener sets
// m_strAppIconPath after creating the dialog. exec() ends with 1 (the command
// collected at least one app) or 2 (cancel: Escape or the window's close control).
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include "ui/CheckListPanel.h"

struct TApkInfo;
class QPushButton;
class QVBoxLayout;
class TMenuEntry;
class TTitlePanel;

// ---- Parts the program's dialogs share --------------------------------------------

// The command button across a dialog's bottom, 37 pixels high whatever minimum
// height the style sheet gives buttons: a strip of that height that the button fills.
QWidget* CommandBar(QPushButton* button, QWidget* parent);

// ---- The install and uninstall window -------------------------------------------

class TFormAppSelectBase : public QDialog
{
    Q_OBJECT
public:
    // The app icon cache (icons by package name); set before the window is shown.
    QString m_strAppIconPath;

    // All-apps tab: current, header ALL_APP, every app listed.
    void TabAllAppClick();
    // App-group tab: current; the list stays as it is.
    void TabAppGroupClick();
    // A group chosen in the group list: its apps, its name as the header caption.
    void SelectGroup(int nRow);
    // The command button (install / uninstall).
    virtual void BtnCommandClick() = 0;

    TTitlePanel* TitlePanel() const { return m_PanelTitle; }
    TMenuEntry* AllAppTab() const { return m_TabAllApp; }
    TMenuEntry* AppGroupTab() const { return m_TabAppGroup; }
    TCheckListPanel* GroupList() const { return m_ListGroup; }
    TCheckListPanel* AppList() const { return m_ListApp; }
    QPushButton* CommandButton() const { return m_BtnCommand; }
    // The group whose apps are listed ("0": all apps).
    QString ShownGroupId() const { return m_strShownGroupId; }

public slots:
    void reject() override;

protected:
    struct TTexts
    {
        QString Title;
        QString MenuAllApp;
        QString MenuAppGroup;
        QString Counter;       // one %d
        QString AllAppHeader;  // header caption while every app is listed
        QString Command;
    };

    TFormAppSelectBase(const TTexts& texts, const QList<TListColumn>& columns, QWidget* parent);

    // One row for an app of the library.
    virtual void AddAppRow(const TApkInfo& app, const QIcon& icon) = 0;
    // The texts of one column of every ticked row, in list order.
    QStringList CheckedCells(int nColumn) const;
    // Puts a widget of the dialog's own between the app list and the command button.
    void AddAboveCommand(QWidget* widget);

    void showEvent(QShowEvent* event) override;

private:
    void LoadGroups();
    // Fills the app list with the apps of a group ("0": every app).
    void LoadApps(const QString& groupId);

    TTexts m_Texts;
    TTitlePanel* m_PanelTitle = nullptr;
    TMenuEntry* m_TabAllApp = nullptr;
    TMenuEntry* m_TabAppGroup = nullptr;
    TCheckListPanel* m_ListGroup = nullptr;
    TCheckListPanel* m_ListApp = nullptr;
    QPushButton* m_BtnCommand = nullptr;
    QVBoxLayout* m_RightPane = nullptr;
    QString m_strShownGroupId;
    bool m_bLoaded = false;
};
