// The tablet-number page: the grid (tiles first, then every stored number), digits
// only, every keystroke stored with the tile following, clearing all numbers.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "AdbTestEnv.h"
#include "data/AppBusiness.h"
#include "data/DbMain.h"
#include "device/Device.h"
#include "device/DeviceModel.h"
#include "usb/DeviceNumbers.h"
#include "ui/FormSetting.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/widgets/ModalScript.h"
#include "ui/SettingPageDeviceNo.h"
#include "SettingTestEnv.h"
#include "foundation/SrsLanguage.h"

namespace {

using TCol = TSettingPageDeviceNo::TColumn;

// The numbers in the table, by serial.
QMap<QString, qint64> StoredNumbers()
{
    // Reads srs_device_config straight from the database rather than through g_DeviceNumbers, so a
    // test can check the table and the in-memory dictionary separately.
    QMap<QString, qint64> numbers;
    auto table = g_Db.OpenQuery(QStringLiteral("SELECT deviceid, device_no FROM srs_device_config"));
    // A failed query yields an empty map rather than a test failure. This happens, for example,
    // once the table has been dropped.
    if (!table)
        return numbers;
    for (table->First(); !table->Eof(); table->Next())
        numbers.insert(table->FieldAsString(0), table->FieldAsInt64(1));
    return numbers;
}

// Tests add their tiles before calling Open(), because the grid is filled when the page is opened.
// A tile added later would not show until the form is opened again.
class SettingDeviceNo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Env.Ok()) << m_Env.Error().toStdString();
        // Each test starts with a fresh device over the fixture's own temporary directory, with no
        // tiles.
        m_Device = std::make_unique<TDevice>(m_Thumbs.path());
    }

    // The tile takes whatever number g_DeviceNumbers already holds for the serial, so a previously
    // stored number shows on it as it would for a connected tablet. Image indices count up from 1,
    // so no two tiles in a test share one.
    void AddTile(const QString& serial)
    {
        TDeviceTile tile;
        tile.DeviceId = serial;
        tile.NumberText = g_DeviceNumbers.NumberText(serial);
        tile.ImageIndex = m_nNextImage++;
        m_Device->ListModel()->AddTile(tile);
    }

    // The form gets a raw pointer to the fixture's device before it is shown.
    // ActionDeviceNoExecute then switches it to the tablet-number page.
    void Open()
    {
        m_Form = std::make_unique<TFormSetting>();
        m_Form->m_Device = m_Device.get();
        m_Form->show();
        m_Form->ActionDeviceNoExecute();
    }

    TDeviceNoGrid* Grid() const { return m_Form->PageDeviceNo()->Grid(); }
    QString Cell(int nRow, int nCol) const
    {
        const QTableWidgetItem* item = Grid()->item(nRow, nCol);
        return item ? item->text() : QStringLiteral("<none>");
    }
    // The four columns, in order, are the running row number, the serial, the stored number and
    // the connect state.
    QStringList Row(int nRow) const { return {Cell(nRow, 0), Cell(nRow, 1), Cell(nRow, 2), Cell(nRow, 3)}; }
    QString TileNumber(const QString& serial) const
    {
        const int nRow = m_Device->ListModel()->RowOf(serial);
        return nRow < 0 ? QStringLiteral("<none>") : m_Device->ListModel()->Tile(nRow).NumberText;
    }
    // Starts editing a row's number cell and returns its editor.
    QLineEdit* EditNumber(int nRow, int nColumn = TSettingPageDeviceNo::gcDeviceNo)
    {
        // The grid needs focus for the F2 key press to reach it and start editing the current
        // cell.
        Grid()->setFocus();
        Grid()->setCurrentCell(nRow, nColumn);
        QTest::keyClick(Grid(), Qt::Key_F2);
        return OpenEditor();
    }
    // The number editor now open (a closed one is hidden until it is deleted).
    QLineEdit* OpenEditor() const
    {
        // Returns the first visible QLineEdit among the grid's descendants. Tests use nullptr to
        // detect that no edit is open or that one has ended.
        for (QLineEdit* editor : Grid()->findChildren<QLineEdit*>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }

    TSettingTestEnv m_Env;
    QTemporaryDir m_Thumbs;
    std::unique_ptr<TDevice> m_Device;
    // Declared after m_Device, so it is destroyed first; the form holds a raw pointer to the
    // device.
    std::unique_ptr<TFormSetting> m_Form;
    int m_nNextImage = 1;
};

}  // namespace

// SER-B is numbered and added first, while SER-A has no number. GONE-1 and GONE-2 are stored but
// have no tile, so they come after the tiles with an empty connect state.
TEST_F(SettingDeviceNo, TheGridListsConnectedTabletsFirstThenEveryOtherStoredNumber)
{
    ASSERT_TRUE(SaveDeviceNumber("SER-B", "7"));
    ASSERT_TRUE(SaveDeviceNumber("GONE-1", "3"));
    // Leading zeros survive, because the grid shows the stored text: the row later reads "007",
    // not 7.
    ASSERT_TRUE(SaveDeviceNumber("GONE-2", "007"));
    AddTile("SER-B");
    AddTile("SER-A");
    Open();

    const QString on = g_SrsLanguage->SysSetGridConnect();
    // Two tiles plus two stored-only serials give 4 rows. SER-B's stored number is not listed a
    // second time.
    ASSERT_EQ(Grid()->rowCount(), 4);
    EXPECT_EQ(Grid()->columnCount(), 4);
    // Tiles in the view's order (numbered first), then the dictionary's order.
    EXPECT_EQ(Row(0), QStringList({"1", "SER-B", "7", on}));
    EXPECT_EQ(Row(1), QStringList({"2", "SER-A", "", on}));
    EXPECT_EQ(Row(2), QStringList({"3", "GONE-1", "3", ""}));
    EXPECT_EQ(Row(3), QStringList({"4", "GONE-2", "007", ""}));
    EXPECT_EQ(Grid()->horizontalHeaderItem(TCol::gcDeviceId)->text(), g_SrsLanguage->SysSetGridTitleDeviceId());
    EXPECT_EQ(Grid()->horizontalHeaderItem(TCol::gcDeviceNo)->text(), g_SrsLanguage->SysSetGridTitleDeviceNo());
    EXPECT_EQ(Grid()->horizontalHeaderItem(TCol::gcConnectState)->text(), g_SrsLanguage->SysSetGridTitleConnectState());
    // Only the number cells can be edited.
    for (int col : {0, 1, 3})
        EXPECT_FALSE(Grid()->item(0, col)->flags() & Qt::ItemIsEditable) << col;
    EXPECT_TRUE(Grid()->item(0, TCol::gcDeviceNo)->flags() & Qt::ItemIsEditable);
}

// Each keystroke in the editor is checked against all three places at once: the table, the
// dictionary and the tile. No commit is needed first.
TEST_F(SettingDeviceNo, TypingStoresEveryKeystrokeAndTheTileFollows)
{
    AddTile("SER-A");
    AddTile("SER-B");
    Open();
    QLineEdit* editor = EditNumber(0);
    ASSERT_NE(editor, nullptr);

    QTest::keyClick(editor, Qt::Key_1);
    EXPECT_EQ(StoredNumbers().value("SER-A"), 1);
    EXPECT_EQ(g_DeviceNumbers.NumberText("SER-A"), "1");
    EXPECT_EQ(TileNumber("SER-A"), "1");

    QTest::keyClick(editor, Qt::Key_2);
    // The table keeps the parsed integer, so the text "12" is stored as 12.
    EXPECT_EQ(StoredNumbers().value("SER-A"), 12);
    EXPECT_EQ(TileNumber("SER-A"), "12");

    // Letters and other keys are swallowed.
    QTest::keyClicks(editor, "a-. x");
    EXPECT_EQ(editor->text(), "12");
    EXPECT_EQ(StoredNumbers().value("SER-A"), 12);

    // Back to empty: the tablet's number goes, in the table, the dictionary and the tile.
    QTest::keyClick(editor, Qt::Key_Backspace);
    // One Backspace leaves "1", which is stored at once like any other keystroke.
    EXPECT_EQ(StoredNumbers().value("SER-A"), 1);
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(editor->text(), "");
    // Empty text removes the tablet's row from the table instead of storing 0.
    EXPECT_TRUE(StoredNumbers().isEmpty());
    EXPECT_FALSE(g_DeviceNumbers.Contains("SER-A"));
    EXPECT_EQ(TileNumber("SER-A"), "");
    // SER-B was never edited and stays without a number throughout.
    EXPECT_EQ(TileNumber("SER-B"), "");
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor closes after Return, not during it, so the test waits for it to disappear.
    ASSERT_TRUE(WaitFor([&] { return OpenEditor() == nullptr; }));
    EXPECT_EQ(Cell(0, TCol::gcDeviceNo), "");
}

// Each case clears the store and rebuilds device, tiles and form, so no case inherits the number
// left by the one before.
TEST_F(SettingDeviceNo, EscapePutsBackTheNumberTheTabletHadAndTheCellShowsIt)
{
    const struct
    {
        const char* Name;
        const char* Before;  // nullptr: no number
        const char* Keys;    // typed after the whole text was selected; "" clears it
    } cases[] = {
        {"renumbered", "7", "12"},
        {"cleared", "7", ""},
        {"numbered for the first time", nullptr, "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(ClearDeviceNumbers());
        if (c.Before) {
            ASSERT_TRUE(SaveDeviceNumber("SER-A", c.Before));
        }
        // A new device drops the previous case's tile, which would still carry that case's number.
        m_Device = std::make_unique<TDevice>(m_Thumbs.path());
        AddTile("SER-A");
        m_Form.reset();
        Open();
        QLineEdit* editor = EditNumber(0);
        ASSERT_NE(editor, nullptr);
        // Selecting everything first makes the typed keys replace the old number instead of
        // appending to it.
        editor->selectAll();
        if (QByteArray(c.Keys).isEmpty())
            QTest::keyClick(editor, Qt::Key_Delete);
        else
            QTest::keyClicks(editor, c.Keys);
        // While the edit is still open, the typed value is already stored; only the cleared case
        // leaves no row.
        EXPECT_EQ(StoredNumbers().contains("SER-A"), !QByteArray(c.Keys).isEmpty()) << "stored while typing";

        QTest::keyClick(editor, Qt::Key_Escape);
        ASSERT_TRUE(WaitFor([&] { return OpenEditor() == nullptr; }));
        const QString before = c.Before ? QString::fromLatin1(c.Before) : QString();
        EXPECT_EQ(Cell(0, TCol::gcDeviceNo), before);
        EXPECT_EQ(g_DeviceNumbers.NumberText("SER-A"), before);
        EXPECT_EQ(g_DeviceNumbers.Contains("SER-A"), c.Before != nullptr);
        // The default of -1 tells a missing row apart from any stored number. In the "renumbered"
        // case, for example, the expected value is 7.
        EXPECT_EQ(StoredNumbers().value("SER-A", -1), c.Before ? before.toLongLong() : -1);
        EXPECT_EQ(TileNumber("SER-A"), before);
    }
}

TEST_F(SettingDeviceNo, AKeyAloneRenumbersNothingAndEditsStartOnDoubleClickF2OrEnter)
{
    ASSERT_TRUE(SaveDeviceNumber("SER-A", "4"));
    AddTile("SER-A");
    AddTile("SER-B");
    Open();
    Grid()->setFocus();

    // A digit or a Backspace on the grid, no edit open: nothing changes.
    for (const int column : {int(TCol::gcDeviceNo), int(TCol::gcDeviceId)}) {
        Grid()->setCurrentCell(0, column);
        QTest::keyClick(Grid(), Qt::Key_5);
        QTest::keyClick(Grid(), Qt::Key_Backspace);
        EXPECT_EQ(OpenEditor(), nullptr);
    }
    EXPECT_EQ(StoredNumbers(), (QMap<QString, qint64>{{"SER-A", 4}}));
    EXPECT_EQ(Cell(0, TCol::gcDeviceNo), "4");

    // F2 and Enter open the number, even from another cell of the row; so does a double-click.
    const struct
    {
        const char* Name;
        std::function<void()> Open;
    } ways[] = {
        {"F2 on the serial",
         [&] {
             // Row 1 is SER-B, because the numbered SER-A comes first.
             Grid()->setCurrentCell(1, TCol::gcDeviceId);
             QTest::keyClick(Grid(), Qt::Key_F2);
         }},
        {"Enter on the state",
         [&] {
             Grid()->setCurrentCell(1, TCol::gcConnectState);
             QTest::keyClick(Grid(), Qt::Key_Return);
         }},
        {"double-click on the number",
         [&] {
             // The double-click is aimed at the centre of row 1's number cell, in viewport
             // coordinates.
             const QRect cell = Grid()->visualRect(Grid()->model()->index(1, TCol::gcDeviceNo));
             // A double-click is a press followed by the double-click event.
             QTest::mousePress(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
             QTest::mouseRelease(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
             QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
         }},
    };
    // Each way stores the next digit (5, 6, then 7), so every way must overwrite the previous
    // value to pass.
    int number = 5;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        way.Open();
        QLineEdit* editor = OpenEditor();
        ASSERT_NE(editor, nullptr);
        // Whichever cell the edit started from, editing lands on the number column.
        EXPECT_EQ(Grid()->currentColumn(), int(TCol::gcDeviceNo));
        editor->selectAll();
        // Qt's digit key codes are consecutive, so Key_0 + 5 is Key_5.
        QTest::keyClick(editor, Qt::Key(Qt::Key_0 + number));
        QTest::keyClick(editor, Qt::Key_Return);  // commits through a queued call
        ASSERT_TRUE(WaitFor([&] { return OpenEditor() == nullptr; }));
        EXPECT_EQ(Cell(1, TCol::gcDeviceNo), QString::number(number));
        EXPECT_EQ(StoredNumbers().value("SER-B"), number);
        ++number;
    }

    // Two tablets may share a number.
    QLineEdit* editor = EditNumber(0, TCol::gcConnectState);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_7);
    EXPECT_EQ(StoredNumbers(), (QMap<QString, qint64>{{"SER-A", 7}, {"SER-B", 7}}));
    EXPECT_EQ(TileNumber("SER-A"), "7");
    EXPECT_EQ(TileNumber("SER-B"), "7");
}

TEST_F(SettingDeviceNo, WithoutTabletsOrNumbersTheGridHasOneEmptyRowThatStoresNothing)
{
    Open();
    ASSERT_EQ(Grid()->rowCount(), 1);
    // With no tiles and no stored numbers, the grid still shows one placeholder row with every
    // cell empty.
    EXPECT_EQ(Row(0), QStringList({"", "", "", ""}));
    // A row without a serial has nobody to number: its cell cannot be edited and a
    // change reported for it stores nothing.
    EXPECT_FALSE(Grid()->item(0, TCol::gcDeviceNo)->flags() & Qt::ItemIsEditable);
    // The cell is not editable, so F2 opens no editor and nullptr comes back.
    EXPECT_EQ(EditNumber(0), nullptr);
    // The script exists before the direct call, so any message box the call raised would be
    // recorded.
    TModalScript script;
    // Calling the page's handler directly bypasses the editor, covering an edit reported for a row
    // with no serial.
    m_Form->PageDeviceNo()->DeviceNoEdited(0, "4");
    EXPECT_TRUE(StoredNumbers().isEmpty());
    EXPECT_EQ(g_DeviceNumbers.Count(), 0);
    EXPECT_TRUE(script.Requests().isEmpty());
}

TEST_F(SettingDeviceNo, ClearAllEmptiesTheGridAndTheStoreButNotTheTiles)
{
    ASSERT_TRUE(SaveDeviceNumber("SER-A", "4"));
    ASSERT_TRUE(SaveDeviceNumber("GONE", "9"));
    AddTile("SER-A");
    Open();
    // The grid has two rows: SER-A's tile and the stored-only GONE.
    ASSERT_EQ(Grid()->rowCount(), 2);

    TModalScript script;
    script.AnswerMessage(idNo);
    m_Form->PageDeviceNo()->ClearAllButton()->click();
    ASSERT_EQ(script.Requests().size(), 1);
    EXPECT_EQ(script.Requests()[0].Text, g_SrsLanguage->SysSetPromptClearAll());
    EXPECT_EQ(script.Requests()[0].Flags, 36);
    // Answering No leaves both the grid and the table untouched.
    EXPECT_EQ(Grid()->rowCount(), 2);
    EXPECT_EQ(StoredNumbers().size(), 2);

    script.AnswerMessage(idYes);
    m_Form->PageDeviceNo()->ClearAllButton()->click();
    // Answering Yes leaves only the empty placeholder row.
    ASSERT_EQ(Grid()->rowCount(), 1);
    EXPECT_EQ(Row(0), QStringList({"", "", "", ""}));
    EXPECT_TRUE(StoredNumbers().isEmpty());
    EXPECT_EQ(g_DeviceNumbers.Count(), 0);
    // Clearing empties the store but never touches tiles, so SER-A's tile still reads "4".
    EXPECT_EQ(TileNumber("SER-A"), "4");

    // Opened again, the connected tablet is listed without a number.
    m_Form.reset();
    Open();
    ASSERT_EQ(Grid()->rowCount(), 1);
    // Once reopened, the grid lists SER-A from its tile alone, now without a number.
    EXPECT_EQ(Row(0), QStringList({"1", "SER-A", "", g_SrsLanguage->SysSetGridConnect()}));
    EXPECT_EQ(script.Unanswered(), 0);
}

TEST_F(SettingDeviceNo, AFailedStoreSaysSoAndLeavesTheTileAlone)
{
    AddTile("SER-A");
    Open();
    QLineEdit* editor = EditNumber(0);
    ASSERT_NE(editor, nullptr);
    // The table made unwritable underneath the dialog.
    ASSERT_TRUE(g_Db.ExecSQL("DROP TABLE srs_device_config"));
    // The script is created after the editor opened, so the failure message is its only request.
    TModalScript script;
    QTest::keyClick(editor, Qt::Key_3);
    ASSERT_EQ(script.Requests().size(), 1);
    EXPECT_EQ(script.Requests()[0].Text, g_SrsLanguage->SysSetPromptDeviceNoFailed());
    // The editor keeps the typed text even though storing it failed.
    EXPECT_EQ(editor->text(), "3");
    // After a failed store, the tile and the dictionary keep their earlier empty state.
    EXPECT_EQ(TileNumber("SER-A"), "");
    EXPECT_EQ(g_DeviceNumbers.Count(), 0);
}

TEST(SettingDeviceNoTablets, VirtualTabletsFoundThroughAdbAreListedAndNumbered)
{
    TSettingTestEnv env;
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    // Three serials answer through adb. The one at index 2 gets number 1 before the device scans.
    TAdbTestEnv adb(3);
    ASSERT_TRUE(adb.Ok()) << adb.Error().toStdString();
    ASSERT_TRUE(SaveDeviceNumber(adb.Serial(2), "1"));

    QTemporaryDir thumbs;
    TDevice device(thumbs.path());
    device.RunRefreshPass();
    // The refresh fills the list model asynchronously, so the test waits until all three tiles
    // exist.
    ASSERT_TRUE(WaitFor([&] { return device.ListModel()->rowCount() == 3; }));

    TFormSetting form;
    // The form is declared after the device, so it is destroyed first and never outlives the
    // pointer.
    form.m_Device = &device;
    form.show();
    TDeviceNoGrid* grid = form.PageDeviceNo()->Grid();
    ASSERT_EQ(grid->rowCount(), 3);
    // The numbered tablet's tile comes first, and so does its row.
    EXPECT_EQ(grid->item(0, TCol::gcDeviceId)->text(), adb.Serial(2));
    EXPECT_EQ(grid->item(0, TCol::gcDeviceNo)->text(), "1");
    QStringList listed;
    for (int n = 0; n < 3; ++n) {
        listed.append(grid->item(n, TCol::gcDeviceId)->text());
        EXPECT_EQ(grid->item(n, TCol::gcConnectState)->text(), g_SrsLanguage->SysSetGridConnect());
    }
    // Only the numbered tablet's position is fixed, so the full set of serials is compared after
    // sorting.
    listed.sort();
    QStringList serials = adb.Serials();
    serials.sort();
    EXPECT_EQ(listed, serials);

    // Numbering the last row moves its tablet's tile to the front after sorting.
    const QString last = grid->item(2, TCol::gcDeviceId)->text();
    // "0" is accepted as a number, and the tile picks it up.
    form.PageDeviceNo()->DeviceNoEdited(2, "0");
    // An edit changes the tile's number but not its place; the tile only moves to the front after
    // SortDevices.
    device.SortDevices();
    EXPECT_EQ(device.ListModel()->Tile(0).DeviceId, last);
    EXPECT_EQ(device.ListModel()->Tile(0).NumberText, "0");
}
