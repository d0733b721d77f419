// Every text of the preview's toolbar (each zoom text among them), of the save,
// print and find dialogs and of the progress window shows whole in each of the
// four languages at the default font size; the file chooser's columns are as
// wide as their headings, and all of them in view. Each text is measured with its widget's font
// metrics against the room its widget gives it.

#include "windows/FindDialog.h"
#include "windows/PreviewForm.h"
#include "windows/PrintDialog.h"
#include "windows/ProgressWindow.h"
#include "windows/SaveDialog.h"
#include "windows/ZoomText.h"
#include "filters/html/HTMLFilter.h"
#include "filters/pdf/PDFFilter.h"
#include "filters/xls/XLSFilter.h"
#include "tests/support/DialogTestSupport.h"
#include "tests/support/PreviewTestSupport.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>

#include <gtest/gtest.h>

namespace relata {
namespace {

using testing::child;
using testing::whenShown;

struct Language {
    int code;
    const char* name;
    const char* qtTranslation; // Qt's own texts (the file chooser's headings); none for English
};

// The names in the last column are Qt's own translation files, looked up in Qt's translations
// folder by speak. English needs none, as Qt's built-in texts are English.
constexpr Language kLanguages[] = {
    {kLanguagePortuguese, "pt", "qtbase_pt_BR"},
    {kLanguageSpanish, "es", "qtbase_es"},
    {kLanguageFrench, "fr", "qtbase_fr"},
    {kLanguageEnglish, "en", nullptr},
};

// Gives the text as it is drawn: a single & only marks the access key, a double one shows as &.
// The pairs are set aside as \x01 first, or removing the single ones would take them too: "A &&
// &B" becomes "A & B".
QString withoutAccessLetter(QString text)
{
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
}

// Uses the widget's own font and leaves out the access marks, which take no room on screen.
int advance(const QWidget& widget, const QString& text)
{
    return widget.fontMetrics().horizontalAdvance(withoutAccessLetter(text));
}

// One text that does not show whole: where, what, the room and the need.
QString cut(const QWidget& widget, const QString& text, int room, int need)
{
    return QStringLiteral("%1 \"%2\": %3 px for %4 px")
        .arg(widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className()) : widget.objectName(),
             text)
        .arg(room)
        .arg(need);
}

// The room a line edit gives its text: its contents less the margins Qt
// keeps on either side of the text.
int lineEditRoom(const QLineEdit& edit)
{
    constexpr int kHorizontalMargin = 2; // QLineEdit's own, on each side
    const QMargins margins = edit.textMargins();
    // The frame is not part of the widget's contents margins, so it is taken off separately. A box
    // 100 px wide without text margins and with a frame of 1 px leaves 100 - 4 - 2 = 94 px.
    int room = edit.contentsRect().width() - margins.left() - margins.right() - 2 * kHorizontalMargin;
    if (edit.hasFrame())
        room -= 2 * edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit);
    return room;
}

void checkButton(const QAbstractButton& button, QStringList& cuts)
{
    if (button.text().isEmpty())
        return;
    const int need = advance(button, button.text());
    QStyleOptionButton option;
    // initFrom copies the size, state and font of the widget but not its text or icon, so those
    // are set by hand for the style to reckon with.
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    // The style says how much a check box, radio button or push button leaves for its contents; a
    // push button's icon and 4 px beside it come off that. For a tool button, whatever its size
    // hint holds beyond the text is taken as the share of icon and margins: 80 px wide with a hint
    // of 84 and a text of 50 leaves 80 - 34 = 46, so the text is cut by 4.
    int room = 0;
    if (qobject_cast<const QCheckBox*>(&button))
        room = button.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &button).width();
    else if (qobject_cast<const QRadioButton*>(&button))
        room = button.style()->subElementRect(QStyle::SE_RadioButtonContents, &option, &button).width();
    else if (qobject_cast<const QPushButton*>(&button))
        room = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width()
            - (button.icon().isNull() ? 0 : button.iconSize().width() + 4);
    else // a tool button with its caption beside the icon: no narrower than it asks to be
        room = button.width() - (button.sizeHint().width() - need);
    if (room < need)
        cuts << cut(button, button.text(), room, need);
}

void checkComboBox(QComboBox& box, QStringList& cuts)
{
    if (box.isEditable())
        return; // the zoom box is measured item by item through its window
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = false;
    // The style's edit field is the part beside the arrow. All the items are measured against it,
    // not just the current one, as the user may pick any of them.
    const int room = box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box).width();
    for (int i = 0; i < box.count(); ++i) {
        const int need = advance(box, box.itemText(i));
        if (room < need)
            cuts << cut(box, box.itemText(i), room, need);
    }
}

// Every label, button, group title and list item of window and its children
// that does not show whole, or that lies partly outside the window, one per
// line; empty when all show whole.
std::string cutTexts(QWidget& window)
{
    QStringList cuts;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // Asks whether the widget would show once its window does, so parts hidden on purpose are
        // left out and the answer does not depend on the window being on screen.
        if (!widget->isVisibleTo(&window))
            continue;
        // The position is brought into the window's coordinates, since a widget's own geometry is
        // relative to its direct parent, which may be a group box.
        const QRect placed(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        if (!window.rect().contains(placed))
            cuts << cut(*widget, QStringLiteral("(outside the window)"), window.width(), placed.right());
        // A label that wraps its words is left out, because the width of its whole text on one
        // line says nothing about whether it fits.
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->wordWrap() && !label->text().isEmpty()) {
            const int room = label->contentsRect().width() - 2 * label->margin();
            const int need = advance(*label, label->text());
            if (room < need)
                cuts << cut(*label, label->text(), room, need);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            checkButton(*button, cuts);
        } else if (auto* group = qobject_cast<QGroupBox*>(widget); group && !group->title().isEmpty()) {
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
            const int need = advance(*group, group->title());
            // A title can fail in two ways: its area is narrower than the text, or it runs past
            // the right edge of the group. The smaller room is reported: an area 120 px wide that
            // starts at 10 in a group of 100 has 90.
            if (title.width() < need || title.right() > group->rect().right())
                cuts << cut(*group, group->title(), std::min(title.width(), group->width() - title.left()), need);
        } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
            checkComboBox(*box, cuts);
        }
    }
    return cuts.join(u'\n').toStdString();
}

// Adds Qt's own translator to the preview fixture. Each test calls speak for a language first and
// makes its windows afterwards, so that their texts are in that language.
class WholeTextsTest : public testing::PreviewTest {
protected:
    void TearDown() override
    {
        // The application uses an installed translator without owning it, so it is taken out
        // before it is destroyed.
        if (translator) {
            QCoreApplication::removeTranslator(translator.get());
            translator.reset();
        }
        PreviewTest::TearDown();
    }

    void speak(const Language& language)
    {
        ChooseLocaleTexts(language.code);
        // The translator of the language before goes first. English installs none, and would
        // otherwise keep showing the French headings of the file chooser.
        if (translator) {
            QCoreApplication::removeTranslator(translator.get());
            translator.reset();
        }
        if (language.qtTranslation) {
            translator = std::make_unique<QTranslator>();
            // Checked because a failed load would leave Qt's texts in English, and the other
            // languages' headings would pass without being measured.
            ASSERT_TRUE(translator->load(QString::fromLatin1(language.qtTranslation),
                                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
                << language.qtTranslation;
            QCoreApplication::installTranslator(translator.get());
        }
    }

    std::unique_ptr<QTranslator> translator;
};

TEST_F(WholeTextsTest, EveryZoomTextShowsWholeInThePreviewsZoomBox)
{
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.name);
        speak(language);
        auto form = testing::shownPreview(testing::madeUpStorage(3)); // at its design size
        auto* zoom = child<QComboBox>(*form, "ComboBoxZoom");
        QLineEdit& shown = *zoom->lineEdit();
        QStringList texts = ZoomItems();
        // A zoom can be something other than a list entry, so one with a decimal and the largest
        // allowed are measured too.
        texts << FormatZoom(85.5) << FormatZoom(kMaximumZoom);
        for (const QString& text : texts) {
            form->ApplyZoomText(text);
            EXPECT_EQ(shown.text(), text);
            // Measured without withoutAccessLetter, since a line edit shows an & as it is.
            EXPECT_GE(lineEditRoom(shown), shown.fontMetrics().horizontalAdvance(text)) << text.toStdString();
        }
        // Covers the rest of the toolbar. The zoom box's own entries are skipped there, being
        // editable, and were measured just above.
        EXPECT_EQ(cutTexts(*form), "");
    }
}

TEST_F(WholeTextsTest, TheSavePrintFindAndProgressWindowsShowEveryTextWhole)
{
    // The three writers are there so that the save dialog lists their formats, and its format box
    // is measured with them.
    TRLXLSFilter sheet;
    TRLPDFFilter pdf;
    TRLHTMLFilter web;
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.name);
        speak(language);
        TRLSaveParams saveParams;
        saveParams.Reset(120);
        TRLSaveDialog save(saveParams);
        TRLPrintParams printParams;
        printParams.Reset(120, 1, 1);
        TRLPrintDialog print(printParams);
        TRLFindDialog find;
        ProgressWindow progress(LocaleSaving(), LocaleWait(), LocaleCancel());
        QWidget* progressWindow = nullptr;
        // The progress window is reached through its progress bar, among all the windows of the
        // application. The test stops if none is found, since the loop below uses the pointer.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->findChild<QProgressBar*>())
                progressWindow = window;
        ASSERT_NE(progressWindow, nullptr);
        for (QWidget* window : std::initializer_list<QWidget*>{&save, &print, &find, progressWindow}) {
            window->show();
            // Lets the window lay itself out before it is measured; sizes read straight after show
            // may not be final.
            QCoreApplication::processEvents();
            EXPECT_EQ(cutTexts(*window), "") << window->windowTitle().toStdString();
        }
    }
}

TEST_F(WholeTextsTest, TheFileChoosersColumnsShowTheirHeadingsWhole)
{
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.name);
        speak(language);
        TRLSaveParams params;
        params.Reset(3);
        TRLSaveDialog save(params);
        save.show();
        QStringList narrow;
        int columns = 0;
        // Set up before the click, because the chooser opens and closes within it; the results are
        // gathered outside and judged afterwards.
        whenShown<QFileDialog>([&](QFileDialog& chooser) {
            // If the chooser has no such list, columns stays 0 and the count of 4 fails, so a
            // chooser that could not be measured does not pass.
            QTreeView* list = chooser.findChild<QTreeView*>();
            if (list) {
                const QHeaderView& header = *list->header();
                const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
                for (int i = 0; i < header.count(); ++i) {
                    if (header.isSectionHidden(i))
                        continue;
                    ++columns;
                    const QString heading = header.model()->headerData(i, Qt::Horizontal).toString();
                    // The larger of two needs: the heading with a margin on each side, and what
                    // the header itself asks for. A heading of 60 px with margins of 4 needs 68,
                    // but 74 if the header's hint says so.
                    const int need = std::max(header.fontMetrics().horizontalAdvance(heading) + 2 * margin,
                                              header.sectionSizeHint(i));
                    if (header.sectionSize(i) < need)
                        narrow << QStringLiteral("%1: %2 px for %3 px").arg(heading).arg(header.sectionSize(i)).arg(need);
                    // A column wide enough for its heading may still lie out of view: one that
                    // starts at 300 px and is 90 wide ends at 390, beyond a list of 380.
                    const int end = header.sectionViewportPosition(i) + header.sectionSize(i);
                    if (end > list->viewport()->width())
                        narrow << QStringLiteral("%1: ends at %2 px, out of the list's %3 px")
                                      .arg(heading)
                                      .arg(end)
                                      .arg(list->viewport()->width());
                }
            }
            // Closes the chooser without choosing a file, so that the click that opened it can
            // return.
            chooser.reject();
        });
        child<QPushButton>(save, "SpeedButtonLookup")->click();
        EXPECT_EQ(columns, 4);
        EXPECT_EQ(narrow.join(u'\n').toStdString(), "");
    }
}

} // namespace
} // namespace relata
