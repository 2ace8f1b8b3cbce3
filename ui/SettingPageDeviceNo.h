#pragma once
// Page 5 of the settings dialog: the tablets' hand-given numbers. A grid of the
// connected tablets (in the order of their tiles) followed by every other stored
// number; only the number column is edited, digits only, and every keystroke is
// stored at once, the tiles of that tablet showing the new number.
#include <QTableWidget>
#include <QWidget>

class QPushButton;
class TDevice;

// The grid itself: an edit started on another column of a row edits that row's
// number cell.
class TDeviceNoGrid : public QTableWidget
{
    Q_OBJECT
public:
    using QTableWidget::QTableWidget;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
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
    // The number cell of a row now reads text (each keystroke): stored at once.
    void DeviceNoEdited(int nRow, const QString& text);
    // Button "clear all": after confirmation every stored number is deleted.
    void ActionClearAllExecute();

    TDeviceNoGrid* Grid() const { return m_Grid; }
    QPushButton* ClearAllButton() const { return m_BtnClearAll; }

private:
    void SetRow(int nRow, const QString& rowNo, const QString& deviceId, const QString& deviceNo,
                const QString& state);
    void ResetToEmptyRow();

    TDevice* m_Device = nullptr;
    TDeviceNoGrid* m_Grid = nullptr;
    QPushButton* m_BtnClearAll = nullptr;
};
