#pragma once
// Scripted answers for the modal helpers (MessageBox.h, Choosers.h, FileCopy.h), for tests.
//
// While a TModalScript object lives, ShowMsgBox, PickFolder, PickOpenFiles and the
// replace question of ShellCopy open no window: each takes the next queued answer of
// its kind and records what it was asked. Usage in a widget test:
//
//     TModalScript script;
//     script.AnswerMessage(idYes).AnswerFolder(dir);
//     window.ImportFolder();                         // asks, gets the answers above
//     ASSERT_EQ(script.Requests().size(), 2);
//     EXPECT_EQ(script.Requests()[0].Text, "...");   // the question's text
//     EXPECT_EQ(script.Requests()[0].Flags, 36);     // flags after completion
//     EXPECT_EQ(script.Unanswered(), 0);
//
// A request for which no answer of its kind is queued is answered as if the operator
// closed the window (message box: OK for a lone OK button, No for Yes/No, otherwise
// Cancel; folder and files: cancel; replace: Cancel) and counted in Unanswered().
// Answers of each kind are used in the order they were queued; kinds do not wait for
// each other. One script is active at a time: a second one replaces the first until it
// is destroyed. The object may be used from any thread; the helpers run on the
// user-interface thread.
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <deque>

enum class TModalKind { MessageBox, PickFolder, PickOpenFiles, ReplaceFile, PickSaveFile };

// The four answers to "replace the existing file?".
enum TReplaceAnswer { raYes, raYesToAll, raNo, raCancel };

struct TModalRequest
{
    TModalKind Kind = TModalKind::MessageBox;
    // MessageBox: the message. PickFolder, PickOpenFiles, PickSaveFile: the dialog's title.
    // ReplaceFile: the existing file that would be replaced.
    QString Text;
    // MessageBox: the window caption. PickFolder: the initial folder. PickOpenFiles: the
    // filter as the caller gave it. ReplaceFile: the file that would replace it.
    QString Detail;
    // MessageBox: the flags after completion (icon added). PickOpenFiles: unused.
    int Flags = 0;
    // PickOpenFiles: the default extension.
    QString DefaultExt;
    // PickFolder, PickOpenFiles: the folder the chooser would open in (empty: the
    // current folder). PickSaveFile: the file name it proposes.
    QString StartDir;
    // The answer given (MessageBox: the result number; ReplaceFile: a TReplaceAnswer).
    int Result = 0;
    QStringList Paths;  // PickFolder, PickOpenFiles, PickSaveFile: the answer given (empty: cancel)
    bool Answered = false;
};

class TModalScript
{
public:
    TModalScript();
    ~TModalScript();
    TModalScript(const TModalScript&) = delete;
    TModalScript& operator=(const TModalScript&) = delete;

    // Queue answers; each returns *this so answers can be chained.
    TModalScript& AnswerMessage(int result);              // idOk, idYes, idNo, ...
    TModalScript& AnswerFolder(const QString& folder);    // empty: the operator cancels
    TModalScript& AnswerFiles(const QStringList& files);  // empty: the operator cancels
    TModalScript& AnswerReplace(TReplaceAnswer answer);
    TModalScript& AnswerSaveFile(const QString& file);  // empty: the operator cancels

    // Every request so far, in order.
    QList<TModalRequest> Requests() const;
    // Requests that found no queued answer of their kind.
    int Unanswered() const;
    // Queued answers not used yet.
    int PendingAnswers() const;

    // The active script, or nullptr when the helpers show real windows.
    static TModalScript* Current();

    // For the helpers: fills request->Result / Paths from the queue (or the fallback),
    // records the request, and returns the completed request.
    TModalRequest Take(TModalRequest request);

private:
    mutable QMutex m_Mutex;
    std::deque<int> m_Messages;
    std::deque<QString> m_Folders;
    std::deque<QStringList> m_Files;
    std::deque<TReplaceAnswer> m_Replaces;
    std::deque<QString> m_SaveFiles;
    QList<TModalRequest> m_Requests;
    TModalScript* m_pPrevious = nullptr;
};
