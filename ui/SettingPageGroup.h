#pragma once
// Page 1 of the settings dialog: app groups. At the left the two views (all apps,
// app groups) over the list of groups with the buttons to create, rename and delete
// a group; at the right the apps of the chosen view, which can be moved to another
// group or deleted from the library.
#include <QString>
#include <QWidget>

class QPushButton;
class TCheckListPanel;
class TMenuEntry;
class TSettingJobRunner;

class TSettingPageGroup : public QWidget
{
    Q_OBJECT
public:
    explicit TSettingPageGroup(QWidget* parent = nullptr);

    // The icon cache folder, ending in '/'.
    void SetAppIconPath(const QString& path) { m_strAppIconPath = path; }

    // No change can be stored (the database can only be read): the buttons wait.
    void SetReadOnly(bool bReadOnly);
    // Runs the deletes of this page (a group with its apps, apps) behind a progress window.
    TSettingJobRunner* Runner() const { return m_Runner; }

    // Reloads the group list (no group is selected afterwards).
    void LoadGroupList();
    // Reloads the right-hand list: every app for a blank id or "0", else the group's.
    void LoadGroupAppList(const QString& groupId);

    // "All apps": marked, the right-hand list shows every app.
    void ActionAllAppExecute();
    // "App groups": marked (choosing a group in the list does this too).
    void ActionAppGroupExecute();
    // A group chosen in the list: the right-hand list shows its apps under its name.
    void GroupSelected(int nRow);
    void ActionNewGroupExecute();
    void ActionUpdateGroupExecute();
    // After confirmation: the group, its apps and their stored files are deleted.
    void ActionDeleteGroupExecute();
    // The checked apps move to a group chosen in the group chooser.
    void ActionAddToGroupExecute();
    // After confirmation the checked apps leave the library (not only the group).
    void ActionAppDeleteFromGroupExecute();

    TMenuEntry* AllAppTab() const { return m_TabAllApp; }
    TMenuEntry* AppGroupTab() const { return m_TabAppGroup; }
    TCheckListPanel* GroupList() const { return m_ListGroup; }
    TCheckListPanel* GroupAppList() const { return m_ListGroupApp; }
    // The group whose apps the right-hand list shows; empty for all apps.
    QString ShownGroupId() const { return m_strShownGroupId; }
    QPushButton* CreateGroupButton() const { return m_BtnCreateGroup; }
    QPushButton* UpdateGroupButton() const { return m_BtnUpdateGroup; }
    QPushButton* DeleteGroupButton() const { return m_BtnDeleteGroup; }
    QPushButton* AddToGroupButton() const { return m_BtnAddToGroup; }
    QPushButton* DeleteAppButton() const { return m_BtnDeleteApp; }

private:
    enum TGroupColumn { gcGroupName = 0, gcGroupId = 1 };
    void UpdateButtons();

    QString m_strAppIconPath;
    QString m_strShownGroupId;
    bool m_bIgnoreGroupSelection = false;
    TMenuEntry* m_TabAllApp = nullptr;
    TMenuEntry* m_TabAppGroup = nullptr;
    TCheckListPanel* m_ListGroup = nullptr;
    TCheckListPanel* m_ListGroupApp = nullptr;
    QPushButton* m_BtnCreateGroup = nullptr;
    QPushButton* m_BtnUpdateGroup = nullptr;
    QPushButton* m_BtnDeleteGroup = nullptr;
    QPushButton* m_BtnAddToGroup = nullptr;
    QPushButton* m_BtnDeleteApp = nullptr;
    TSettingJobRunner* m_Runner = nullptr;
    bool m_bReadOnly = false;
};
