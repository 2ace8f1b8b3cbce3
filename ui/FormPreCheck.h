#pragma once
// The box shown before an install or a send when some of the chosen tablets fail a
// check (battery below the setting, less free storage than the batch writes): it
// lists them with their values and lets the operator leave them out (the default),
// go on with every tablet, or cancel the batch.
#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>

#include "tasks/PreCheck.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class TTitlePanel;

class TFormPreCheck : public QDialog
{
    Q_OBJECT
public:
    // What the operator chose (the dialog's result).
    enum TChoice { pcCancel = 2, pcLeaveOut = 3, pcGoOn = 4 };

    // issues: the tablets that fail, as PreCheckDevices lists them; labels: how each
    // tablet is named, by serial (its number, else the serial); nTablets: how many
    // the batch would touch; bytesToWrite: what it writes to each; lowBatteryPercent:
    // the setting the battery was judged by.
    TFormPreCheck(const QList<TPreCheckIssue>& issues, const QHash<QString, QString>& labels, int nTablets,
                  qint64 bytesToWrite, int lowBatteryPercent, QWidget* parent = nullptr);

    TTitlePanel* TitlePanel() const { return m_PanelTitle; }
    QLabel* PromptLabel() const { return m_LabelPrompt; }
    QTreeWidget* List() const { return m_List; }
    QPushButton* LeaveOutButton() const { return m_BtnLeaveOut; }
    QPushButton* GoOnButton() const { return m_BtnGoOn; }
    QPushButton* CancelButton() const { return m_BtnCancel; }

public slots:
    void reject() override;

private:
    TTitlePanel* m_PanelTitle = nullptr;
    QLabel* m_LabelPrompt = nullptr;
    QTreeWidget* m_List = nullptr;
    QPushButton* m_BtnLeaveOut = nullptr;
    QPushButton* m_BtnGoOn = nullptr;
    QPushButton* m_BtnCancel = nullptr;
};
