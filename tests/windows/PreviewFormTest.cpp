// The preview window driven as a user would: keys, buttons, the zoom and page
// boxes, split view, select mode and find, on made-up pages.

#include "windows/FindDialog.h"
#include "windows/MessageBoxes.h"
#include "windows/Preview.h"
#include "windows/PreviewDefaults.h"
#include "windows/PreviewForm.h"
#include "windows/ZoomText.h"
#include "filters/CustomSaveFilter.h"
#include "core/Exception.h"
#include "core/SystemLanguage.h"
#include "tests/support/PreviewTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace relata {
namespace {

// One message box caught by the interceptor that SetUp installs. The message kind is dropped, so
// tests can check only the caption and the text.
struct Message {
    QString caption;
    QString text;
};

// Gives each test its own shown form on kPages made-up pages. Tests act through the helpers below,
// which look widgets up by object name in the current form, and then read the result from the
// view, the page and zoom boxes or the caught messages.
class PreviewFormTest : public testing::PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        // The lambda holds a pointer to this fixture, so TearDown has to take it out again before
        // the fixture goes.
        SetMessageInterceptor([this](const QString& caption, const QString& text, MessageKind) {
            messages.push_back({caption, text});
        });
        storage = testing::madeUpStorage(kPages);
        form = std::make_unique<TRLPreviewForm>();
        form->SetStorage(storage);
        // The size bears on how many pages fit at a given zoom and on how far the view can scroll,
        // so the tests start from one fixed size.
        form->resize(1000, 800);
        form->show();
        // Lets the events queued by showing the form run, so that the tests read a window already
        // laid out.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The form goes while the interceptor is still set, so a message raised on its way out
        // would still land in the list rather than in a real box.
        form.reset();
        storage.reset();
        SetMessageInterceptor({});
        PreviewTest::TearDown();
    }

    // Asks the form on each call, so the reference follows a form replaced in the middle of a
    // test. A reference kept from before the replacement would dangle.
    TRLPreview& view() { return form->Preview(); }
    // The lower page view while the view is split.
    TRLPreview* secondView() { return form->findChild<TRLPreview*>(QStringLiteral("RLPreview2")); }
    QPoint scrolled() { return {view().horizontalScrollBar()->value(), view().verticalScrollBar()->value()}; }
    // Gives null for an unknown name. Callers other than the hint test dereference the result
    // unchecked.
    QToolButton* button(const char* name) { return form->findChild<QToolButton*>(QString::fromLatin1(name)); }
    QLineEdit* pageBox() { return form->findChild<QLineEdit*>(QStringLiteral("EditPageNo")); }
    QComboBox* zoomBox() { return form->findChild<QComboBox*>(QStringLiteral("ComboBoxZoom")); }
    // Sends the key straight to the first page view, whether or not it has the focus. Tests about
    // who holds the keyboard therefore send to the focus widget instead.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&view(), static_cast<Qt::Key>(key), modifiers);
    }
    // Replaces the text of the edit and commits it with Return. The form may move the focus away
    // on that Return, so a caller that needs the focus in the box has to set it again before the
    // next call.
    void typeInto(QLineEdit* edit, const QString& text)
    {
        edit->clear();
        for (const QChar c : text) {
            // In "Página inteira" the "P" goes in as a key press, the "á" (code 225) is inserted
            // at the cursor, and the rest is typed again, so the order of the letters is kept.
            if (c.unicode() < 128)
                QTest::keyClicks(edit, QString(c));
            else
                edit->insert(QString(c)); // Qt Test types ASCII only
        }
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Turns a point on a page into viewport coordinates for a mouse click. When the page is not in
    // view it records a failure and gives (0, 0), because an ASSERT cannot be used in a function
    // that returns a value.
    QPoint at(int page, Point pagePoint)
    {
        const std::optional<QPoint> point = view().ViewportPoint(page, pagePoint);
        EXPECT_TRUE(point) << "page " << page << " is not in view";
        return point.value_or(QPoint());
    }

    // Some tests spell this number out, as in "de 20", page "21" as the first one outside, and
    // "20" as the last, so they have to change along with it.
    static constexpr int kPages = 20;
    // Shared with the form. The fixture's own reference keeps the pages alive while a test
    // destroys one form and gives them to the next.
    std::shared_ptr<TRLGraphicStorage> storage;
    std::unique_ptr<TRLPreviewForm> form;
    // In the order the messages came. The list grows for the whole test unless the test clears it.
    std::vector<Message> messages;
};

TEST_F(PreviewFormTest, OpensOnThePreviewCaptionWithPageOneOfAll)
{
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Pré-visualização"));
    EXPECT_EQ(pageBox()->text(), "1");
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("LabelPageCount"))->text().trimmed(), "de 20");
    EXPECT_EQ(view().PagesInView(), 1);
    EXPECT_EQ(zoomBox()->currentText(), "100%");
}

TEST_F(PreviewFormTest, ButtonsCarryTheirHintsAndAccessLetters)
{
    // An empty caption means that the button's text is not checked.
    struct Case {
        const char* name;
        const char* hint;
        const char* caption;
    };
    const Case cases[] = {
        {"SpeedButtonFirst", "Primeira página (Ctrl+Home)", ""},
        {"SpeedButtonPrior", "Página anterior (PgUp)", ""},
        {"SpeedButtonNext", "Próxima página (PgDn)", ""},
        {"SpeedButtonLast", "Última página (Ctrl+End)", ""},
        {"SpeedButtonZoomDown", "Diminuir o zoom (Ctrl+-)", ""},
        {"SpeedButtonZoomUp", "Aumentar o zoom (Ctrl++, Ctrl+=)", ""},
        {"SpeedButtonViews", "Dividir a tela (Ctrl+D)", ""},
        {"SpeedButtonEdit", "Editar (Ctrl+M)", ""},
        {"SpeedButtonPrint", "Imprimir (Ctrl+P, Alt+I)", "&Imprimir"},
        {"SpeedButtonSetup", "Configurar impressora (Ctrl+Shift+P)", ""},
        {"SpeedButtonSave", "Salvar em disco (Ctrl+S, Alt+S)", "&Salvar"},
        {"SpeedButtonSend", "Enviar para (Alt+E)", "&Enviar"},
        {"SpeedButtonClose", "Fechar (Esc, Alt+F)", "&Fechar"},
    };
    for (const Case& c : cases) {
        QToolButton* b = button(c.name);
        // Stops here for a missing button, as the checks below dereference it.
        ASSERT_TRUE(b) << c.name;
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.hint)) << c.name;
        if (*c.caption) {
            EXPECT_EQ(b->text(), QString::fromUtf8(c.caption)) << c.name;
        }
    }
    EXPECT_FALSE(button("SpeedButtonSend")->isEnabled()) << "without a PDF writer for sending, nothing to send with";
    // Held down, these two start repeating after half a second and then go on ten times a second.
    for (const char* name : {"SpeedButtonPrior", "SpeedButtonNext"}) {
        EXPECT_TRUE(button(name)->autoRepeat()) << name;
        EXPECT_EQ(button(name)->autoRepeatDelay(), 500) << name;
        EXPECT_EQ(button(name)->autoRepeatInterval(), 100) << name;
    }
}

TEST_F(PreviewFormTest, PagingKeysStopAtTheEndsOfTheList)
{
    key(Qt::Key_PageUp);
    EXPECT_EQ(view().PageIndex(), 0) << "PgUp on the first page stays there";
    key(Qt::Key_PageDown);
    key(Qt::Key_PageDown);
    // PageIndex counts from 0 and the page box from 1, so two steps from the start give index 2
    // and the text "3".
    EXPECT_EQ(view().PageIndex(), 2);
    EXPECT_EQ(pageBox()->text(), "3");
    // Control makes the difference: End alone scrolls sideways within the page.
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view().PageIndex(), kPages - 1);
    key(Qt::Key_PageDown);
    EXPECT_EQ(view().PageIndex(), kPages - 1) << "PgDn on the last page stays there";
    EXPECT_FALSE(button("SpeedButtonNext")->isEnabled());
    key(Qt::Key_PageUp);
    EXPECT_EQ(view().PageIndex(), kPages - 2);
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view().PageIndex(), 0) << "Ctrl+Home shows page 1";
    EXPECT_EQ(pageBox()->text(), "1");

    // The same ends by button, with indexes 19, 18, 0 and 1 in turn. The step to 0 is not checked
    // by itself, but Next could not arrive at 1 without it.
    button("SpeedButtonLast")->click();
    EXPECT_EQ(view().PageIndex(), kPages - 1);
    button("SpeedButtonPrior")->click();
    EXPECT_EQ(view().PageIndex(), kPages - 2);
    button("SpeedButtonFirst")->click();
    button("SpeedButtonNext")->click();
    EXPECT_EQ(view().PageIndex(), 1);
}

TEST_F(PreviewFormTest, WithSeveralPagesInViewPagingGoesByThatMany)
{
    view().SetZoom(25);
    const int n = view().PagesInView();
    // With one page in view this would repeat the test above, and with all of them in view there
    // would be nowhere to page to.
    ASSERT_GT(n, 1);
    ASSERT_LT(n, kPages);
    key(Qt::Key_PageDown);
    EXPECT_EQ(view().PageIndex(), n);
    key(Qt::Key_End, Qt::ControlModifier);
    // PageIndex is the first page in view, so it stops short of the last page. With 4 pages in
    // view it would be 16, showing indexes 16 to 19.
    EXPECT_EQ(view().PageIndex(), kPages - n) << "the last pages fill the view";
    key(Qt::Key_PageDown);
    EXPECT_EQ(view().PageIndex(), kPages - n);
    key(Qt::Key_PageUp);
    // One viewful back from kPages - n. With 12 in view that would be 20 - 24 = -4, hence the
    // lower bound of 0.
    EXPECT_EQ(view().PageIndex(), std::max(0, kPages - 2 * n));
}

TEST_F(PreviewFormTest, ZoomButtonsStepByTenAndNeverGoBelowTen)
{
    view().SetZoom(35);
    button("SpeedButtonZoomDown")->click();
    EXPECT_EQ(view().ZoomSetting(), 25);
    button("SpeedButtonZoomDown")->click();
    EXPECT_EQ(view().ZoomSetting(), 15);
    // A full step from 15 would give 5, so the zoom is held at 10.
    button("SpeedButtonZoomDown")->click();
    EXPECT_EQ(view().ZoomSetting(), 10);
    // Called on the view itself, because click() does nothing on a disabled button and would not
    // reach the limit.
    view().ZoomOut();
    EXPECT_EQ(view().ZoomSetting(), 10);
    EXPECT_FALSE(button("SpeedButtonZoomDown")->isEnabled());
    button("SpeedButtonZoomUp")->click();
    // The step starts from the 10 it was held at, not from the 5 it would have reached.
    EXPECT_EQ(view().ZoomSetting(), 20);
    EXPECT_EQ(zoomBox()->currentText(), "20%");

    // With a fitting zoom, ZoomSetting gives the constant for the kind of fit, while Zoom gives
    // the percentage it works out to. Stepping rounds that percentage first: 62.4 would become 62
    // and then 72.
    view().SetZoom(kZoomWholePage);
    const double whole = view().Zoom();
    view().ZoomIn();
    EXPECT_NEAR(view().ZoomSetting(), std::round(whole) + 10, 1e-9) << "from a fitting zoom, on from what it came to";
}

TEST_F(PreviewFormTest, TypedZoomValuesAndItemsSetTheZoom)
{
    QLineEdit* typed = zoomBox()->lineEdit();
    struct Case {
        const char* typed;
        double zoom; // the setting afterwards; unchanged for a refused value
        const char* shown;
    };
    // The rows run in order on one form, and a refused value leaves the zoom of the row before.
    // That is why "abc" gives 85.5 the first time and 10 the second.
    const Case cases[] = {
        {"85%", 85, "85%"},
        {"85,5", 85.5, "85,5%"},
        {"abc", 85.5, "85,5%"},
        {"5", 10, "10%"},
        {"abc", 10, "10%"},
        {"10", 10, "10%"},
        {"Página inteira", kZoomWholePage, "Página inteira"},
        {"200%", 200, "200%"},
    };
    for (const Case& c : cases) {
        typeInto(typed, QString::fromUtf8(c.typed));
        EXPECT_EQ(view().ZoomSetting(), c.zoom) << "typed " << c.typed;
        EXPECT_EQ(zoomBox()->currentText(), QString::fromUtf8(c.shown)) << "typed " << c.typed;
    }
    // Emitting the signal with a list position stands for the user's pick without opening the
    // list. Positions 8, 9 and 10 are page width, whole page and several pages, so reordering the
    // items breaks these checks.
    zoomBox()->activated(9); // "Página inteira" picked from the list
    EXPECT_EQ(view().ZoomSetting(), kZoomWholePage);
    zoomBox()->activated(10);
    EXPECT_EQ(view().ZoomSetting(), kZoomSeveralPages);
    EXPECT_GT(view().PagesInView(), 3);
    zoomBox()->activated(8);
    EXPECT_EQ(view().ZoomSetting(), kZoomPageWidth);
    // The page takes the whole width of the viewport less one margin on either side.
    EXPECT_EQ(view().Layout().pageRect(0).width(), view().viewport()->width() - 2 * PreviewLayout::kMargin);
}

// Picking a zoom, or typing one and pressing Enter, hands the keyboard back to
// the page view, so that PgDn turns the page instead of changing the zoom.
TEST_F(PreviewFormTest, AfterAZoomIsChosenTheKeysTurnPagesAgain)
{
    // Without an active window focusWidget gives null, so the test waits until the window has
    // really become active.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Sends the key to whatever has the focus, so each press also tests who has it. The ASSERT
    // leaves only the lambda, and the test itself goes on.
    const auto pressInFocus = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    };

    // The form opens at 100%, and the item below that is 75%.
    zoomBox()->setFocus();
    pressInFocus(Qt::Key_Down); // the next item, 75%, chosen from the keyboard
    EXPECT_EQ(view().ZoomSetting(), 75);
    EXPECT_EQ(QApplication::focusWidget(), &view());
    // If the zoom box still had the focus, this key would go there, so the page index and the zoom
    // are both checked.
    pressInFocus(Qt::Key_PageDown);
    EXPECT_EQ(view().PageIndex(), 1);
    EXPECT_EQ(view().ZoomSetting(), 75) << "PgDn turned the page, not the zoom";

    zoomBox()->setFocus();
    typeInto(zoomBox()->lineEdit(), "85");
    EXPECT_EQ(view().ZoomSetting(), 85);
    EXPECT_EQ(QApplication::focusWidget(), &view());
    pressInFocus(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view().PageIndex(), kPages - 1);
    pressInFocus(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view().PageIndex(), 0);
    EXPECT_EQ(view().ZoomSetting(), 85);
}

// Typed into the box that has the keyboard, a number is taken as it is: the
// list's items never complete it ("20" is not "200%").
TEST_F(PreviewFormTest, ATypedZoomIsTakenExactlyAsTyped)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    struct Case {
        const char* typed;
        double zoom; // a value below 10 gives 10
    };
    // Most rows begin like an item of the list or like another row, where completion would change
    // the value. The others cover a space before the percent sign and both decimal marks.
    const Case cases[] = {
        {"20", 20}, {"5", 10}, {"15", 15}, {"10", 10}, {"1", 10}, {"50 %", 50},
        {"15,5", 15.5}, {"72.5%", 72.5}, {"100", 100}, {"25", 25},
    };
    for (const Case& c : cases) {
        // Return hands the focus to the page view, so each row has to give it back to the box
        // first.
        zoomBox()->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), zoomBox());
        typeInto(zoomBox()->lineEdit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(view().ZoomSetting(), c.zoom) << "typed " << c.typed;
        // Compared with the text of the resulting zoom, not with what was typed: "5" has to show
        // as 10 does.
        EXPECT_EQ(zoomBox()->currentText().toStdString(), FormatZoom(c.zoom).toStdString()) << "typed " << c.typed;
    }
}

// A zoom typed outside 10 to 1000 % comes to the nearer end, and the box shows
// the zoom it came to; a decimal comma and a decimal point both read, in each
// language's window.
TEST_F(PreviewFormTest, ATypedZoomOutsideTenToAThousandIsKeptWithinAndShown)
{
    struct Case {
        int language;
        const char* typed;
        double zoom;
        const char* shown;
    };
    // The order matters, as a refused value shows the zoom of the row before it: "-5" stays at
    // 1000 and "abc" at 10. "1e6" is read as a million and held at 1000. The shown text has a
    // decimal comma in English too.
    const Case cases[] = {
        {kLanguagePortuguese, "5", 10, "10%"},          {kLanguagePortuguese, "5000", 1000, "1000%"},
        {kLanguagePortuguese, "85,5", 85.5, "85,5%"},   {kLanguagePortuguese, "0,5%", 10, "10%"},
        {kLanguagePortuguese, "9,9", 10, "10%"},        {kLanguagePortuguese, "1000,5", 1000, "1000%"},
        {kLanguagePortuguese, "-5", 1000, "1000%"},     // not a zoom: the zoom stays
        {kLanguageEnglish, "5", 10, "10%"},             {kLanguageEnglish, "5000%", 1000, "1000%"},
        {kLanguageEnglish, "85.5", 85.5, "85,5%"},      {kLanguageEnglish, "0.5", 10, "10%"},
        {kLanguageEnglish, "abc", 10, "10%"},           {kLanguageEnglish, "1e6", 1000, "1000%"},
    };
    // Matches no row's language, so the first row also builds its own form.
    int language = -1;
    for (const Case& c : cases) {
        // The texts are chosen before the new form is made, so that it is built in that language.
        // Rows of one language stand together, which keeps it to one form for each.
        if (c.language != language) {
            language = c.language;
            form.reset();
            ChooseLocaleTexts(language);
            form = std::make_unique<TRLPreviewForm>();
            form->SetStorage(storage);
            form->show();
        }
        const std::string what = std::string(language == kLanguageEnglish ? "en" : "pt") + " typed " + c.typed;
        zoomBox()->setFocus();
        typeInto(zoomBox()->lineEdit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(view().ZoomSetting(), c.zoom) << what;
        EXPECT_EQ(zoomBox()->currentText().toStdString(), c.shown) << what;
    }
}

TEST_F(PreviewFormTest, GoToPageOutsideTheListChangesNothing)
{
    typeInto(pageBox(), "5");
    EXPECT_EQ(view().PageIndex(), 4);
    // Just below the first page, just above the last, and far beyond it. The box has to go back to
    // "5" each time, not keep the refused number.
    for (const char* outside : {"0", "21", "999999"}) {
        typeInto(pageBox(), outside);
        EXPECT_EQ(view().PageIndex(), 4) << "page " << outside;
        EXPECT_EQ(pageBox()->text(), "5") << "page " << outside;
    }
    // Handed to the form directly, without going through the page box.
    form->ApplyPageNumberText("abc");
    EXPECT_EQ(view().PageIndex(), 4);
    // The last page is still accepted, so the refusals above left the box working.
    typeInto(pageBox(), "20");
    EXPECT_EQ(view().PageIndex(), 19);
}

TEST_F(PreviewFormTest, SplitViewAddsASecondViewAndTakesItAway)
{
    // Leaves page 1 first, so that the second view opening at index 1 shows that it took over the
    // first view's page.
    key(Qt::Key_PageDown);
    button("SpeedButtonViews")->click();
    ASSERT_NE(secondView(), nullptr);
    EXPECT_EQ(secondView()->PageIndex(), 1);
    EXPECT_EQ(secondView()->PageCount(), kPages) << "the same pages";

    // The view with the focus is the one the commands act on.
    secondView()->setFocus();
    QTest::mouseClick(secondView()->viewport(), Qt::LeftButton);
    button("SpeedButtonLast")->click();
    // Only the focused view moves, and the page box follows that view.
    EXPECT_EQ(secondView()->PageIndex(), kPages - 1);
    EXPECT_EQ(view().PageIndex(), 1);
    EXPECT_EQ(pageBox()->text(), "20");

    button("SpeedButtonViews")->click();
    // Looked up afresh, as the view is gone once the click returns and a pointer kept from before
    // must not be used.
    EXPECT_EQ(secondView(), nullptr);
    // The box returns from the second view's page 20 to the first view's index 1, shown as "2".
    EXPECT_EQ(pageBox()->text(), "2");
    button("SpeedButtonFirst")->click();
    EXPECT_EQ(view().PageIndex(), 0) << "the commands act on the first view again";
    EXPECT_EQ(pageBox()->text(), "1");
}

TEST_F(PreviewFormTest, SelectModeFramesEveryObjectOfTheClickedGroup)
{
    button("SpeedButtonEdit")->click();
    ASSERT_TRUE(view().SelectMode());
    // The group is empty where the click should select nothing, and framed counts the objects that
    // share the selected group.
    struct Case {
        const char* name;
        Point point;
        std::optional<std::int32_t> group;
        std::size_t framed;
    };
    // Both the title and the box cover (150, 110), while (350, 130) meets only the box. The two
    // misses come after a hit, so they also show that a click on nothing drops the selection
    // before it.
    const Case cases[] = {
        {"one of two texts sharing a group", {350, 210}, testing::pairGroup(0), 2},
        {"a text over a box: the smaller one", {150, 110}, testing::titleGroup(0), 1},
        {"the box beside its text", {350, 130}, testing::boxGroup(0), 1},
        {"inside only the clip area", {600, 700}, std::nullopt, 0},
        {"outside the page", {-5, -5}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, at(0, c.point));
        const std::optional<ObjectGroup> selected = view().Selection();
        // Once both sides agree, the group of the row is read below only when it is set.
        ASSERT_EQ(selected.has_value(), c.group.has_value()) << c.name;
        if (selected) {
            EXPECT_EQ(selected->groupId, *c.group) << c.name;
            EXPECT_EQ(view().GroupObjects(*selected).size(), c.framed) << c.name;
        }
    }
    // The last row left nothing selected, so a selection is made again for leaving the mode to
    // clear.
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, at(0, {350, 210}));
    ASSERT_TRUE(view().Selection());
    button("SpeedButtonEdit")->click();
    EXPECT_FALSE(view().SelectMode());
    EXPECT_FALSE(view().Selection()) << "leaving the mode clears the selection";
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, at(0, {350, 210}));
    EXPECT_FALSE(view().Selection()) << "outside the mode a click selects nothing";
}

TEST_F(PreviewFormTest, FindHighlightsTheFoundTextsGroupPageByPage)
{
    QTest::keyClick(&view(), Qt::Key_F, Qt::ControlModifier);
    // The dialog is a child of the form and stays the same object after it is closed, so this
    // pointer serves to the end of the test.
    auto* dialog = form->findChild<TRLFindDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Procurar");
    // Fills in the dialog and presses its find button.
    const auto find = [dialog](const char* text, const FindOptions& options) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("FindText"));
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(text));
        dialog->findChild<QCheckBox*>(QStringLiteral("WholeWords"))->setChecked(options.wholeWords);
        dialog->findChild<QCheckBox*>(QStringLiteral("MatchCase"))->setChecked(options.matchCase);
        // Checking one of the two radio buttons unchecks the other, so only the wanted one is set.
        dialog->findChild<QRadioButton*>(options.down ? QStringLiteral("Down") : QStringLiteral("Up"))->setChecked(true);
        dialog->findChild<QPushButton*>(QStringLiteral("FindNext"))->click();
    };

    // Each search goes on from the place the one before it reached, so the order of these calls is
    // part of the test. The pages in a highlight count from 0.
    find("parafuso", {});
    ASSERT_TRUE(view().Highlight());
    EXPECT_EQ(*view().Highlight(), (ObjectGroup{2, testing::bodyGroup(2)}));
    EXPECT_EQ(view().PageIndex(), 2) << "the found text's page is shown";
    find("parafuso", {});
    EXPECT_EQ(view().Highlight()->page, 5);
    find("parafuso", {true, false, true}); // whole words: "Parafusos" on page 8 does not count
    // A failed search gives one message and leaves the highlight where it was.
    EXPECT_EQ(view().Highlight()->page, 5);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QString::fromUtf8("Não encontrado"));

    // Starts at index 5 and goes back to the match at index 2, the one the first search found.
    find("Parafuso", {false, true, false}); // match case, going up from page 6
    EXPECT_EQ(*view().Highlight(), (ObjectGroup{2, testing::bodyGroup(2)}));

    // Leaves out the message of the earlier failed search, so the count of one below belongs to
    // this search alone.
    messages.clear();
    find("Prego", {false, false, true});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QString::fromUtf8("Não encontrado"));

    dialog->close();
    QTest::keyClick(&view(), Qt::Key_F3, Qt::ControlModifier);
    EXPECT_TRUE(dialog->isVisible()) << "Ctrl+F3 opens it as well";
}

TEST_F(PreviewFormTest, ScrollKeysMoveOverAPageLargerThanTheView)
{
    // At the opening zoom the page may fit too well to scroll; at 200% it is larger than the view
    // both ways.
    view().SetZoom(200);
    key(Qt::Key_Down);
    EXPECT_EQ(scrolled(), QPoint(0, TRLPreview::kScrollStep));
    key(Qt::Key_Down, Qt::ControlModifier);
    // The offsets add up: one small step from the first key and one large step from the second.
    EXPECT_EQ(scrolled().y(), TRLPreview::kScrollStep + TRLPreview::kLargeScrollStep);
    key(Qt::Key_End);
    EXPECT_GT(scrolled().x(), 0) << "End goes to the right edge";
    key(Qt::Key_Home);
    EXPECT_EQ(scrolled().x(), 0);
    key(Qt::Key_PageDown, Qt::ControlModifier);
    // Read from the view, not written as a number, because the lowest position depends on the
    // window's size. The next key has to move up from it by exactly one small step.
    const int bottom = scrolled().y();
    EXPECT_GT(bottom, TRLPreview::kLargeScrollStep);
    key(Qt::Key_Up);
    EXPECT_EQ(scrolled().y(), bottom - TRLPreview::kScrollStep);
    key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(scrolled().y(), 0);
    EXPECT_EQ(view().PageIndex(), 0) << "Ctrl+PgUp and Ctrl+PgDn scroll, they do not page";
}

TEST_F(PreviewFormTest, EscapeAndTheCloseButtonCloseTheWindow)
{
    // Closing only hides the form, which the fixture still owns, so it can be shown again for each
    // of the three ways.
    key(Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible()) << "Esc in the page view";
    form->show();
    button("SpeedButtonClose")->click();
    EXPECT_FALSE(form->isVisible()) << "the close button";
    form->show();
    form->close();
    EXPECT_FALSE(form->isVisible()) << "the window's own close";
}

// For tests in which OpenPreviewWindow makes the form itself. They reach it through the shown
// hook.
class OpenPreviewWindowTest : public testing::PreviewTest {
protected:
    void TearDown() override
    {
        // The hook refers to local variables of the test, which are gone by now, so it must not
        // stay set for a later window.
        SetPreviewShownHook({});
        PreviewTest::TearDown();
    }
};

TEST_F(OpenPreviewWindowTest, OpensMaximisedWithTheSettingsAndKeepsTheStateItClosedIn)
{
    const auto storage = testing::madeUpStorage(3);
    PreviewSettings settings; // the defaults as the program starts with them
    settings.Zoom = kZoomWholePage;
    settings.HelpContext = 12;
    // The window does not outlast the call that opens it, so the hook copies out what is to be
    // checked afterwards.
    struct Seen {
        bool maximised = false;
        QRect normalGeometry;
        QString caption;
        double zoom = 0;
        int pages = 0;
        int helpContext = 0;
    } seen;
    SetPreviewShownHook([&seen](TRLPreviewForm& form) {
        // The values are given in the order of the fields of Seen, so the two lists have to change
        // together.
        seen = {form.isMaximized(), form.normalGeometry(), form.windowTitle(), form.Preview().ZoomSetting(),
                form.Preview().PageCount(), form.HelpContext()};
        // Opened maximised and closed normal, so the state kept afterwards can only come from the
        // closing.
        form.setWindowState(Qt::WindowNoState);
        form.close();
    });
    OpenPreviewWindow(storage, settings);
    EXPECT_TRUE(seen.maximised);
    // Where no window manager maximises it, the window is as large as the screen's free area all the same.
    EXPECT_EQ(seen.normalGeometry, QGuiApplication::primaryScreen()->availableGeometry());
    EXPECT_EQ(seen.caption, QString::fromUtf8("Pré-visualização"));
    EXPECT_EQ(seen.zoom, kZoomWholePage);
    EXPECT_EQ(seen.pages, 3);
    EXPECT_EQ(seen.helpContext, 12);
    EXPECT_EQ(PreviewDefaults().WindowState, TWindowState::wsNormal) << "the state it closed in is kept";
    // The one reference left is the local variable of this test.
    EXPECT_EQ(storage.use_count(), 1) << "the window let go of the pages";

    // The second run gives a caption, which replaces the standard one, and asks for a normal
    // window.
    settings.Caption = QStringLiteral("Lista");
    settings.WindowState = TWindowState::wsNormal;
    // Takes the place of the first hook and fills in only three fields. The others still hold the
    // values of the first run.
    SetPreviewShownHook([&seen](TRLPreviewForm& form) {
        seen.caption = form.windowTitle();
        seen.maximised = form.isMaximized();
        seen.normalGeometry = form.normalGeometry();
        form.close();
    });
    OpenPreviewWindow(storage, settings);
    EXPECT_EQ(seen.caption, "Lista");
    EXPECT_FALSE(seen.maximised);
    EXPECT_NE(seen.normalGeometry, QGuiApplication::primaryScreen()->availableGeometry()) << "a normal window keeps its size";
}

} // namespace
} // namespace relata
