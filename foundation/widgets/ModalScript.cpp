/*
 * Lets a test answer the program's modal questions: constructing a TModalScript makes it current,
 * stacked over any earlier one, and its destructor restores the one before, so scripts must end in
 * reverse order of creation. Answers queue per kind and are taken first in, first out by Take,
 * which the choosers, the replace question and the message box call in place of a dialog. Each
 * request is recorded, marked with whether a queued answer met it.
 */
#include "foundation/widgets/ModalScript.h"

#include "foundation/widgets/MessageBox.h"

#include <QMutexLocker>

#include <atomic>

namespace {

// Atomic because Current is read by whichever thread raises a question, the message box included.
std::atomic<TModalScript*> s_pCurrent{nullptr};

}  // namespace

TModalScript::TModalScript() : m_pPrevious(s_pCurrent.exchange(this)) {}

TModalScript::~TModalScript()
{
    s_pCurrent.store(m_pPrevious);
}

TModalScript* TModalScript::Current()
{
    return s_pCurrent.load();
}

TModalScript& TModalScript::AnswerMessage(int result)
{
    QMutexLocker lock(&m_Mutex);
    m_Messages.push_back(result);
    return *this;
}

TModalScript& TModalScript::AnswerFolder(const QString& folder)
{
    QMutexLocker lock(&m_Mutex);
    m_Folders.push_back(folder);
    return *this;
}

TModalScript& TModalScript::AnswerFiles(const QStringList& files)
{
    QMutexLocker lock(&m_Mutex);
    m_Files.push_back(files);
    return *this;
}

TModalScript& TModalScript::AnswerReplace(TReplaceAnswer answer)
{
    QMutexLocker lock(&m_Mutex);
    m_Replaces.push_back(answer);
    return *this;
}

TModalScript& TModalScript::AnswerSaveFile(const QString& file)
{
    QMutexLocker lock(&m_Mutex);
    m_SaveFiles.push_back(file);
    return *this;
}

QList<TModalRequest> TModalScript::Requests() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Requests;
}

int TModalScript::Unanswered() const
{
    QMutexLocker lock(&m_Mutex);
    int count = 0;
    for (const TModalRequest& r : m_Requests)
        count += r.Answered ? 0 : 1;
    return count;
}

int TModalScript::PendingAnswers() const
{
    QMutexLocker lock(&m_Mutex);
    return int(m_Messages.size() + m_Folders.size() + m_Files.size() + m_Replaces.size() + m_SaveFiles.size());
}

TModalRequest TModalScript::Take(TModalRequest request)
{
    QMutexLocker lock(&m_Mutex);
    // An empty queue gives the fallback and marks the request unanswered; a queued empty text
    // still counts as answered.
    auto take = [&request](auto& queue, auto fallback) {
        request.Answered = !queue.empty();
        if (queue.empty())
            return fallback;
        auto value = queue.front();
        queue.pop_front();
        return value;
    };
    switch (request.Kind) {
    case TModalKind::MessageBox:
        // Without a queued answer a message box answers as if closed, for example idNo for Yes/No.
        request.Result = take(m_Messages, MsgBoxCloseResult(request.Flags));
        break;
    case TModalKind::PickFolder: {
        const QString folder = take(m_Folders, QString());
        // An empty folder answer becomes an empty list, which PickFolder treats as cancelled.
        request.Paths = folder.isEmpty() ? QStringList() : QStringList{folder};
        break;
    }
    case TModalKind::PickOpenFiles:
        request.Paths = take(m_Files, QStringList());
        break;
    case TModalKind::ReplaceFile:
        request.Result = take(m_Replaces, raCancel);
        break;
    case TModalKind::PickSaveFile: {
        const QString file = take(m_SaveFiles, QString());
        request.Paths = file.isEmpty() ? QStringList() : QStringList{file};
        break;
    }
    }
    // Recorded after the answer is filled in, so Requests shows what each question received.
    m_Requests.append(request);
    return request;
}
