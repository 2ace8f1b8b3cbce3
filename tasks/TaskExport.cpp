/*
 * Builds CSV text from task rows and writes it. Field guards and quotes one value, Line joins a
 * record's fields and ends it with CR LF, and TaskRowsCsv fills the fixed column layout for each
 * row. ExportTaskRowsCsv puts the byte-order mark in front and writes the bytes through QSaveFile.
 */
#include "tasks/TaskExport.h"

#include <QRegularExpression>
#include <QSaveFile>

namespace {

QString IsoTime(const QDateTime& time)
{
    // An invalid time gives an empty field.
    if (!time.isValid())
        return QString();
    const QDateTime local = time.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

QString Field(QString text)
{
    if (!text.isEmpty()) {
        const QChar first = text.front();
        // The apostrophe is added before quoting, so a field that also needs quotes keeps it
        // inside them: -1,2 becomes "'-1,2".
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-')
            || first == QLatin1Char('@') || first.category() == QChar::Other_Control)
            text.prepend(QLatin1Char('\''));
    }
    // A leading or trailing space forces quotes as well, and inner quotes are doubled: a"b becomes
    // "a""b".
    if (text.contains(QLatin1Char('"')) || text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('\n'))
        || text.contains(QLatin1Char('\r')) || text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '))) {
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

QString Line(const QStringList& fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& f : fields)
        quoted.append(Field(f));
    return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

}  // namespace

QString TaskRowsCsv(const QList<TTaskInfo>& rows, const QStringList& captions)
{
    QStringList header = captions;
    // Captions are padded with empty names and then cut to csvColumnCount, so the header has
    // exactly as many fields as each row.
    while (header.size() < csvColumnCount)
        header.append(QString());
    QString text = Line(header.mid(0, csvColumnCount));
    for (const TTaskInfo& row : rows) {
        QStringList f(csvColumnCount);
        f[csvTablet] = row.DeviceLabel();
        f[csvSerial] = row.DeviceId;
        // A batch or step number of zero leaves the field empty instead of writing 0 or 0/n.
        f[csvBatch] = row.BatchId > 0 ? QString::number(row.BatchId) : QString();
        f[csvStep] = row.StepNo > 0 ? QStringLiteral("%1/%2").arg(row.StepNo).arg(row.StepCount) : QString();
        f[csvFile] = row.ItemText();
        f[csvTask] = row.SentenceText();
        f[csvState] = row.StateText();
        f[csvResult] = row.ResultText();
        f[csvStarted] = IsoTime(row.StartTime);
        f[csvEnded] = IsoTime(row.EndTime);
        f[csvReason] = row.ReasonText();
        // Detail becomes one field: blank lines are dropped and each line is trimmed, so
        // "a\r\n\r\n  b" gives "a | b".
        QStringList detail =
            row.DetailText().split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts);
        for (QString& line : detail)
            line = line.trimmed();
        f[csvDetail] = detail.join(QStringLiteral(" | "));
        text += Line(f);
    }
    return text;
}

bool ExportTaskRowsCsv(const QString& fileName, const QList<TTaskInfo>& rows, const QStringList& captions,
                       QString* error)
{
    QSaveFile file(fileName);
    // The mark goes in as raw bytes ahead of the UTF-8 text, because TaskRowsCsv returns the text
    // without it.
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += TaskRowsCsv(rows, captions).toUtf8();
    // QSaveFile writes to a temporary file and replaces fileName only on commit, so a short write
    // or a failed commit leaves any earlier file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
