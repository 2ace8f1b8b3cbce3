#pragma once
// Page 5 of the settings dialog: the tablets' hand-given numbers. A grid of the
// connected tablets (in the order of their tiles) followed by every other stored
// number; only the number column is edited, digits only. An edit starts on a
// double-click, F2 or Enter (a key alone renumbers nothing); every keystroke is
// stored at once, the tiles of that tablet showing the new number; an emptied cell
// removes the number; Escape puts back the number the tablet had before the edit.
#include <QTableWidget>
#include <QWidget>

#include <optional>

class QPushButton;
class TDevice;

// The grid itself: an edit started on another column of a row edits that row's
// number cell.
class TDeviceNoGrid : public QTableWidget
{
    Q_OBJECT
public:
    using QTableWidget::QTableWidget;

signals:
    // The edit was abandoned (Escape): the cell shows its old text again.
    void EditReverted();

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
};

class TSettingPageDeviceNo : public QWidget
{
    Q_OBJECT
public:
    // Columns of the grid.
    enum TColumn { gcRowNo = 0, gcDeviceId = 1, gcDeviceNo = 2, gcConnectState = 3 };
    // The most digits a number may have (it must stay a whole number of the tiles).
    static constexpr int kMaxDigits = 9;

    explicit TSettingPageDeviceNo(QWidget* parent = nullptr);

    // The registry whose tiles are listed and follow the numbers (may be null).
    void SetDevice(TDevice* device) { m_Device = device; }

    // Each showing of the dialog: connected tablets first, then the other stored numbers.
    void FillDeviceGrid();
    // An editor opened on the number cell of a row: what the tablet has now is kept
    // for Escape.
    void DeviceNoEditStarted(int nRow);
    // The number cell of a row now reads text (each keystroke): stored at once; an
    // empty text removes the tablet's number.
    void DeviceNoEdited(int nRow, const QString& text);
    // Escape: the tablet gets back the number it had when the edit started.
    void DeviceNoEditReverted();
    // No change can be stored (the database can only be read): no edit starts.
    void SetReadOnly(bool bReadOnly);
    // Button "clear all": after confirmation every stored number is deleted.
    void ActionClearAllExecute();

    TDeviceNoGrid* Grid() const { return m_Grid; }
    QPushButton* ClearAllButton() const { return m_BtnClearAll; }

private:
    void SetRow(int nRow, const QString& rowNo, const QString& deviceId, const QString& deviceNo, const QString& state);
    void ResetToEmptyRow();
    QString SerialOf(int nRow) const;
    // Stores text as the number of serial (empty: removes it) and updates its tiles.
    bool StoreNumber(const QString& serial, const QString& text);

    TDevice* m_Device = nullptr;
    TDeviceNoGrid* m_Grid = nullptr;
    QPushButton* m_BtnClearAll = nullptr;
    QString m_strEditSerial;                // the tablet whose number is being edited
    std::optional<QString> m_EditOriginal;  // its number when the edit started (none: it had none)
};
