#pragma once
// The group editor: creates an app group (m_strGroupId empty) or renames the
// group m_strGroupId. The caller sets m_strGroupId and, when renaming, the
// current name (SetGroupName) before exec().
//
// exec() ends with 1 once the group was stored, or 2 (cancel, Escape or the
// window's close control). GroupName() is the stored name (trimmed).
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class TFormGroupEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TFormGroupEdit(QWidget* parent = nullptr);

    // Empty: create a new group; else the id of the group to rename.
    QString m_strGroupId;

    void SetGroupName(const QString& name);
    // The name box's text, trimmed.
    QString GroupName() const;

    // OK: trims the name, then creates or renames the group; closes when stored,
    // else tells the operator why and stays open with the name.
    void BtnOkClick();

    QLineEdit* NameEdit() const { return m_EditGroupName; }
    QPushButton* OkButton() const { return m_BtnOk; }
    QPushButton* CancelButton() const { return m_BtnCancel; }

public slots:
    void reject() override;

private:
    QLabel* m_LabelGroupName = nullptr;
    QLineEdit* m_EditGroupName = nullptr;
    QPushButton* m_BtnOk = nullptr;
    QPushButton* m_BtnCancel = nullptr;
};
