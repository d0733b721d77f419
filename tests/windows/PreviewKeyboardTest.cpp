// The preview window with the keyboard alone, in the four languages: every
// toolbar command has a key named in its tooltip, no two keys collide, Tab
// walks the toolbar as it reads; the find dialog has the keyboard back after
// its not-found box; message boxes are as wide as their title; the toolbar's
// pictures stand out in a light and in a dark palette.

#include "windows/ColourContrast.h"
#include "windows/FindDialog.h"
#include "windows/MessageBoxes.h"
#include "windows/Preview.h"
#include "windows/PreviewForm.h"
#include "windows/PreviewIcons.h"
#include "windows/ZoomText.h"
#include "core/LocaleTexts.h"
#include "core/Cp1252.h"
#include "core/SystemLanguage.h"
#include "tests/support/DialogTestSupport.h"
#include "tests/support/PreviewTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace relata {
namespace {

using testing::whenShown;

struct Language {
    int code;
    const char* name;
    const char* notFound; // the find dialog's box, as the user reads it
    const char* letters;  // the access letters of print, save, send, close, the page box and the zoom box
};

constexpr Language kLanguages[] = {
    {kLanguagePortuguese, "pt", "Não encontrado", "ISEFPZ"},
    {kLanguageSpanish, "es", "No encontrado", "IGECPZ"},
    {kLanguageFrench, "fr", "Introuvable", "IENFPZ"},
    {kLanguageEnglish, "en", "Not found", "PSECAZ"},
};

// A key as a tooltip names it, back to the key ("PgDn" is Qt's "PgDown").
QKeySequence keyNamed(QString name)
{
    name.replace(QStringLiteral("PgDn"), QStringLiteral("PgDown"));
    return QKeySequence::fromString(name, QKeySequence::PortableText);
}

// The keys a tooltip names in its closing brackets: "Fechar (Esc, Alt+F)".
QList<QKeySequence> keysInTooltip(const QString& tooltip)
{
    static const QRegularExpression brackets(QStringLiteral(R"(\(([^()]+)\)$)"));
    const QRegularExpressionMatch match = brackets.match(tooltip);
    QList<QKeySequence> keys;
    if (!match.hasMatch())
        return keys;
    for (const QString& name : match.captured(1).split(QStringLiteral(", ")))
        keys << keyNamed(name);
    return keys;
}

class PreviewKeyboardTest : public testing::PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        SetMessageInterceptor([this](const QString&, const QString& text, MessageKind) { messages << text; });
    }
    void TearDown() override
    {
        form.reset();
        SetMessageInterceptor({});
        PreviewTest::TearDown();
    }

    // A preview window in that language, active, with the keyboard in its page view.
    void open(const Language& language)
    {
        form.reset();
        ChooseLocaleTexts(language.code);
        form = testing::shownPreview(testing::madeUpStorage(kPages));
        form->resize(1200, 800);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->Preview().setFocus();
    }
    QToolBar& toolbar() { return *form->findChild<QToolBar*>(QStringLiteral("ToolBar")); }
    QToolButton* button(const char* name) { return form->findChild<QToolButton*>(QString::fromLatin1(name)); }
    QLineEdit* pageBox() { return form->findChild<QLineEdit*>(QStringLiteral("EditPageNo")); }
    QComboBox* zoomBox() { return form->findChild<QComboBox*>(QStringLiteral("ComboBoxZoom")); }
    // Every control on the toolbar that the user acts on: its buttons, the page and zoom boxes.
    QList<QWidget*> controls()
    {
        QList<QWidget*> found;
        for (QToolButton* b : form->findChildren<QToolButton*>())
            if (b->objectName().startsWith(QStringLiteral("SpeedButton")))
                found << b;
        found << pageBox() << zoomBox();
        return found;
    }
    void press(QKeySequence key)
    {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        const QKeyCombination combination = key[0];
        QTest::keyClick(focused, combination.key(), combination.keyboardModifiers());
    }

    static constexpr int kPages = 20;
    std::unique_ptr<TRLPreviewForm> form;
    QStringList messages;
};

// The keys of each toolbar control, as its tooltip names them, and the window's
// other keys: no key does two things, in any language.
TEST_F(PreviewKeyboardTest, EveryToolbarCommandNamesItsKeysAndNoTwoKeysCollide)
{
    // Keys the window had before: the page view's scrolling and the find dialog.
    const QList<QKeySequence> otherKeys = {
        QKeySequence(Qt::Key_Left),  QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_Up), QKeySequence(Qt::Key_Down),
        QKeySequence(Qt::Key_Home),  QKeySequence(Qt::Key_End),   QKeySequence(Qt::CTRL | Qt::Key_PageUp),
        QKeySequence(Qt::CTRL | Qt::Key_PageDown), QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::CTRL | Qt::Key_F3),
    };
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.name);
        open(language);
        std::map<QString, QString> owner; // key name -> the control it belongs to
        for (const QKeySequence& key : otherKeys)
            owner[key.toString()] = QStringLiteral("the page view or the find dialog");
        std::map<QChar, QString> letters; // access letter -> caption
        const auto takeLetter = [&letters](const QString& caption) {
            const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
            if (mnemonic.isEmpty())
                return;
            const QChar letter = mnemonic.toString().back();
            EXPECT_TRUE(letters.emplace(letter, caption).second)
                << "access letter " << QString(letter).toStdString() << " of \"" << caption.toStdString() << "\" is \""
                << letters[letter].toStdString() << "\"'s too";
        };
        for (QWidget* control : controls()) {
            const std::string name = control->objectName().toStdString();
            const QList<QKeySequence> keys = keysInTooltip(control->toolTip());
            EXPECT_FALSE(keys.isEmpty()) << name << ": no key in its tooltip \"" << control->toolTip().toStdString() << '"';
            for (const QKeySequence& key : keys) {
                EXPECT_FALSE(key.isEmpty()) << name << ": a key not understood in \"" << control->toolTip().toStdString() << '"';
                const auto [place, fresh] = owner.emplace(key.toString(), control->objectName());
                EXPECT_TRUE(fresh) << name << ": " << key.toString().toStdString() << " is "
                                   << place->second.toStdString() << "'s already";
            }
            if (auto* b = qobject_cast<QToolButton*>(control); b && !b->text().isEmpty()) {
                takeLetter(b->text());
                EXPECT_TRUE(keys.contains(QKeySequence::mnemonic(b->text())))
                    << name << ": its access letter is not in its tooltip \"" << b->toolTip().toStdString() << '"';
            }
        }
        for (QLabel* label : toolbar().findChildren<QLabel*>())
            if (label->buddy())
                takeLetter(label->text());
        QString shown;
        for (const char* name : {"SpeedButtonPrint", "SpeedButtonSave", "SpeedButtonSend", "SpeedButtonClose"})
            shown += QKeySequence::mnemonic(button(name)->text()).toString().back();
        for (const char* name : {"LabelPage", "LabelZoom"})
            shown += QKeySequence::mnemonic(form->findChild<QLabel*>(QString::fromLatin1(name))->text()).toString().back();
        EXPECT_EQ(shown.toStdString(), language.letters) << "the letters the README lists";
    }
}

// Each window shortcut presses its button, with the keyboard in the page view
// and in the page box alike; access letters press theirs in every language and
// bring the keyboard to the page and zoom boxes.
TEST_F(PreviewKeyboardTest, KeysAlonePressEveryToolbarButton)
{
    // Print, save and printer setup open windows of their own: they are closed at once.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    closer.start(10);
    struct Case {
        const char* control;
        QKeySequence key;
    };
    const Case shortcuts[] = {
        {"SpeedButtonZoomDown", QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {"SpeedButtonZoomUp", QKeySequence(Qt::CTRL | Qt::Key_Plus)},
        {"SpeedButtonZoomUp", QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        {"SpeedButtonViews", QKeySequence(Qt::CTRL | Qt::Key_D)},
        {"SpeedButtonEdit", QKeySequence(Qt::CTRL | Qt::Key_M)},
        {"SpeedButtonPrint", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"SpeedButtonSetup", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
        {"SpeedButtonSave", QKeySequence(Qt::CTRL | Qt::Key_S)},
    };
    open(kLanguages[0]);
    for (const Case& c : shortcuts) {
        for (QWidget* where : {static_cast<QWidget*>(&form->Preview()), static_cast<QWidget*>(pageBox()),
                               static_cast<QWidget*>(zoomBox())}) {
            const std::string what = std::string(c.control) + " by " + c.key.toString().toStdString() + " in "
                                     + where->objectName().toStdString();
            where->setFocus();
            QSignalSpy clicked(button(c.control), &QToolButton::clicked);
            press(c.key);
            EXPECT_EQ(clicked.count(), 1) << what;
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.get())) << what;
        }
    }

    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.name);
        open(language);
        for (const char* name : {"SpeedButtonPrint", "SpeedButtonSave", "SpeedButtonClose"}) {
            form->show();
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.get())) << name;
            form->Preview().setFocus();
            QSignalSpy clicked(button(name), &QToolButton::clicked);
            press(QKeySequence::mnemonic(button(name)->text()));
            if (clicked.isEmpty())
                clicked.wait(1000); // an access letter shows the button pressed for a moment first
            EXPECT_EQ(clicked.count(), 1) << name << " by its access letter in " << button(name)->text().toStdString();
        }
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        for (QLabel* label : toolbar().findChildren<QLabel*>()) {
            if (!label->buddy())
                continue;
            form->Preview().setFocus();
            press(QKeySequence::mnemonic(label->text()));
            EXPECT_EQ(QApplication::focusWidget(), label->buddy()) << label->text().toStdString();
        }
    }
}

// What the keys do, seen in the window.
TEST_F(PreviewKeyboardTest, ZoomSplitAndSelectKeysActOnThePageView)
{
    open(kLanguages[0]);
    TRLPreview& view = form->Preview();
    press(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    EXPECT_EQ(view.ZoomSetting(), 90);
    EXPECT_EQ(zoomBox()->currentText(), "90%");
    press(QKeySequence(Qt::CTRL | Qt::Key_Plus));
    press(QKeySequence(Qt::CTRL | Qt::Key_Plus));
    EXPECT_EQ(view.ZoomSetting(), 110);
    view.SetZoom(kMinimumZoom);
    press(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    EXPECT_EQ(view.ZoomSetting(), kMinimumZoom) << "as its button, the key does nothing at the smallest zoom";
    press(QKeySequence(Qt::CTRL | Qt::Key_D));
    EXPECT_TRUE(form->SplitView());
    EXPECT_TRUE(button("SpeedButtonViews")->isChecked());
    press(QKeySequence(Qt::CTRL | Qt::Key_D));
    EXPECT_FALSE(form->SplitView());
    press(QKeySequence(Qt::CTRL | Qt::Key_M));
    EXPECT_TRUE(view.SelectMode());
    press(QKeySequence(Qt::CTRL | Qt::Key_M));
    EXPECT_FALSE(view.SelectMode());
}

// Tab from the first toolbar control goes left to right through every enabled
// control, then to the page views, then round again; Space presses a button.
TEST_F(PreviewKeyboardTest, TabWalksTheToolbarInScreenOrderThenThePageViews)
{
    open(kLanguages[0]);
    form->Preview().SetPageIndex(4); // every paging button enabled
    form->SetSplitView(true);
    const QStringList expected = {
        "SpeedButtonFirst", "SpeedButtonPrior", "EditPageNo", "SpeedButtonNext", "SpeedButtonLast",
        "SpeedButtonZoomDown", "ComboBoxZoom", "SpeedButtonZoomUp", "SpeedButtonViews", "SpeedButtonEdit",
        "SpeedButtonPrint", "SpeedButtonSetup", "SpeedButtonSave", /* "SpeedButtonSend" is disabled */
        "SpeedButtonClose", "RLPreview", "RLPreview2", "SpeedButtonFirst",
    };
    button("SpeedButtonFirst")->setFocus(Qt::TabFocusReason);
    QStringList walked = {QApplication::focusWidget()->objectName()};
    int lastLeft = -1;
    for (qsizetype i = 1; i < expected.size(); ++i) {
        QWidget* from = QApplication::focusWidget();
        if (from->parentWidget() == &toolbar()) {
            const int left = from->mapTo(form.get(), QPoint(0, 0)).x();
            EXPECT_GT(left, lastLeft) << from->objectName().toStdString() << " stands left of the control before it";
            lastLeft = left;
        }
        QTest::keyClick(from, Qt::Key_Tab);
        walked << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("(nothing)"));
    }
    EXPECT_EQ(walked.join(u' ').toStdString(), expected.join(u' ').toStdString());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form->findChild<TRLPreview*>(QStringLiteral("RLPreview2"))) << "Shift+Tab goes back";

    form->SetSplitView(false);
    button("SpeedButtonNext")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button("SpeedButtonNext"), Qt::Key_Space);
    EXPECT_EQ(form->Preview().PageIndex(), 5) << "Space presses the button that has the keyboard";
    EXPECT_EQ(QApplication::focusWidget(), button("SpeedButtonNext")) << "and the keyboard stays there";
}

// After "not found" the find dialog has the keyboard again, its text
// selected: what is typed replaces it and Enter searches again.
TEST_F(PreviewKeyboardTest, TheFindDialogHasTheKeyboardBackAfterItsNotFoundBox)
{
    SetMessageInterceptor({}); // the real box, closed with the keyboard
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.name);
        open(language);
        press(QKeySequence(Qt::CTRL | Qt::Key_F));
        auto* dialog = form->findChild<TRLFindDialog*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }));
        auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("FindText"));
        ASSERT_EQ(QApplication::focusWidget(), text) << "Ctrl+F puts the keyboard in the find text";
        QTest::keyClicks(text, QStringLiteral("prego"));

        QString shown;
        whenShown<QMessageBox>([&shown](QMessageBox& box) {
            shown = box.text();
            QTest::keyClick(&box, Qt::Key_Return);
        });
        QTest::keyClick(text, Qt::Key_Return);
        EXPECT_EQ(shown, QString::fromUtf8(language.notFound));
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog)) << "the find dialog is the active window again";
        EXPECT_EQ(QApplication::focusWidget(), text)
            << "the keyboard is in the find text, not in "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
        EXPECT_EQ(text->selectedText(), "prego");

        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("parafuso"));
        EXPECT_EQ(text->text(), "parafuso") << "typing replaced the text";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(form->Preview().Highlight()) << "Enter searched again";
        EXPECT_EQ(form->Preview().Highlight()->page, 2);
        dialog->close();
    }
}

// The longest title a box has, in each language's boxes: the box is at least
// as wide as the title in the window's title font beside the frame's buttons.
TEST_F(PreviewKeyboardTest, MessageBoxesAreAsWideAsTheirTitle)
{
    SetMessageInterceptor({});
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    // The window's icon and three buttons, each at least a title line high and square.
    const int frameButtons = 4 * metrics.height();
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.name);
        ChooseLocaleTexts(language.code);
        for (const QString& title : {QStringLiteral("listaprecos"), QStringLiteral("Application Error"), ApplicationTitle()}) {
            const int need = metrics.horizontalAdvance(title) + frameButtons;
            int width = 0;
            const auto measure = [&width] {
                whenShown<QMessageBox>([&width](QMessageBox& box) {
                    width = box.width();
                    QTest::keyClick(&box, Qt::Key_Escape);
                });
            };
            measure();
            ShowMessage(nullptr, title, fromCp1252(LocaleNotFound()), MessageKind::Information);
            EXPECT_GE(width, need) << '"' << title.toStdString() << "\" in a message box of " << width << " px";
            width = 0;
            measure();
            AskQuestion(nullptr, title, fromCp1252(LocaleNotFound()));
            EXPECT_GE(width, need) << '"' << title.toStdString() << "\" in a question box of " << width << " px";
        }
    }
}

// Each toolbar picture in a light and a dark Fusion palette: every solid pixel
// of an enabled one at least 4.5:1 against the toolbar, a disabled one lower.
TEST_F(PreviewKeyboardTest, ToolbarPicturesStandOutInALightAndADarkPalette)
{
    ASSERT_EQ(QApplication::style()->name().toLower(), "fusion") << "the palettes below are Fusion's";
    QPalette light = QApplication::style()->standardPalette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7F, 0x7F, 0x7F));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x7F, 0x7F, 0x7F));
    dark.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));

    open(kLanguages[0]);
    for (const auto& [paletteName, palette] : {std::pair{"light", light}, std::pair{"dark", dark}}) {
        form->setPalette(palette); // as a desktop's palette arrives, on the open window
        const QColor background = toolbar().palette().color(QPalette::Window);
        for (QToolButton* b : toolbar().findChildren<QToolButton*>()) {
            if (!b->objectName().startsWith(QStringLiteral("SpeedButton")))
                continue;
            const std::string what = std::string(paletteName) + " " + b->objectName().toStdString();
            // The solid pixels of the picture in one mode: the lowest and the highest contrast.
            const auto measure = [&](QIcon::Mode mode) {
                const QImage image = b->icon().pixmap(b->iconSize(), mode).toImage().convertToFormat(QImage::Format_ARGB32);
                double lowest = 21;
                double highest = 1;
                int solid = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x) {
                        const QColor pixel = image.pixelColor(x, y);
                        if (pixel.alpha() < 255)
                            continue;
                        ++solid;
                        lowest = std::min(lowest, ContrastRatio(pixel, background));
                        highest = std::max(highest, ContrastRatio(pixel, background));
                    }
                return std::tuple{solid, lowest, highest};
            };
            const auto [enabledSolid, enabledLowest, enabledHighest] = measure(QIcon::Normal);
            const auto [disabledSolid, disabledLowest, disabledHighest] = measure(QIcon::Disabled);
            EXPECT_GE(enabledSolid, 20) << what << ": hardly anything drawn";
            EXPECT_GE(enabledLowest, kIconContrast) << what;
            EXPECT_GT(disabledSolid, 0) << what;
            EXPECT_LT(disabledHighest, enabledLowest) << what << ": disabled is not dimmer than enabled";
            EXPECT_GE(disabledLowest, 1.3) << what << ": disabled is not to be seen";
        }
    }
}

} // namespace
} // namespace relata
