#pragma once
// The tiles of the device view as a Qt model: one row per registered tablet,
// carrying the serial (sub-item 0), the hub position index as text (sub-item 1),
// the hand-given number text (sub-item 2, the sort key), the tile picture, the
// tablet's connection and the operator's tick. Only tablets that can take a batch
// (dcReady) can be ticked: a tick of another tile is refused, and a ticked tile
// whose tablet stops being ready loses its tick. Lives on the user-interface
// thread; the registry changes it there through queued calls.
#include <QAbstractListModel>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include "DeviceParsers.h"

struct TDeviceTile
{
    QString DeviceId;     // sub-item 0
    int DeviceIndex = 0;  // sub-item 1 (shown as decimal text)
    QString NumberText;   // sub-item 2: the number as the dictionary holds it, empty without one
    int ImageIndex = 0;   // the tile's picture slot, unique for the life of the registry
    QImage Image;
    TDeviceConnection Connection = dcReady;
    bool Checked = false;
};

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

private:
    QList<TDeviceTile> m_Tiles;
};
