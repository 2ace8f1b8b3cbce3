#pragma once
// Page 2 of the settings dialog: the file library. Import files (with their size
// text) and whole folders (size "0", the folder icon), delete checked entries with
// their file or whole tree; each runs as a library job on a worker behind a progress
// window (SettingProgressDialog.h), asking before a library file is replaced.
#include <QWidget>

class QPushButton;
class TCheckListPanel;
class TLibraryJob;
class TSettingJobRunner;

class TSettingPageFile : public QWidget
{
    Q_OBJECT
public:
    explicit TSettingPageFile(QWidget* parent = nullptr);

    // Reloads the list from the library.
    void LoadFileList();

    // Button "import files": choose files, copy them into the file library, record each.
    void ActionImportFileExecute();
    // Button "import folder": choose a folder, copy its tree into the file library, record it.
    void ActionImportPathExecute();
    // Button "delete files": after confirmation, every checked entry leaves the library
    // together with its file or folder.
    void ActionDeleteFileExecute();

    // No change can be stored (the database can only be read): the buttons wait.
    void SetReadOnly(bool bReadOnly);

    TSettingJobRunner* Runner() const { return m_Runner; }
    TCheckListPanel* FileList() const { return m_ListFile; }
    QPushButton* ImportFileButton() const { return m_BtnImportFile; }
    QPushButton* ImportPathButton() const { return m_BtnImportPath; }
    QPushButton* DeleteButton() const { return m_BtnDelete; }

private:
    void UpdateButtons();
    // Reloads the list and names what failed under headline.
    void ImportDone(const TLibraryJob& job, const QString& headline);

    TCheckListPanel* m_ListFile = nullptr;
    QPushButton* m_BtnImportFile = nullptr;
    QPushButton* m_BtnImportPath = nullptr;
    QPushButton* m_BtnDelete = nullptr;
    TSettingJobRunner* m_Runner = nullptr;
    bool m_bReadOnly = false;
};
