#pragma once
// The mapping of the PC's own USB ports (root-hub port numbers) to positions 1 to 5,
// from section [USB] of Config.ini: key usbK holds the port at position K. Empty and
// missing keys are skipped, so positions count only the keys that have a value.
// Read once when created; edits take effect when the program starts again.
#include <QString>
#include <QStringList>

class TUsbMapping
{
public:
    explicit TUsbMapping(const QString& strConfigFile);

    // Position (1-based) of the port's decimal text at its first occurrence, 0 when it
    // is not mapped. Textual: a value written "01" does not match port 1.
    int GetMappingUsbPort(int nRealUsbPort) const;

    const QStringList& MappingList() const { return m_UsbMappingList; }

private:
    QString m_strConfigFile;
    QStringList m_UsbMappingList;
};
