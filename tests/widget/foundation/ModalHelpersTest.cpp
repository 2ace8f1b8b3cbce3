/*
 * Tests the message box, folder and file choosers and ShellCopy in two modes. In the first, a
 * TModalScript lives on the stack: it hands out queued answers, records each request and opens no
 * window. In the second, real Qt dialogs open and OnModal drives them from inside their own event
 * loop. A script must exist before the call it should answer; inner scripts shadow outer ones
 * until they are destroyed. The ShellCopy fixture builds its source and target trees in one
 * temporary folder per test.
 */
#include "foundation/widgets/Choosers.h"
#include "foundation/widgets/FileCopy.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/widgets/ModalScript.h"
#include "foundation/SrsLanguage.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

using testsupport::ReadAll;
using testsupport::WriteAll;

namespace {

// Runs action on the first modal window of type W once it is open (polled from the
// event loop the modal window itself runs). Fails the test when none opens in time.
template <typename W>
void OnModal(std::function<void(W*)> action)
{
    // The deadline is shared so every re-queued run of the poll checks the same 60-second limit
    // rather than starting a new one.
    auto deadline = std::make_shared<QDeadlineTimer>(60000);
    // The lambda captures this shared pointer by value, so it can queue itself again after the
    // enclosing function has returned.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [=] {
        // qobject_cast yields null both when no modal window is open and when one of another type
        // is, so in either case polling goes on until the deadline.
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
            // The action runs inside the modal window's own event loop, so it has to close the
            // window (click, accept or reject). Otherwise the blocking call under test never
            // returns.
            action(w);
            return;
        }
        // On timeout, closing whatever modal window is open lets the blocked call return, so the
        // test fails instead of hanging.
        if (deadline->hasExpired()) {
            ADD_FAILURE() << "no modal window opened";
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    // The first check is queued, not run, and only runs once an event loop spins, normally the one
    // the following blocking call opens. So OnModal must be called before that call.
    QTimer::singleShot(0, *poll);
}

// Returns null when the box lacks that standard button; every case below presses only buttons
// listed in its Buttons mask.
QAbstractButton* ButtonOf(QMessageBox* box, QMessageBox::StandardButton which)
{
    return box->button(which);
}

// ---- message box ---------------------------------------------------------------

TEST(ShowMsgBox, CompletesFlagsAndRecordsWhatWasAsked)
{
    // The display name is what the script records as Detail for every message request.
    QGuiApplication::setApplicationDisplayName("Velmora");
    // Completed is the flag value the request is expected to record after ShowMsgBox fills in
    // defaults. Per the table, 0 becomes 64 and 1 to 5 gain 32 (1 becomes 33), while 36, 16, 48
    // and 0x104 stay as given.
    const struct
    {
        int Flags;
        int Completed;
        int Answer;
    } cases[] = {
        {0, 64, idOk},    {1, 33, idCancel}, {2, 34, idRetry}, {3, 35, idNo},  {4, 36, idYes},
        {5, 37, idRetry}, {36, 36, idNo},    {16, 16, idOk},   {48, 48, idOk}, {0x104, 0x104, idNo},
    };
    // Created before any call so ShowMsgBox finds it and opens no window; answers are queued one
    // per case, in case order.
    TModalScript script;
    for (const auto& c : cases)
        script.AnswerMessage(c.Answer);
    for (const auto& c : cases)
        EXPECT_EQ(ShowMsgBox(QStringLiteral("text %1").arg(c.Flags), c.Flags), c.Answer) << c.Flags;
    const QList<TModalRequest> asked = script.Requests();
    ASSERT_EQ(asked.size(), std::size(cases));
    for (qsizetype i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(asked[i].Kind, TModalKind::MessageBox);
        EXPECT_EQ(asked[i].Text, QStringLiteral("text %1").arg(cases[i].Flags));
        EXPECT_EQ(asked[i].Flags, cases[i].Completed);
        EXPECT_EQ(asked[i].Detail, "Velmora");
    }
    // Every request got an answer and no queued answer was left over.
    EXPECT_EQ(script.Unanswered(), 0);
    EXPECT_EQ(script.PendingAnswers(), 0);
}

// With an empty script, each call behaves as if its window was closed. Flags 0 gives idOk, 36
// gives idNo, 1 gives idCancel, and the choosers return nothing. All five requests, choosers
// included, count as unanswered.
TEST(ShowMsgBox, UnansweredRequestsCountAsClosingTheWindow)
{
    TModalScript script;
    EXPECT_EQ(ShowMsgBox("notice", 0), idOk);
    EXPECT_EQ(ShowMsgBox("confirm", 36), idNo);
    EXPECT_EQ(ShowMsgBox("ok or cancel", 1), idCancel);
    EXPECT_EQ(PickFolder(nullptr, ""), "");
    EXPECT_TRUE(PickOpenFiles(nullptr, "t", "*.apk|*.apk", ".apk").isEmpty());
    EXPECT_EQ(script.Unanswered(), 5);
}

TEST(ShowMsgBox, ScriptsNestAndRestore)
{
    TModalScript outer;
    outer.AnswerMessage(idYes);
    {
        // Constructing inner makes it Current; its destructor at the closing brace restores outer,
        // whose queued idYes the inner call never touched.
        TModalScript inner;
        inner.AnswerMessage(idNo);
        EXPECT_EQ(TModalScript::Current(), &inner);
        EXPECT_EQ(ShowMsgBox("q", 36), idNo);
    }
    EXPECT_EQ(TModalScript::Current(), &outer);
    EXPECT_EQ(ShowMsgBox("q", 36), idYes);
}

TEST(ShowMsgBox, RealBoxShowsCaptionIconAndButtonsAndReturnsTheButtonNumber)
{
    QGuiApplication::setApplicationDisplayName("Velmora");
    const struct
    {
        const char* Name;
        int Flags;
        QMessageBox::Icon Icon;
        QMessageBox::StandardButtons Buttons;
        // A reject stands for Escape. The expected results show a closed notice giving idOk and a
        // closed question giving idNo, while a box with Cancel gives idCancel.
        QMessageBox::StandardButton Press;  // NoButton: close with Escape
        int Expected;
    } cases[] = {
        {"notice", 0, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, idOk},
        {"notice closed", 0, QMessageBox::Information, QMessageBox::Ok, QMessageBox::NoButton, idOk},
        {"confirm yes", 36, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, idYes},
        {"confirm no", 36, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, idNo},
        {"confirm closed", 36, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton, idNo},
        {"yes/no/cancel", 3, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
         QMessageBox::Cancel, idCancel},
        {"warning", 0x30, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok, idOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Queued afresh for each case, before the ShowMsgBox that opens the box; the lambda reads
        // c by reference, which stays valid for this iteration's call.
        OnModal<QMessageBox>([&](QMessageBox* box) {
            EXPECT_EQ(box->windowTitle(), "Velmora");
            EXPECT_EQ(box->text(), "设备已连接");
            EXPECT_EQ(box->icon(), c.Icon);
            EXPECT_EQ(box->standardButtons(), c.Buttons);
            if (c.Press == QMessageBox::NoButton)
                box->reject();
            else
                ButtonOf(box, c.Press)->click();
        });
        EXPECT_EQ(ShowMsgBox("设备已连接", c.Flags), c.Expected);
    }
}

// ---- folder and file choosers ------------------------------------------------------

TEST(PickFolder, ScriptedAnswersEndInASlashAndMustBeFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WriteAll(dir.filePath("file"), "x"));
    TModalScript script;
    // Scripted folder answers pass the same checks as real ones. An existing folder comes back
    // with exactly one trailing slash, added only if missing; a missing path, a regular file or an
    // empty answer all give an empty result.
    script.AnswerFolder(dir.path())
        .AnswerFolder(dir.path() + "/")
        .AnswerFolder(dir.filePath("missing"))
        .AnswerFolder(dir.filePath("file"))
        .AnswerFolder("");
    EXPECT_EQ(PickFolder(nullptr, "/start"), dir.path() + "/");
    EXPECT_EQ(PickFolder(nullptr, ""), dir.path() + "/");
    EXPECT_EQ(PickFolder(nullptr, ""), "");
    EXPECT_EQ(PickFolder(nullptr, ""), "");
    EXPECT_EQ(PickFolder(nullptr, ""), "");
    const QList<TModalRequest> asked = script.Requests();
    ASSERT_EQ(asked.size(), 5);
    EXPECT_EQ(asked[0].Kind, TModalKind::PickFolder);
    EXPECT_EQ(asked[0].Text, "请选择目录...");
    // The initial folder the caller passed is recorded as Detail, unchanged.
    EXPECT_EQ(asked[0].Detail, "/start");
    EXPECT_EQ(script.Unanswered(), 0);
}

TEST(PickFolder, RealDialogIsTitledAndStartsAtTheInitialFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("chosen"));
    OnModal<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "请选择目录...");
        // Compared via canonical paths because the temporary folder may be reached through a
        // symbolic link.
        EXPECT_EQ(QFileInfo(dialog->directory().path()).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        dialog->selectFile(dir.filePath("chosen"));
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(QFileInfo(PickFolder(nullptr, dir.path())).canonicalFilePath(),
              QFileInfo(dir.filePath("chosen")).canonicalFilePath());

    // A rejected real dialog yields an empty string, the same as an unanswered script.
    OnModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(PickFolder(nullptr, dir.path()), "");
}

TEST(PickOpenFiles, RealDialogTakesTheFilterInEitherFormAndReturnsTheChosenFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WriteAll(dir.filePath("a.apk"), "a"));
    ASSERT_TRUE(WriteAll(dir.filePath("b.apk"), "b"));
    const struct
    {
        const char* Filter;
        const char* Ext;
        QStringList NameFilters;
        const char* Suffix;
    } cases[] = {
        {"*.apk|*.apk", ".apk", {"*.apk (*.apk)"}, "apk"},
        {"*.*|*.*", "", {"*.* (*)"}, ""},
        {"APK|*.apk;*.APK|All|*.*", "apk", {"APK (*.apk *.APK)", "All (*)"}, "apk"},
        {"Packages (*.apk);;All (*)", "", {"Packages (*.apk)", "All (*)"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Filter);
        OnModal<QFileDialog>([&](QFileDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "导入应用");
            EXPECT_EQ(dialog->nameFilters(), c.NameFilters);
            EXPECT_EQ(dialog->defaultSuffix(), c.Suffix);
            EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
            dialog->setDirectory(dir.path());
            // Quoted names select both files at once, as ExistingFiles mode allows.
            dialog->selectFile("\"a.apk\" \"b.apk\"");
            static_cast<QDialog*>(dialog)->accept();
        });
        QStringList chosen = PickOpenFiles(nullptr, "导入应用", c.Filter, c.Ext);
        // Sorted because the test makes no assumption about the order in which the dialog returns
        // files.
        chosen.sort();
        ASSERT_EQ(chosen.size(), 2);
        EXPECT_EQ(QFileInfo(chosen[0]).fileName(), "a.apk");
        EXPECT_EQ(QFileInfo(chosen[1]).fileName(), "b.apk");
    }
    OnModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_TRUE(PickOpenFiles(nullptr, "t", "*.apk|*.apk", ".apk").isEmpty());
}

TEST(PickOpenFiles, ScriptRecordsTitleFilterAndExtension)
{
    TModalScript script;
    script.AnswerFiles({"/x/a.apk", "/x/b.apk"});
    EXPECT_EQ(PickOpenFiles(nullptr, "Import", "*.apk|*.apk", ".apk"), (QStringList{"/x/a.apk", "/x/b.apk"}));
    ASSERT_EQ(script.Requests().size(), 1);
    const TModalRequest r = script.Requests().first();
    EXPECT_EQ(r.Kind, TModalKind::PickOpenFiles);
    EXPECT_EQ(r.Text, "Import");
    // Detail keeps the filter text exactly as the caller gave it, not the converted form.
    EXPECT_EQ(r.Detail, "*.apk|*.apk");
    EXPECT_EQ(r.DefaultExt, ".apk");
}

TEST(PickOpenFiles, ChoosersOpenWhereTheLastOneWasLeft)
{
    QTemporaryDir apps;
    QTemporaryDir lessons;
    ASSERT_TRUE(QDir(lessons.path()).mkdir("Lesson 3"));
    TModalScript script;
    // Trace: request 0 picks apps/a.apk, so request 1 starts in apps. Request 1 is cancelled and
    // leaves apps in place for request 2. Request 3 is the folder chooser with no initial folder,
    // still starting in apps; it picks "Lesson 3", so request 4 starts in lessons, its parent.
    script.AnswerFiles({apps.filePath("a.apk")})
        .AnswerFiles({})  // cancelled: the folder stays
        .AnswerFiles({apps.filePath("b.apk")})
        .AnswerFolder(lessons.filePath("Lesson 3"))
        .AnswerFiles({});
    PickOpenFiles(nullptr, "Import", "*.apk|*.apk", ".apk");
    PickOpenFiles(nullptr, "Import", "*.apk|*.apk", ".apk");
    PickOpenFiles(nullptr, "Import", "*.apk|*.apk", ".apk");
    PickFolder(nullptr, QString());
    PickOpenFiles(nullptr, "Import", "*.*|*.*", QString());
    const QList<TModalRequest> asked = script.Requests();
    ASSERT_EQ(asked.size(), 5);
    EXPECT_EQ(asked[1].StartDir, apps.path());
    EXPECT_EQ(asked[2].StartDir, apps.path());
    EXPECT_EQ(asked[3].StartDir, apps.path());
    // A chosen folder leaves the chooser in the folder that holds it.
    EXPECT_EQ(asked[4].StartDir, lessons.path());
    // A folder given by the caller wins.
    script.AnswerFolder({});
    PickFolder(nullptr, apps.path());
    EXPECT_EQ(script.Requests().last().StartDir, apps.path());
}

// ---- ShellCopy ---------------------------------------------------------------------

class ShellCopyTest : public ::testing::Test
{
protected:
    QString P(const QString& rel) const { return m_Dir.path() + "/" + rel; }
    // ASSERT_TRUE inside a void helper returns only from the helper; the test then continues and
    // fails on its later checks.
    void Make(const QString& rel, const QByteArray& content) const { ASSERT_TRUE(WriteAll(P(rel), content)); }
    QTemporaryDir m_Dir;
};

TEST_F(ShellCopyTest, CopiesFilesAndWholeTreesIntoTheDestination)
{
    Make("src/a.apk", "apk-a");
    Make("src/新建 文件.txt", "chinese name");
    Make("tree/.hidden", "h");
    // Three mebibytes of one byte value, so a copy that stops early or reorders chunks shows up in
    // the comparison.
    Make("tree/sub/deep/f.bin", QByteArray(3 << 20, 'z'));  // more than one copy chunk
    ASSERT_TRUE(QDir().mkpath(P("tree/empty")));
    // The owner-execute bit set here is checked on the copy, so ShellCopy must carry permissions
    // over.
    ASSERT_TRUE(QFile::setPermissions(P("src/a.apk"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    TModalScript script;
    // A trailing slash on the source "tree/" still copies the folder itself, as lib/file/tree. The
    // destination folder, absent beforehand, is created.
    EXPECT_TRUE(ShellCopy(nullptr, {P("src/a.apk"), P("src/新建 文件.txt"), P("tree/")}, P("lib/file/")));
    EXPECT_EQ(ReadAll(P("lib/file/a.apk")), "apk-a");
    EXPECT_EQ(ReadAll(P("lib/file/新建 文件.txt")), "chinese name");
    EXPECT_EQ(ReadAll(P("lib/file/tree/.hidden")), "h");
    EXPECT_EQ(ReadAll(P("lib/file/tree/sub/deep/f.bin")), QByteArray(3 << 20, 'z'));
    EXPECT_TRUE(QFileInfo(P("lib/file/tree/empty")).isDir());
    EXPECT_TRUE(QFileInfo(P("lib/file/a.apk")).permissions() & QFileDevice::ExeOwner);
    EXPECT_TRUE(script.Requests().isEmpty()) << "nothing to replace, nothing asked";
}

// Per case: raNo skips only that file; raYesToAll is asked once and covers the rest; raCancel or
// no answer at all stops the copy with false, leaving that file and every later one untouched.
TEST_F(ShellCopyTest, AsksBeforeReplacingAndFollowsTheAnswers)
{
    const struct
    {
        const char* Name;
        QList<TReplaceAnswer> Answers;
        bool Result;
        int Asked;
        QByteArray A, B, C;  // content of the three targets afterwards
    } cases[] = {
        {"yes to each", {raYes, raYes, raYes}, true, 3, "new-a", "new-b", "new-c"},
        {"no skips that file only", {raYes, raNo, raYes}, true, 3, "new-a", "old-b", "new-c"},
        {"yes to all asks once", {raYesToAll}, true, 1, "new-a", "new-b", "new-c"},
        {"cancel stops the copy", {raYes, raCancel}, false, 2, "new-a", "old-b", "old-c"},
        {"no answer counts as cancel", {}, false, 1, "old-a", "old-b", "old-c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Sources and targets are rewritten each round because m_Dir is shared by all cases and
        // the previous case changed dst.
        for (const char* n : {"a", "b", "c"}) {
            Make(QStringLiteral("src/%1").arg(n), QByteArray("new-") + n);
            Make(QStringLiteral("dst/%1").arg(n), QByteArray("old-") + n);
        }
        TModalScript script;
        for (TReplaceAnswer a : c.Answers)
            script.AnswerReplace(a);
        EXPECT_EQ(ShellCopy(nullptr, {P("src/a"), P("src/b"), P("src/c")}, P("dst")), c.Result);
        EXPECT_EQ(script.Requests().size(), c.Asked);
        EXPECT_EQ(ReadAll(P("dst/a")), c.A);
        EXPECT_EQ(ReadAll(P("dst/b")), c.B);
        EXPECT_EQ(ReadAll(P("dst/c")), c.C);
        ASSERT_FALSE(script.Requests().isEmpty());
        EXPECT_EQ(script.Requests()[0].Kind, TModalKind::ReplaceFile);
        // The first question names the existing target in Text and the incoming source in Detail.
        EXPECT_EQ(script.Requests()[0].Text, P("dst/a"));
        EXPECT_EQ(script.Requests()[0].Detail, P("src/a"));
    }
}

TEST_F(ShellCopyTest, AsksInsideFoldersToo)
{
    Make("tree/x", "new");
    Make("dst/tree/x", "old");
    Make("dst/tree/y", "kept");
    TModalScript script;
    script.AnswerReplace(raYes);
    // Copying a folder onto an existing one merges them: the clashing file is asked about and
    // replaced, and files only in the target stay.
    EXPECT_TRUE(ShellCopy(nullptr, {P("tree")}, P("dst")));
    EXPECT_EQ(ReadAll(P("dst/tree/x")), "new");
    EXPECT_EQ(ReadAll(P("dst/tree/y")), "kept");
    EXPECT_EQ(script.Unanswered(), 0);
}

TEST_F(ShellCopyTest, RefusesWhatCannotBeDone)
{
    Make("tree/a", "a");
    Make("file", "f");
    TModalScript script;
    // A folder copied into itself would never end.
    EXPECT_FALSE(ShellCopy(nullptr, {P("tree")}, P("tree/inner")));
    EXPECT_FALSE(QFileInfo::exists(P("tree/inner/tree")));
    EXPECT_FALSE(ShellCopy(nullptr, {P("tree")}, P("tree")));
    // A missing source.
    EXPECT_FALSE(ShellCopy(nullptr, {P("missing")}, P("dst")));
    // A destination below a file.
    EXPECT_FALSE(ShellCopy(nullptr, {P("tree/a")}, P("file/sub")));
    EXPECT_EQ(ReadAll(P("file")), "f");
    EXPECT_TRUE(script.Requests().isEmpty());
}

TEST_F(ShellCopyTest, CopyingAFileOntoItselfKeepsIt)
{
    Make("lib/a.apk", "keep me");
    TModalScript script;
    // Source and target are the same file, so nothing is asked and the content must survive.
    EXPECT_TRUE(ShellCopy(nullptr, {P("lib/a.apk")}, P("lib")));
    EXPECT_EQ(ReadAll(P("lib/a.apk")), "keep me");
    EXPECT_TRUE(script.Requests().isEmpty());
}

TEST_F(ShellCopyTest, RealReplaceQuestionNamesTheFileInTheProgramsLanguage)
{
    const struct
    {
        const char* Language;  // nullptr: no catalogue yet (Chinese)
        QString Question;
    } cases[] = {
        {nullptr, QStringLiteral("目标文件夹中已存在文件“lesson 1.mp4”。\n是否替换？")},
        {"CN", QStringLiteral("目标文件夹中已存在文件“lesson 1.mp4”。\n是否替换？")},
        {"EN",
         QStringLiteral("The destination already contains a file named \"lesson 1.mp4\".\nDo you want to replace it?")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Language ? c.Language : "none");
        // Null leaves no catalogue, which the first case expects to give the same text as "CN".
        std::unique_ptr<TSrsLanguage> catalogue;
        if (c.Language) {
            catalogue = std::make_unique<TSrsLanguage>(m_Dir.path());
            catalogue->SetLanguage(QString::fromLatin1(c.Language));
        }
        g_SrsLanguage = catalogue.get();
        for (const char* n : {"lesson 1.mp4", "notes.txt"}) {
            Make(QStringLiteral("src/%1").arg(n), "new");
            Make(QStringLiteral("dst/%1").arg(n), "old");
        }
        QString asked;
        OnModal<QMessageBox>([&asked](QMessageBox* box) {
            EXPECT_EQ(box->standardButtons(),
                      QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::Cancel);
            asked = box->text();
            // YesToAll means a single question covers both files, so only the first file's name
            // ever appears.
            box->button(QMessageBox::YesToAll)->click();
        });
        EXPECT_TRUE(ShellCopy(nullptr, {P("src/lesson 1.mp4"), P("src/notes.txt")}, P("dst")));
        g_SrsLanguage = nullptr;
        // One question for both files (yes to all), naming the first.
        EXPECT_EQ(asked, c.Question);
        EXPECT_EQ(ReadAll(P("dst/lesson 1.mp4")), "new");
        EXPECT_EQ(ReadAll(P("dst/notes.txt")), "new");
    }
}

}  // namespace
