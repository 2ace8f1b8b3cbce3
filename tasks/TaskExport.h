#pragma once
// The task list as a CSV file for a spreadsheet: UTF-8 with a byte-order mark (so
// spreadsheets read Chinese correctly), CR LF line ends, every field quoted where
// needed, times in ISO 8601 with their offset from UTC.
#include <QList>
#include <QString>
#include <QStringList>

#include "tasks/TaskList.h"

// The columns of the file, in order.
enum TCsvColumn {
    csvTablet,  // number, else serial
    csvSerial,
    csvBatch,
    csvStep,  // "2/5"
    csvFile,
    csvTask,
    csvState,
    csvResult,
    csvStarted,
    csvEnded,
    csvReason,
    csvDetail,  // adb's words, lines joined by " | "
    csvColumnCount
};

// The file's text (without the byte-order mark): a header line of the captions
// (csvColumnCount of them, in TCsvColumn order), then one line per row. A field
// that a spreadsheet would take for a formula (it begins with =, +, -, @ or a
// control character) is prefixed with an apostrophe, so text from a tablet or a
// file name never runs as one.
QString TaskRowsCsv(const QList<TTaskInfo>& rows, const QStringList& captions);

// Writes TaskRowsCsv to the file, whole or not at all. False with the reason when
// it cannot be written.
bool ExportTaskRowsCsv(const QString& fileName, const QList<TTaskInfo>& rows, const QStringList& captions,
                       QString* error = nullptr);
