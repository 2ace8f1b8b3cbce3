#pragma once
// The group chooser: a list of the library's app groups from which the operator
// picks one (the settings dialog asks for a target group with it).
//
// exec() ends with 1 (OK, a group was chosen) or 2 (cancel, Escape or the
// window's close control). m_strGroupId and m_strGroupName are set only on OK.
#include <QDialog>
#include <QString>

class QPushButton;
class TCheckListPanel;

class TFormGroupSelect : public QDialog
{
    Q_OBJECT
public:
    explicit TFormGroupSelect(QWidget* parent = nullptr);

    QString m_strGroupId;
    QString m_strGroupName;

    // OK: takes the selected group and closes, or asks for a selection and stays open.
    void BtnOkClick();

    TCheckListPanel* GroupList() const { return m_ListGroup; }
    QPushButton* OkButton() const { return m_BtnOk; }
    QPushButton* CancelButton() const { return m_BtnCancel; }

public slots:
    void reject() override;

private:
    TCheckListPanel* m_ListGroup = nullptr;
    QPushButton* m_BtnOk = nullptr;
    QPushButton* m_BtnCancel = nullptr;
};
