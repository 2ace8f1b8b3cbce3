/*
 * Brackets an APK name's stem before its extension, and maps an extension to a file kind through a
 * fixed table of space-separated extensions.
 */
#include "foundation/LibraryNames.h"

#include <QStringList>

QString MakeStoreFileName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QLatin1Char('[') + name + QLatin1Char(']');
    const QString ext = name.mid(dot);
    // The stem ends at the first occurrence of the last extension: "a.apk.apk" gives ext ".apk"
    // found at 1, so "[a].apk".
    return QLatin1Char('[') + name.left(name.indexOf(ext)) + QLatin1Char(']') + ext;
}

TResType GetResType(const QString& extension)
{
    static const struct
    {
        const char* Extensions;
        TResType Type;
    } kTable[] = {
        {".avi .flv .mp4 .mpg .wmv", rtVideo},
        {".mp3 .wav .mid", rtAudio},
        {".jpg .jpeg .bmp .png .gif .psd", rtImage},
        {".doc .docx .rtf", rtWord},
        {".xls .xlsx", rtExcel},
        {".ppt .pptx", rtPpt},
        {".rar .zip", rtRar},
        {".txt .ini .log", rtTxt},
        {".pdf", rtPdf},
    };
    if (extension.isEmpty())
        return rtFolder;
    const QString ext = extension.toLower();
    for (const auto& row : kTable) {
        // ext must carry its dot; "mp4" without one matches no row and gives rtOther.
        if (QString::fromLatin1(row.Extensions).split(QLatin1Char(' ')).contains(ext))
            return row.Type;
    }
    return rtOther;
}
