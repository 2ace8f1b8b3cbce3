/*
 * Reads up to five USB port values from the config file once at construction, skipping empty ones,
 * and maps a real port number to its position by text lookup.
 */
#include "usb/UsbMapping.h"

#include "foundation/IniFile.h"
#include "foundation/SettingKeys.h"

TUsbMapping::TUsbMapping(const QString& strConfigFile) : m_strConfigFile(strConfigFile)
{
    for (int k = 1; k <= 5; ++k) {
        const QString value =
            IniReadValue(m_strConfigFile, QString::fromLatin1(SettingDef(TSettingKey::UsbPort).Section),
                         SettingName(TSettingKey::UsbPort, k), QString())
                .trimmed();
        if (!value.isEmpty())
            m_UsbMappingList.append(value);
    }
}

int TUsbMapping::GetMappingUsbPort(int nRealUsbPort) const
{
    // indexOf returns -1 for an absent port, so the result is 0; a port at list index 2 yields
    // position 3.
    return int(m_UsbMappingList.indexOf(QString::number(nRealUsbPort))) + 1;
}
