/*
 * Captures diagnostic messages of the "kestro" category for the lifetime of one object by
 * installing a process-wide message handler and enabling the category's debug level. Lines go into
 * a function-local static list guarded by a static mutex, so the handler can append from any
 * thread while Lines() and Contains() read a copy taken under the lock. The constructor empties
 * the list, so only messages sent after construction count, and the destructor puts back the
 * previous handler and clears the filter rules.
 */
#pragma once
// Collects the lines of the program's diagnostic category ("kestro") while alive,
// from every thread.
//
//   TTraceCapture trace;
//   ...;
//   EXPECT_TRUE(trace.Contains("Unable to write to"));
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

namespace testsupport {

class TTraceCapture
{
public:
    TTraceCapture()
    {
        {
            // Cleared under the lock because a message from another thread may arrive at any time.
            QMutexLocker lock(&Mutex());
            LinesStore().clear();
        }
        QLoggingCategory::setFilterRules(QStringLiteral("kestro.debug=true"));
        m_Previous = qInstallMessageHandler(&TTraceCapture::Handler);
    }
    ~TTraceCapture()
    {
        qInstallMessageHandler(m_Previous);
        QLoggingCategory::setFilterRules(QString());
    }
    TTraceCapture(const TTraceCapture&) = delete;
    TTraceCapture& operator=(const TTraceCapture&) = delete;

    static QStringList Lines()
    {
        QMutexLocker lock(&Mutex());
        // Returns a copy, so callers iterate without holding the lock while the handler keeps
        // appending.
        return LinesStore();
    }
    // Whether a line holds text.
    static bool Contains(const QString& text)
    {
        for (const QString& line : Lines()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

private:
    static void Handler(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        // context.category is a C string, so it is wrapped in a byte array for a content
        // comparison rather than a pointer comparison.
        if (QByteArray(context.category) == "kestro") {
            QMutexLocker lock(&Mutex());
            LinesStore().append(text);
        }
    }
    static QMutex& Mutex()
    {
        // Function-local statics are created on first use, so the handler finds them ready even if
        // it runs before any other member.
        static QMutex mutex;
        return mutex;
    }
    static QStringList& LinesStore()
    {
        static QStringList lines;
        return lines;
    }
    QtMessageHandler m_Previous = nullptr;
};

}  // namespace testsupport
