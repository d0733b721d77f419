// The preview's pieces that need no window: typed zoom values, colour contrast, access
// letters, the grid of pages, and finding texts in the pages.

#include "windows/AccessLetters.h"
#include "windows/ColourContrast.h"
#include "windows/PageTextSearch.h"
#include "windows/PreviewDefaults.h"
#include "windows/PreviewLayout.h"
#include "windows/ZoomText.h"
#include "tests/support/PreviewTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace relata {
namespace {

using testing::PreviewTest;

// The grid the pages in view stand in, as pageRect places them: its columns
// (width) and rows (height).
QSize gridOf(const PreviewLayout& layout)
{
    // Sets keep each edge once, so their sizes give the grid even when pages share rows and
    // columns. Ten slots in a 5 by 2 grid insert ten left edges, of which five differ, and ten
    // tops, of which two differ. This relies on pages of one column having exactly the same left
    // edge, and pages of one row the same top.
    std::set<int> lefts;
    std::set<int> tops;
    for (int slot = 0; slot < layout.pagesInView(); ++slot) {
        lefts.insert(layout.pageRect(slot).left());
        tops.insert(layout.pageRect(slot).top());
    }
    return {static_cast<int>(lefts.size()), static_cast<int>(tops.size())};
}

TEST(ZoomTextTest, TypedValuesAreKeptWithinTenToAThousand)
{
    struct Case {
        const char* typed;
        // Empty means the text is refused, which is not the same as a value brought within the
        // limits.
        std::optional<double> zoom;
    };
    // Out of range and invalid are kept apart: "9,99" and "0,5" rise to 10 and "5000" falls to
    // 1000, but zero and negative numbers give no value. "1e9" is read as a number and limited to
    // 1000, while "nan" and "inf" are refused. Comma and point both mark decimals, spaces are
    // ignored, and one percent sign may follow the number but not two.
    const Case cases[] = {
        {"85%", 85},   {"85,5", 85.5},  {" 120 % ", 120}, {"85.5%", 85.5}, {"10", 10},
        {"9,99", 10},  {"5%", 10},      {"0,5", 10},      {"5000", 1000},  {"1000", 1000},
        {"-50", {}},   {"0", {}},       {"abc", {}},      {"", {}},        {"%", {}},
        {"1e9", 1000}, {"2000%", 1000}, {"nan", {}},      {"inf", {}},     {"50%%", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseZoomText(QString::fromUtf8(c.typed)), c.zoom) << "typed \"" << c.typed << '"';
}

TEST_F(PreviewTest, ZoomBoxListsPercentagesThenTheFittingChoices)
{
    // These captions and the decimal comma below are Portuguese, so the test needs the Portuguese
    // texts in force.
    const QStringList expected = {"500%", "200%", "150%", "100%", "75%", "50%", "25%", "10%",
                                  QString::fromUtf8("Largura da página"), QString::fromUtf8("Página inteira"),
                                  QString::fromUtf8("Várias páginas")};
    EXPECT_EQ(ZoomItems(), expected);
    // Captions and values run in parallel, one value for each caption. A difference in length must
    // end the test here, because the lines below index the values directly: 8 is the first entry
    // after the eight percentages, 10 the last.
    ASSERT_EQ(ZoomItemValues().size(), static_cast<std::size_t>(expected.size()));
    EXPECT_EQ(ZoomItemValues()[8], kZoomPageWidth);
    EXPECT_EQ(ZoomItemValues()[10], kZoomSeveralPages);
    EXPECT_EQ(FormatZoom(85.5), "85,5%");
    // A fitting choice travels as a zoom value like any percentage, so formatting has to turn it
    // back into its caption instead of printing a number.
    EXPECT_EQ(FormatZoom(kZoomWholePage), QString::fromUtf8("Página inteira"));
}

TEST(AccessLettersTest, EachCaptionTakesItsFirstFreeLetterOrDigit)
{
    struct Case {
        const char* name;
        QStringList captions;
        QStringList marked;
    };
    // Letters are given out in list order, so an earlier caption limits the later ones. "Save"
    // takes S, which leaves "Send" its E; "ABE" finds A and B taken and marks E. When all are
    // taken, as for "ba" after "ab" and "ab", the caption stays unmarked. An ampersand belonging
    // to the text is doubled so that it isn't read as a mark.
    const Case cases[] = {
        {"Portuguese buttons", {"Imprimir", "Salvar", "Enviar", "Fechar"}, {"&Imprimir", "&Salvar", "&Enviar", "&Fechar"}},
        {"English buttons", {"Print", "Save", "Send", "Close"}, {"&Print", "&Save", "S&end", "&Close"}},
        {"case does not matter", {"abc", "Abd", "ABE"}, {"&abc", "A&bd", "AB&E"}},
        {"digits count, signs do not", {"- 1x", "1 x"}, {"- &1x", "1 &x"}},
        {"no free letter", {"ab", "ab", "ba", "--"}, {"&ab", "a&b", "ba", "--"}},
        {"a real ampersand stays one", {"R&D"}, {"&R&&D"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithAccessLetters(c.captions), c.marked) << c.name;
}

TEST(AccessLettersTest, TheLetterOfAMarkedCaptionIsTheOneAfterALoneAmpersand)
{
    struct Case {
        const char* marked;
        QChar letter;
    };
    // Ampersands are read from the left in pairs. In "R&&&D" the first two are one real ampersand
    // and the third marks D, while "R&&D" has only the pair and so no letter. The letter comes
    // back in upper case, and a mark with nothing after it gives a null QChar.
    const Case cases[] = {
        {"&Imprimir", u'I'}, {"S&end", u'E'}, {"&R&&D", u'R'}, {"R&&&D", u'D'}, {"R&&D", QChar()}, {"--", QChar()},
        {"end&", QChar()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccessLetter(QString::fromLatin1(c.marked)), c.letter) << c.marked;
}

TEST(ColourContrastTest, RatiosAreWcagsAndAColourIsMovedJustFarEnough)
{
    struct Case {
        QColor a;
        QColor b;
        double ratio;
    };
    const Case cases[] = {
        {Qt::black, Qt::white, 21.0},
        {QColor(0x76, 0x76, 0x76), Qt::white, 4.54}, // the lightest grey that passes 4.5:1 on white
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
        {QColor(0x35, 0x35, 0x35), QColor(0x35, 0x35, 0x35), 1.0},
        {QColor(0x2D, 0x4A, 0x6B), QColor(0x35, 0x35, 0x35), 1.35}, // the old dark-blue picture on a dark toolbar
    };
    for (const Case& c : cases) {
        // The expected ratios are rounded to two decimals, hence the tolerance. It is still fine
        // enough to tell 4.54 from 4.48, the two greys on either side of the 4.5 limit.
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString() << " on " << c.b.name().toStdString();
        EXPECT_NEAR(ContrastRatio(c.b, c.a), c.ratio, 0.01) << "either way round";
    }
    // The backgrounds force both directions. On the light one and the middle grey only a darker
    // colour can reach 4.5 (white on 0x80 gives about 3.95, black about 5.3); on the dark one only
    // a lighter colour can.
    for (const QColor background : {QColor(0xEF, 0xEF, 0xEF), QColor(0x35, 0x35, 0x35), QColor(0x80, 0x80, 0x80)}) {
        const QColor moved = WithContrast(QColor(0x3C, 0x8D, 0xDA), background, 4.5);
        EXPECT_GE(ContrastRatio(moved, background), 4.5) << background.name().toStdString();
        // The upper bound catches a jump straight to black or white: black on the light background
        // would give about 18, white on the dark one about 12.
        EXPECT_LT(ContrastRatio(moved, background), 5.5) << "no farther than needed: " << background.name().toStdString();
    }
    EXPECT_EQ(WithContrast(Qt::black, Qt::white, 4.5), QColor(Qt::black)) << "a colour that passes stays";
}

TEST(PreviewLayoutTest, PagesStandAloneUntilWholePagesFitThenInAGrid)
{
    const QSize a4(794, 1123);
    struct Case {
        const char* name;
        double zoom;
        QSize view;
        int columns, rows;
    };
    // At 25% a page is about 199 by 281, so five columns (993) and two rows (562) fit in 1200 by
    // 800, but a third row (843) does not. A whole page scaled to a height of 800 is about 566
    // wide; two would fit side by side, yet that choice keeps to one.
    const Case cases[] = {
        {"100% taller than the view", 100, {1200, 800}, 1, 1},
        {"page width", kZoomPageWidth, {1200, 800}, 1, 1},
        {"whole page, though two would fit", kZoomWholePage, {1200, 800}, 1, 1},
        {"25% fills the view", 25, {1200, 800}, 5, 2},
        {"several pages on a wide view", kZoomSeveralPages, {1600, 900}, 5, 2},
        {"several pages on a tall view", kZoomSeveralPages, {600, 1600}, 2, 3},
        {"a view smaller than the margins", 100, {10, 10}, 1, 1},
    };
    for (const Case& c : cases) {
        const PreviewLayout layout(c.zoom, a4, c.view);
        EXPECT_EQ(gridOf(layout), QSize(c.columns, c.rows)) << c.name;
        // The layout turns a fitting choice into a real zoom for its view, and that has to come
        // out positive.
        EXPECT_GT(layout.zoom(), 0) << c.name;
    }
    const PreviewLayout width(kZoomPageWidth, a4, {1200, 800});
    EXPECT_EQ(width.pageRect(0).width(), 1200 - 2 * PreviewLayout::kMargin);
    const PreviewLayout whole(kZoomWholePage, a4, {1200, 800});
    EXPECT_LE(whole.contentSize().height(), 800);
    // QRect::center works in whole pixels, so the middle of 1200 may be one off.
    EXPECT_NEAR(whole.pageRect(0).center().x(), 600, 1) << "a grid smaller than the view stands in its middle";
}

TEST(PageTextSearchTest, MatchesIgnoreAccentsAndFollowCaseAndWholeWords)
{
    struct Case {
        const char* text;
        const char* needle;
        bool wholeWords, matchCase, found;
    };
    // Whole words need a boundary at both ends of the match, so "Parafuso" fails in "Parafusos"
    // and "pao" in "Paomole". Accents are dropped from both the text and the needle, and
    // independently of case. An empty needle matches nothing.
    const Case cases[] = {
        {"Parafuso Sextavado", "parafuso", false, false, true},
        {"Parafuso Sextavado", "parafuso", false, true, false},
        {"Parafuso Sextavado", "Parafuso", true, true, true},
        {"Parafusos", "Parafuso", true, false, false},
        {"Parafusos e parafuso", "Parafuso", true, false, true}, // the second one is whole
        {"Sextavado", "xtav", false, false, true},
        {"Preço", "PREÇO", false, false, true},
        {"12,50", "12", true, false, true}, // "," ends a word
        {"anything", "", false, false, false},
        // Accents never count: typed without them, the accented word is found.
        {"Acém moído", "acem", false, false, true},
        {"Acém moído", "ACEM", true, false, true},
        {"Pão de açúcar", "pao", true, false, true},
        {"Pão de açúcar", "ACUCAR", false, false, true},
        {"Pão", "Pao", false, true, true},
        {"Pão", "pao", false, true, false}, // case still counts when asked
        {"Pao", "pão", false, false, true},
        {"Paomole", "pao", true, false, false},
    };
    for (const Case& c : cases) {
        // The third value is the direction, true for down; these cases keep it fixed.
        const FindOptions options{c.wholeWords, c.matchCase, true};
        EXPECT_EQ(TextContains(QString::fromUtf8(c.text), QString::fromUtf8(c.needle), options), c.found)
            << '"' << c.needle << "\" in \"" << c.text << "\" whole words " << c.wholeWords << " case " << c.matchCase;
    }
}

TEST_F(PreviewTest, SearchGoesThroughThePagesInEitherDirection)
{
    const auto storage = testing::madeUpStorage(10);
    const QString parafuso = QStringLiteral("parafuso");
    const FindOptions down{false, false, true};
    const FindOptions up{false, false, false};

    // Pages count from 0, so a downward search starts at page 0 and the upward one below at page
    // 9, the last of ten.
    auto first = FindPageText(*storage, parafuso, down, SearchStart(0, true));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->place.page, 2);
    EXPECT_EQ(first->groupId, testing::bodyGroup(2));
    // The place of one hit is the start of the next search, which goes on beyond it; were the hit
    // itself included, page 2 would be found for ever. After page 7 the result is empty, as the
    // search does not wrap round to the first page.
    auto second = FindPageText(*storage, parafuso, down, first->place);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->place.page, 5);
    auto third = FindPageText(*storage, parafuso, down, second->place);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->place.page, 7);
    EXPECT_FALSE(FindPageText(*storage, parafuso, down, third->place)) << "nothing after the last";

    auto back = FindPageText(*storage, parafuso, up, SearchStart(9, false));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->place.page, 7);
    back = FindPageText(*storage, parafuso, up, back->place);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->place.page, 5);

    // Page 2 was the first hit without these options, so at least one of them has to rule it out
    // for page 5 to come first.
    EXPECT_EQ(FindPageText(*storage, parafuso, {true, true, true}, SearchStart(0, true))->place.page, 5)
        << "whole words and case leave only \"parafuso comum\"";
    EXPECT_FALSE(FindPageText(*storage, QStringLiteral("Prego"), down, SearchStart(0, true)));
    EXPECT_EQ(FindPageText(*storage, QString::fromUtf8("preço"), down, SearchStart(4, true))->groupId,
              testing::pairGroup(4))
        << "Windows-1252 text compared as the screen shows it";
    EXPECT_EQ(FindPageText(*storage, QStringLiteral("PRECO"), down, SearchStart(4, true))->groupId,
              testing::pairGroup(4))
        << "typed without its cedilla";
}

} // namespace
} // namespace relata
