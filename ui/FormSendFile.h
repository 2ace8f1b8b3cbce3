#pragma once
// The distribute-file dialog: the operator ticks entries of the file library to
// push to the ticked tablets. m_FileList receives the name of every ticked entry.
// The list is filled when the window is first shown. exec() ends with 1 (at
// least one entry ticked) or 2 (cancel: Escape or the window's close control).
#include <QDialog>
#include <QStringList>

class QPushButton;
class TCheckListPanel;
class TTitlePanel;

class TFormSendFile : public QDialog
{
    Q_OBJECT
public:
    explicit TFormSendFile(QWidget* parent = nullptr);

    // Names of the ticked file-library entries, in list order (filled by the command).
    QStringList m_FileList;

    // Collects the ticked entries and closes with 1; with none ticked it says so and stays open.
    void BtnSendFileClick();

    TTitlePanel* TitlePanel() const { return m_PanelTitle; }
    TCheckListPanel* FileList() const { return m_ListFile; }
    QPushButton* CommandButton() const { return m_BtnSendFile; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadFiles();

    TTitlePanel* m_PanelTitle = nullptr;
    TCheckListPanel* m_ListFile = nullptr;
    QPushButton* m_BtnSendFile = nullptr;
    bool m_bLoaded = false;
};
