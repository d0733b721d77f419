// The number boxes of the print and save dialogs show the longest number they
// may hold whole, measured with each box's own font and its style's frame and
// margins, in every language (the labels beside them differ in width).

#include "windows/Preview.h"
#include "windows/PreviewForm.h"
#include "windows/PrintDialog.h"
#include "windows/PrintParams.h"
#include "windows/SaveDialog.h"
#include "windows/SaveParams.h"
#include "pagemodel/GraphicStorage.h"
#include "core/SystemLanguage.h"
#include "tests/support/DialogTestSupport.h"
#include "tests/support/PreviewTestSupport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>

#include <gtest/gtest.h>

namespace relata {
namespace {

using testing::child;
using testing::whenShown;

// The pixels a line box has for its text: its contents as the style lays them
// out, less its text margins, the two pixels QLineEdit keeps on either side of
// the text and the cursor's width after the last character.
int textRoom(const QLineEdit& box)
{
    QStyleOptionFrame option;
    option.initFrom(&box);
    option.rect = box.rect();
    option.lineWidth = box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents
        = box.style()->subElementRect(QStyle::SE_LineEditContents, &option, &box).marginsRemoved(box.textMargins());
    const int cursor = box.style()->pixelMetric(QStyle::PM_TextCursorWidth, &option, &box);
    return contents.width() - 2 * 2 - cursor;
}

// Fails naming the box, the text and both widths when the text needs more
// than the box has.
::testing::AssertionResult showsWhole(const QLineEdit& box, const QString& text)
{
    const int needed = QFontMetrics(box.font()).horizontalAdvance(text);
    const int room = textRoom(box);
    if (needed <= room)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << box.objectName().toStdString() << " has " << room << " pixels for \""
                                         << text.toStdString() << "\", which needs " << needed;
}

const QLineEdit& editOf(QSpinBox& box)
{
    return *box.findChild<QLineEdit*>();
}

class PageNumberBoxesTest : public testing::PreviewTest {};

TEST_F(PageNumberBoxesTest, EachNumberBoxShowsItsLongestValueWholeInEveryLanguage)
{
    struct Case {
        int language;
        const char* name;
    };
    const Case cases[] = {{kLanguagePortuguese, "pt"}, {kLanguageSpanish, "es"}, {kLanguageFrench, "fr"},
                          {kLanguageEnglish, "en"}};
    const QString longestPage = QStringLiteral("999999");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseLocaleTexts(c.language);
        TRLPrintParams printing;
        printing.Reset(999999, 999, 1);
        TRLPrintDialog print(printing);
        print.show();
        QApplication::processEvents();
        for (const char* name : {"EditFromPage", "EditToPage"})
            EXPECT_TRUE(showsWhole(*child<QLineEdit>(print, name), longestPage)) << "print dialog";
        auto* copies = child<QSpinBox>(print, "EditCopies");
        EXPECT_EQ(copies->maximum(), 999);
        EXPECT_EQ(copies->text(), "999");
        EXPECT_TRUE(showsWhole(editOf(*copies), copies->text())) << "copies";
        // Typed from the keyboard into the to box, the longest page stays whole.
        auto* to = child<QLineEdit>(print, "EditToPage");
        to->setFocus();
        QTest::keyClick(to, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(to, longestPage);
        EXPECT_EQ(to->text(), longestPage);
        EXPECT_TRUE(showsWhole(*to, to->text())) << "typed";

        TRLSaveParams saving;
        saving.Reset(999999);
        TRLSaveDialog save(saving);
        save.show();
        QApplication::processEvents();
        for (const char* name : {"EditFromPage", "EditToPage"})
            EXPECT_TRUE(showsWhole(*child<QLineEdit>(save, name), longestPage)) << "save dialog";
    }
}

TEST_F(PageNumberBoxesTest, ThePrintDialogOfALongListShowsItsLastPageWhole)
{
    struct Case {
        int pages;
        const char* shown;
    };
    const Case cases[] = {{14465, "14465"}, {2896, "2896"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages);
        const auto form = testing::shownPreview(testing::madeUpStorage(c.pages));
        QString shown;
        bool whole = false;
        whenShown<TRLPrintDialog>([&](TRLPrintDialog& dialog) {
            const QLineEdit* to = child<QLineEdit>(dialog, "EditToPage");
            shown = to->text();
            whole = showsWhole(*to, shown);
            child<QPushButton>(dialog, "ButtonCancel")->click();
        });
        testing::pressButton(*form, "SpeedButtonPrint");
        EXPECT_EQ(shown, QString::fromLatin1(c.shown));
        EXPECT_TRUE(whole) << "the to box of a list of " << c.pages << " pages";
    }
}

} // namespace
} // namespace relata
