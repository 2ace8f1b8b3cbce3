#pragma once
// The tiles of the device view as a Qt model: one row per registered tablet,
// carrying the serial (sub-item 0), the hub position index as text (sub-item 1),
// the hand-given number text (sub-item 2, the sort key), the tile picture, the
// tablet's connection, name and battery, what the batches are doing to it, and the
// operator's tick. Every view of the tablets (large tiles, compact tiles, the list)
// shows this one model; the selection commands live here, not in the views. Only tablets that can take a batch
// (dcReady) can be ticked: a tick of another tile is refused, and a ticked tile
// whose tablet stops being ready loses its tick. Lives on the user-interface
// thread; the registry changes it there through queued calls.
#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "device/DeviceActivity.h"
#include "device/DeviceImage.h"
#include "device/DeviceInfo.h"

// The words the model gives the views for a tablet's state.
struct TTileWords
{
    QString Ready;       // ready and idle
    QString Waiting;     // planned steps waiting for a free place
    QString Failed;      // "failed: <reason>"; %1 the reason
    QString Succeeded;   // the latest batch ended without failure
    QString LowBattery;  // %1 the level
    TTileStateTexts States;
};

// The program's own words, in the two languages it ships.
TTileWords BuiltInTileWords(TTileLanguage language);

struct TDeviceTile
{
    QString DeviceId;     // sub-item 0
    int DeviceIndex = 0;  // sub-item 1 (shown as decimal text)
    QString NumberText;   // sub-item 2: the number as the dictionary holds it, empty without one
    int ImageIndex = 0;   // the tile's picture slot, unique for the life of the registry
    QImage Image;
    TDeviceConnection Connection = dcReady;
    bool Checked = false;
    QString DeviceName;  // "Vendor-Model" once known
    QString Battery;     // level digits once known
    TTileActivity Activity;
    // When its latest screenshot came (TDeviceListModel::Clock; -1: none yet) and how
    // long after the one before it.
    qint64 PictureAtMs = -1;
    qint64 PictureGapMs = 0;
};

// How old a tile's picture is, in the operator's words ("12 s", "3 min"), once it is
// older than three of the gaps between its latest pictures and at least
// kOldPictureMs; empty while it is fresh.
constexpr qint64 kOldPictureMs = 10000;
QString PictureAgeText(qint64 ageMs, qint64 gapMs);

class TDeviceListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles {
        DeviceIdRole = Qt::UserRole + 1,
        DeviceIndexTextRole,
        NumberTextRole,
        ImageIndexRole,
        ConnectionRole,  // TDeviceConnection as int
        DeviceNameRole,
        BatteryLevelRole,  // int percent, -1 when not known
        LowBatteryRole,    // bool: below the low-battery setting
        BusyRole,          // bool: steps of a batch not finished there
        StepTextRole,      // what runs now ("Installing"), or the waiting word
        StepProgressRole,  // "2/5" while busy, else empty
        FailedRole,        // bool: a step of its batches failed since it was last idle
        FailureRole,       // the failure's reason (operator's words)
        StateTextRole,     // one short line: busy step, adb state, failure or ready
        ResultTextRole,    // the latest batch's result: failure reason, succeeded, or empty
        PictureAgeRole,    // a ready tablet's old picture: how old (PictureAgeText), else empty
    };

    explicit TDeviceListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Appends the tile, then sorts the rows again.
    void AddTile(const TDeviceTile& tile);
    // Appends the tiles, then sorts the rows once.
    void AddTiles(const QList<TDeviceTile>& tiles);
    // Removes the last row (in view order) of the serial; false when there is none.
    bool RemoveTile(const QString& deviceId);
    // Announces that the tile of the serial must be drawn again.
    void UpdateTile(const QString& deviceId);
    // Replaces the picture of the tile with that slot; false when no tile has it
    // (the tablet went away meanwhile).
    bool SetTileImage(int imageIndex, const QImage& image);
    // A new connection and picture for the tile with that slot (its tick goes when
    // it can no longer take a batch); false when no tile has it.
    bool SetTileConnection(int imageIndex, TDeviceConnection connection, const QImage& image);
    // The hub position index of the serial's tile, once its port is known.
    void SetTileDeviceIndex(const QString& deviceId, int deviceIndex);
    // New number text for every tile of the serial (the order is kept until Sort).
    void SetDeviceNumberText(const QString& deviceId, const QString& text);
    // Name and battery of the serial's tile, after the record's details changed.
    void SetTileDetails(const QString& deviceId, const QString& name, const QString& battery);
    // What the batches do to each tablet, by serial; tablets missing from the map have
    // nothing going on. Only rows that change are announced.
    void SetActivities(const QHash<QString, TTileActivity>& activities);
    // Below this battery level (percent; 0: never) a tile is marked.
    void SetLowBatteryPercent(int percent);
    int LowBatteryPercent() const { return m_nLowBatteryPercent; }
    // The words of StateTextRole and the tool tips; tiles are drawn again.
    void SetWords(const TTileWords& words);
    const TTileWords& Words() const { return m_Words; }
    // Orders the rows: ascending by number; tiles without a whole number after the
    // numbered ones; equal numbers by serial.
    void Sort();

    int RowOf(const QString& deviceId) const;
    const TDeviceTile& Tile(int row) const { return m_Tiles.at(row); }
    QStringList DeviceIds() const;

    // Tiles whose tablet can take a batch, and the others (waiting: unauthorized,
    // offline, not responding, ...).
    int ReadyCount() const;
    int WaitingCount() const;

    // The operator's selection. Select-all and invert leave tiles that cannot take
    // a batch unticked.
    int GetCheckedCount() const;
    QStringList CheckedDeviceIds() const;
    void SetAllChecked(bool checked);
    void InvertChecked();
    // Ticks these rows (others keep their tick): shift-click ranges and rubber bands.
    // Returns how many were ticked now.
    int CheckRows(const QList<int>& rows);
    // Ticks exactly these rows: the selection a rubber band makes over the one it started from.
    void SetCheckedRows(const QSet<int>& rows);
    // The rows ticked now.
    QSet<int> CheckedRows() const;
    // Ticks exactly the tablets whose latest batch has a failed step, or exactly the
    // tablets no batch is working on (tablets that cannot take a batch never).
    void SelectFailed();
    void SelectIdle();
    // A tile is ticked only when its tablet can take a batch.
    bool CanCheck(int row) const;
    bool IsLowBattery(int row) const;
    QString StateText(int row) const;
    QString ResultText(int row) const;
    QString PictureAgeTextOf(int row) const;
    // The time of the pictures, in ms from any fixed moment (tests give their own).
    void SetClock(std::function<qint64()> clock);

private:
    void SetCheckedAt(int row, bool checked);

    QList<TDeviceTile> m_Tiles;
    int m_nLowBatteryPercent = 15;
    TTileWords m_Words = BuiltInTileWords(TTileLanguage::English);
    std::function<qint64()> m_Clock;
};

// The model's tablets as table columns for the list view: number (with the tick),
// name, serial, battery, state, last result. Holds nothing of its own; sorting
// (SortRole) is by number, text, level or state.
class TDeviceColumnsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum TColumn { colNumber, colName, colSerial, colBattery, colState, colResult, colCount };
    static constexpr int SortRole = Qt::UserRole + 100;

    explicit TDeviceColumnsModel(TDeviceListModel* tiles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void SetHeaders(const QStringList& headers);
    TDeviceListModel* Tiles() const { return m_Tiles; }

private:
    TDeviceListModel* m_Tiles;
    QStringList m_Headers;
    // Across a new order of the tiles: the table's persistent indexes and their serials.
    QModelIndexList m_Before;
    QStringList m_BeforeIds;
};
