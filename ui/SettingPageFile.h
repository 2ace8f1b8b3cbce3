#pragma once
// Page 2 of the settings dialog: the file library. Import files (with their size
// text) and whole folders (size "0", the folder icon), delete checked entries with
// their file or whole tree.
#include <QWidget>

class QPushButton;
class TCheckListPanel;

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

    TCheckListPanel* FileList() const { return m_ListFile; }
    QPushButton* ImportFileButton() const { return m_BtnImportFile; }
    QPushButton* ImportPathButton() const { return m_BtnImportPath; }
    QPushButton* DeleteButton() const { return m_BtnDelete; }

private:
    TCheckListPanel* m_ListFile = nullptr;
    QPushButton* m_BtnImportFile = nullptr;
    QPushButton* m_BtnImportPath = nullptr;
    QPushButton* m_BtnDelete = nullptr;
};
