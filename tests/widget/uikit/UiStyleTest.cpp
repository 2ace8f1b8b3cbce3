// The shared look: icons and pictures in the resources, fonts as they resolve on
// this machine, and the application style sheet on real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDirIterator>
#include <QFontInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QTest>
#include <QTextLayout>
#include <QTreeWidget>

#include <memory>

#include "foundation/widgets/DialogLanguage.h"
#include "foundation/widgets/MessageBox.h"
#include "ui/UiStyle.h"

namespace {

// Every test of this program sees the application style, as the program's windows do.
class TAppStyleEnvironment : public ::testing::Environment
{
public:
    // Runs once before any test, so every test sees the application style on qApp.
    void SetUp() override
    {
        ApplyAppStyle(*qApp);
        // Windows open at the screen's corner, where the cursor would hover them.
        QCursor::setPos(QPoint(5000, 5000));
    }
};
// Registration happens during static initialisation; the variable only triggers it, and Google
// Test takes ownership of the environment.
[[maybe_unused]] ::testing::Environment* const g_AppStyle =
    ::testing::AddGlobalTestEnvironment(new TAppStyleEnvironment);

// Share of pixels with any ink.
double InkedShare(const QImage& image)
{
    // Counts pixels with non-zero alpha; a 32x32 image with 256 such pixels gives 0.25, and a null
    // image gives 0 instead of dividing by zero.
    int nInked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            nInked += qAlpha(image.pixel(x, y)) > 0;
    return image.isNull() ? 0.0 : double(nInked) / (image.width() * image.height());
}

TEST(UiIcons, EveryIconLoadsAndRendersAtItsSize)
{
    const QList<TUiIcon> icons = AllUiIcons();
    // One entry is expected per enumerator from 0 up to AppManage.
    EXPECT_EQ(icons.size(), int(TUiIcon::AppManage) + 1);
    for (TUiIcon icon : icons) {
        const QString path = UiIconResource(icon);
        SCOPED_TRACE(path.toStdString());
        QSvgRenderer renderer(path);
        ASSERT_TRUE(renderer.isValid());
        // The drawing's own size must match the size the program uses, so rendering at that size
        // needs no scaling.
        EXPECT_EQ(renderer.defaultSize(), UiIconSize(icon)) << "drawn for another size";
        const QImage image = UiPixmap(icon).toImage();
        EXPECT_EQ(image.size(), UiIconSize(icon));
        // Some ink, but not a filled square: the drawing sits inside the icon.
        const double dShare = InkedShare(image);
        EXPECT_GT(dShare, 0.08);
        EXPECT_LT(dShare, 0.97);
        // Sharp at other sizes too.
        EXPECT_EQ(UiPixmap(icon, 16).size(), QSize(16, 16));
    }
}

TEST(UiIcons, PicturesRenderAtTheirSizeAndScreenRatio)
{
    for (TUiPicture picture : AllUiPictures()) {
        SCOPED_TRACE(UiPictureResource(picture).toStdString());
        QSvgRenderer renderer(UiPictureResource(picture));
        ASSERT_TRUE(renderer.isValid());
        EXPECT_EQ(renderer.defaultSize(), UiPictureSize(picture));
        const QPixmap pixmap = UiPicture(picture);
        EXPECT_EQ(pixmap.size(), UiPictureSize(picture));
        // Pictures, unlike icons, are expected to cover more than half their area.
        EXPECT_GT(InkedShare(pixmap.toImage()), 0.5);
        const QPixmap sharp = UiPicture(picture, 2.0);
        // Ratio 2.0 doubles the pixels but keeps the layout size: TaskHint becomes 388x188 pixels
        // while still laying out as 194x94.
        EXPECT_EQ(sharp.size(), UiPictureSize(picture) * 2);
        EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(UiPictureSize(picture)));
    }
    EXPECT_EQ(UiPictureSize(TUiPicture::TaskHint), QSize(194, 94));
    EXPECT_EQ(UiPictureSize(TUiPicture::LoginBackground), QSize(600, 373));
}

TEST(UiIcons, TaskHintPointsUpAtItsDocumentedTip)
{
    const QImage image = UiPicture(TUiPicture::TaskHint).toImage();
    // Ink right below the tip, none in the top corners beside it.
    EXPECT_GT(qAlpha(image.pixel(UiMetric::TaskHintPointerX, UiMetric::TaskHintPointerY + 3)), 0);
    EXPECT_EQ(qAlpha(image.pixel(UiMetric::TaskHintPointerX - 30, 3)), 0);
    EXPECT_EQ(qAlpha(image.pixel(UiMetric::TaskHintPointerX + 30, 3)), 0);
}

TEST(UiIcons, EveryResourceFileIsUsed)
{
    // An icon file that nothing names is a file some window spells by path.
    QSet<QString> known;
    // The known set holds every resource path named through the icon and picture enumerations.
    for (TUiIcon icon : AllUiIcons())
        known.insert(UiIconResource(icon));
    for (TUiPicture picture : AllUiPictures())
        known.insert(UiPictureResource(picture));
    const QString sheet = AppStyleSheet();
    int nFiles = 0;
    for (const QString& root : {QStringLiteral(":/icons"), QStringLiteral(":/pictures")}) {
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            ++nFiles;
            SCOPED_TRACE(path.toStdString());
            EXPECT_TRUE(QSvgRenderer(path).isValid());
            // A file passes if an enumeration names it or the style sheet refers to it as
            // url(path) with exactly that path.
            EXPECT_TRUE(known.contains(path) || sheet.contains("url(" + path + ")"));
        }
    }
    // A loose check that the resource tree holds at least as many files as there are named
    // resources.
    EXPECT_GE(nFiles, int(known.size()));
}

TEST(UiIcons, StyleSheetImagesExist)
{
    // Captures the text between "url(" and the first ")"; each captured path must exist as a file
    // or resource.
    const QRegularExpression url(QStringLiteral("url\\(([^)]+)\\)"));
    int nUrls = 0;
    for (const QRegularExpressionMatch& match : url.globalMatch(AppStyleSheet())) {
        ++nUrls;
        EXPECT_TRUE(QFile::exists(match.captured(1))) << match.captured(1).toStdString();
    }
    // More than five matches shows the sheet is not empty and the pattern found its images.
    EXPECT_GT(nUrls, 5);
}

TEST(UiIcons, FileKindIconsFollowTheResTypeOrder)
{
    const QList<QIcon> list = FileKindIconList();
    // Eleven kinds; both the list at index n and FileKindIcon of TResType n must equal the
    // expected drawing.
    ASSERT_EQ(list.size(), 11);
    const QList<TUiIcon> expected = {TUiIcon::FileVideo, TUiIcon::FileAudio,  TUiIcon::FileImage,   TUiIcon::FileWord,
                                     TUiIcon::FileExcel, TUiIcon::FilePpt,    TUiIcon::FileArchive, TUiIcon::FileText,
                                     TUiIcon::FileOther, TUiIcon::FileFolder, TUiIcon::FilePdf};
    for (int n = 0; n < list.size(); ++n) {
        SCOPED_TRACE(n);
        const QImage want = UiPixmap(expected.at(n), 32).toImage();
        // Icons are compared as rendered 32-pixel images, since the drawings themselves are what
        // must match.
        EXPECT_EQ(list.at(n).pixmap(32, 32).toImage(), want);
        EXPECT_EQ(FileKindIcon(static_cast<TResType>(n)).pixmap(32, 32).toImage(), want);
    }
    // The eleven are eleven different drawings.
    for (int a = 0; a < list.size(); ++a)
        for (int b = a + 1; b < list.size(); ++b)
            EXPECT_NE(list.at(a).pixmap(32, 32).toImage(), list.at(b).pixmap(32, 32).toImage()) << a << " " << b;
    // A value outside the enumeration gets the generic page.
    EXPECT_EQ(FileKindIcon(static_cast<TResType>(42)).pixmap(32, 32).toImage(),
              UiPixmap(TUiIcon::FileOther, 32).toImage());
}

// The family of the face that really draws the text's glyphs.
QString FaceOf(const QFont& font, const QString& text)
{
    // Lays the text out on one line; the glyph runs carry the raw font chosen after fallback,
    // which may differ from the requested family. Text with no runs gives an empty name.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    return runs.isEmpty() ? QString() : runs.first().rawFont().familyName();
}

TEST(UiFonts, ChineseIsDrawnInTheSimplifiedChineseFace)
{
    const QFont font = InterfaceFont();
    EXPECT_EQ(font.pixelSize(), 16);
    // QFontInfo gives the family the font itself resolves to, while FaceOf checks which face draws
    // the Chinese glyphs.
    EXPECT_EQ(QFontInfo(font).family(), QString::fromLatin1(kInterfaceFontFamily));
    EXPECT_EQ(FaceOf(font, QString::fromUtf8("已选择设备")), "Noto Sans CJK SC");
    EXPECT_EQ(FaceOf(InterfaceFont(18, true), QString::fromUtf8("平板管理")), "Noto Sans CJK SC");
    EXPECT_TRUE(InterfaceFont(18, true).bold());
}

TEST(UiFonts, TileTextsUseCarlitoAndChineseNamesStaySimplified)
{
    const QFont font = TileFont(14);
    EXPECT_EQ(font.pixelSize(), 14);
    // Latin text in the tile font is drawn in Carlito, while Chinese falls back to the simplified
    // Chinese face.
    EXPECT_EQ(FaceOf(font, "Battery 85%"), "Carlito");
    EXPECT_EQ(FaceOf(font, QString::fromUtf8("三年级平板")), "Noto Sans CJK SC");
}

using TAppStyle = ::testing::Test;

QStringList g_Warnings;
// A message handler is a plain function with no context, so it collects into a global; debug and
// info messages are dropped and warnings and worse are kept.
void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_Warnings.append(message);
}

TEST_F(TAppStyle, SheetParsesOnEveryStyledControl)
{
    g_Warnings.clear();
    // The sheet is cleared first, so applying it again happens while the collector is installed.
    qApp->setStyleSheet(QString());
    QtMessageHandler previous = qInstallMessageHandler(CollectWarnings);
    ApplyAppStyle(*qApp);
    QWidget window;
    window.resize(400, 400);
    new QPushButton("OK", &window);
    new QCheckBox("box", &window);
    new QLineEdit(&window);
    new QSpinBox(&window);
    auto* tree = new QTreeWidget(&window);
    tree->setHeaderLabels({"A", "B"});
    new QScrollBar(Qt::Vertical, &window);
    window.show();
    QMessageBox box(QMessageBox::Information, "Velmora", QString::fromUtf8("请选择设备"), QMessageBox::Ok);
    box.show();
    // Processing events and grabbing both windows make every control get polished and painted, so
    // the sheet's rules for each control type are parsed while warnings are collected.
    QCoreApplication::processEvents();
    (void)window.grab();
    (void)box.grab();
    // The previous handler comes back before the checks, so later tests log as usual.
    qInstallMessageHandler(previous);
    // Any collected warning that mentions style or parse, in any case, fails the test.
    for (const QString& warning : g_Warnings)
        EXPECT_FALSE(warning.contains("style", Qt::CaseInsensitive) || warning.contains("parse", Qt::CaseInsensitive))
            << warning.toStdString();
    EXPECT_EQ(QApplication::font().family(), QString::fromLatin1(kInterfaceFontFamily));
    EXPECT_EQ(QApplication::font().pixelSize(), 16);
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

TEST(UiStyle, MessageBoxesShowTheirWholeTextAndButtonsInTheProgramsLanguage)
{
    // Each case gives a dialog language, the question and the expected button texts; the long
    // Chinese text has no spaces, so it depends on wrapping.
    const struct
    {
        const char* Language;
        const char* Text;
        const char* Yes;
        const char* No;
    } cases[] = {
        {"CN", "确定要删除所选设备上分发的全部文件吗？", "是(&Y)", "否(&N)"},
        {"CN", "删除成功", "是(&Y)", "否(&N)"},
        {"EN", "Are you sure you want to delete all distributed files from the selected devices?", "&Yes", "&No"},
        {"CN",
         "设备：[Nordwind-EduPad M2] 上的文件无法删除，请检查设备是否仍然连接，然后再试一次；"
         "如果问题仍然存在，请重新插拔设备的数据线。",
         "是(&Y)", "否(&N)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // ASSERT stops the case if the language cannot be switched, since the button texts would
        // then be meaningless.
        ASSERT_TRUE(UseStandardDialogLanguage(c.Language));
        const std::unique_ptr<QMessageBox> box = MakeMsgBox(QString::fromUtf8(c.Text), mbYesNo | mbIconQuestion);
        box->show();
        QCoreApplication::processEvents();
        // "qt_msgbox_label" is the object name QMessageBox gives its text label.
        const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        // Nothing of the question is cut off: one line as wide as the text, or wrapped
        // lines that all fit.
        if (label->wordWrap())
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        else
            EXPECT_GE(label->width(), label->sizeHint().width());
        EXPECT_EQ(box->button(QMessageBox::Yes)->text(), QString::fromUtf8(c.Yes));
        EXPECT_EQ(box->button(QMessageBox::No)->text(), QString::fromUtf8(c.No));
        // The Yes button must carry no icon.
        EXPECT_TRUE(box->button(QMessageBox::Yes)->icon().isNull());
    }
    // Back to English, so later tests do not inherit Chinese button texts.
    UseStandardDialogLanguage("EN");
}

// Counts pixels whose red, green and blue each lie within the tolerance, inclusive, ignoring
// alpha; with 20, a pixel off by 20 in red counts and one off by 21 does not.
int CountNear(const QImage& image, const QColor& colour, int nTolerance = 20)
{
    int nCount = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            nCount += std::abs(c.red() - colour.red()) <= nTolerance
                      && std::abs(c.green() - colour.green()) <= nTolerance
                      && std::abs(c.blue() - colour.blue()) <= nTolerance;
        }
    }
    return nCount;
}

TEST_F(TAppStyle, CheckedBoxAndPrimaryButtonAreDrawnInTheProgramsBlue)
{
    QCheckBox checked("checked");
    checked.setChecked(true);
    QCheckBox unchecked("unchecked");
    QPushButton primary("OK"), secondary("Cancel");
    MarkPrimaryButton(&primary);
    // The cursor is moved away so no control is drawn in its hover look.
    QCursor::setPos(QPoint(5000, 5000));  // no hover look
    for (QWidget* w : std::initializer_list<QWidget*>{&checked, &unchecked, &primary, &secondary}) {
        w->resize(w->sizeHint());
        w->show();
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&primary));
    // The checked box must show more than 100 pixels near the selection colour, the unchecked box
    // none.
    EXPECT_GT(CountNear(checked.grab().toImage(), UiColor::SelectionBar), 100);
    EXPECT_EQ(CountNear(unchecked.grab().toImage(), UiColor::SelectionBar), 0);
    const QImage button = primary.grab().toImage();
    // With a tight tolerance of 6, the primary button must fill more than half its area with the
    // title-bar blue, and the plain button none of it.
    EXPECT_GT(CountNear(button, UiColor::TitleBar, 6), button.width() * button.height() / 2);
    EXPECT_EQ(CountNear(secondary.grab().toImage(), UiColor::TitleBar, 6), 0);
    // Null is passed here only to show the call accepts it.
    MarkPrimaryButton(nullptr);  // harmless
}

TEST_F(TAppStyle, PanelColoursReachLabelsAddedAnyTime)
{
    // Under the application sheet a palette set on the panel would not reach these.
    QWidget panel;
    // early is created before the panel colours are set and late after, so both orders are
    // checked.
    panel.resize(300, 29);
    auto* early = new QLabel(QString::fromUtf8("共有0台设备"), &panel);
    early->setGeometry(4, 0, 140, 29);
    SetPanelColors(&panel, UiColor::StatusLine, UiColor::StatusText);
    auto* late = new QLabel("Copyright", &panel);
    late->setGeometry(160, 0, 130, 29);
    // own has no parent, so it is a window of its own that must be freed by hand at the end.
    auto* own = new QLabel(QString::fromUtf8("没检测到平板"));
    SetTextColor(own, UiColor::PromptText);
    panel.show();
    own->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QImage image = panel.grab().toImage();
    // Pixel (150, 2) falls in the gap between the labels (early ends at 144, late starts at 160),
    // so it shows the panel's background.
    EXPECT_EQ(image.pixelColor(150, 2), UiColor::StatusLine);
    // The labels' text is expected to render near white on the status line.
    EXPECT_GT(CountNear(image.copy(early->geometry()), Qt::white, 10), 20);
    EXPECT_GT(CountNear(image.copy(late->geometry()), Qt::white, 10), 20);
    EXPECT_GT(CountNear(own->grab().toImage(), UiColor::PromptText, 10), 20);
    delete own;
}

}  // namespace
