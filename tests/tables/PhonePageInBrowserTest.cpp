// The phone page in a real browser the size of a phone (headless Chromium at
// 390x844): nothing wider than the screen, no text under 14 pixels, and the
// search box leaving only the rows that hold what is typed, accents and case
// aside. The browser runs a small script added to a copy of the page, which
// types into the box as a user would and writes what is left on the page.

#include "tables/ProductPhonePage.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace relata {
namespace {

// Hands a vector's rows to the page writer in order. The position never goes back, so a source
// serves one write. It holds its own copy of the rows, which leaves the test's vector whole for
// the row count checked later.
class Rows : public ProductRowSource {
public:
    explicit Rows(std::vector<ProductRow> rows) : rows_(std::move(rows)) {}
    bool next(ProductRow& row) override
    {
        // At the end the caller's row is left as it was.
        if (at_ >= rows_.size())
            return false;
        row = rows_[at_++];
        return true;
    }

private:
    std::vector<ProductRow> rows_;
    std::size_t at_ = 0;
};

// Types each query into the search box, one after the other, and notes the
// descriptions and groups still shown; also the page's width and its
// smallest text. The result goes into the page as base64, so that the
// serialised page holds it unchanged.
const char* const kProbe = R"(<script>
(function(){
document.documentElement.style.width="390px";
var r={width:0,inner:window.innerWidth,minFont:1000,queries:{}};
document.querySelectorAll("body *").forEach(function(e){r.width=Math.max(r.width,e.getBoundingClientRect().right)});
document.querySelectorAll("h1,header p,h2,td,input").forEach(function(e){
 if(e.offsetParent!==null&&e.textContent.trim()!==""||e.tagName==="INPUT")
  r.minFont=Math.min(r.minFont,parseFloat(getComputedStyle(e).fontSize));});
var q=document.getElementById("q");
r.searchShown=q.offsetHeight>0;
r.scripts=document.querySelectorAll("script").length;
r.scriptCell=[].filter.call(document.querySelectorAll("td"),function(c){return c.textContent==="<script>"}).length;
["", "acrilica", "MARTELO", "tintas", "ferro 27", "<script>", "nada assim", "kgref", "kg ref10", "7890000000024kg",
 "000202arame", "187890000000024", "ref1015,90", "ferragenspreg", "a & b", "18 kg ref10 7890000000024 15,90"].forEach(function(t){
 q.value=t;q.dispatchEvent(new Event("input"));
 r.queries[t]={rows:[].filter.call(document.querySelectorAll("tbody tr"),function(e){return e.offsetParent!==null})
  .map(function(e){return e.cells[1].textContent}),
  groups:[].filter.call(document.querySelectorAll("h2"),function(e){return e.offsetParent!==null})
  .map(function(e){return e.textContent}),
  none:document.getElementById("n").offsetParent!==null};});
var p=document.createElement("pre");p.id="probe";
p.textContent=btoa(unescape(encodeURIComponent(JSON.stringify(r))));document.body.appendChild(p);
})();
</script>
)";

// The browser's profile, the pages and what Chromium writes share one temporary folder that goes
// with the test. Both tests check that browser is not empty before they call chromium().
class PhonePageInBrowserTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString path(const QString& name) const { return folder.filePath(name); }

    // Runs Chromium as the web page's browser test does, at a phone's size.
    QByteArray chromium(const QStringList& what, const QString& file)
    {
        QProcess process;
        process.start(browser, QStringList{"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                                           "--no-first-run", "--disable-background-networking",
                                           "--disable-component-update", "--disable-sync", "--hide-scrollbars",
                                           "--user-data-dir=" + path("profile"), "--window-size=390,844"}
                                   + what + QStringList{"file://" + file});
        if (!process.waitForFinished(180000)) {
            // The second wait lets the killed process end before its QProcess is destroyed.
            process.kill();
            process.waitForFinished();
        }
        // An ASSERT cannot be used in a function that returns a value, so a failed run is recorded
        // here and the caller goes on with whatever was printed.
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    }

    QTemporaryDir folder;
    // Looked up anew for each test, since GoogleTest makes a fixture object per test; empty when
    // chromium is not on the PATH.
    QString browser = QStandardPaths::findExecutable("chromium");
};

// A row with the unit "UN" and no reference. Rows that need another unit or a reference are
// spelled out as ProductRow where they are used.
ProductRow product(const char* group, const char* code, const QString& description, double price,
                   const char* barcode = "")
{
    return ProductRow{group, code, description, barcode, "UN", "", price};
}

// Chromium runs twice: once on the page as written, for the screenshot, and once on the copy with
// the probe, whose findings are read out of the dumped DOM and compared with the rows below.
TEST_F(PhonePageInBrowserTest, OnAPhoneItIsReadableAndTheSearchLeavesOnlyMatchingRows)
{
    ASSERT_FALSE(browser.isEmpty()) << "chromium is not installed, so the page cannot be looked at in a browser: "
                                       "run scripts/setup.sh (Debian's chromium package)";
    ProductTableHeading heading;
    heading.title = QStringLiteral("Lista de Preços");
    heading.company = QStringLiteral("Ferragens Boa Vista Ltda");
    heading.dateText = QStringLiteral("15/12/2026");
    heading.columnHeadings = {QStringLiteral("Codigo"), QStringLiteral("Descrição"), QStringLiteral("Cód. Barras"),
                              QStringLiteral("Unid."),  QStringLiteral("Referência"), QStringLiteral("Preço Venda")};
    heading.language = QStringLiteral("pt");
    // The rows are chosen for the queries: an accent to be ignored, markup characters that must
    // stay text, and one row, ARAME RECOZIDO 18, with every column filled for the searches across
    // columns.
    std::vector<ProductRow> rows = {
        product("FERRAMENTAS", "000101", "MARTELO UNHA 27MM CABO DE MADEIRA ENVERNIZADO", 38.9, "7891234567895"),
        product("FERRAMENTAS", "000102", "SERROTE 20 POLEGADAS", 54.75, "7891234567901"),
        product("FERRAMENTAS", "000103", "<script>", 1.5),
        product("FERRAGENS", "000201", "PREGO 17X27 FERRO (KG)", 21.4, "7890000000017"),
        ProductRow{"FERRAGENS", "000202", "ARAME RECOZIDO 18", "7890000000024", "KG", "REF10", 15.9},
        ProductRow{"FERRAGENS", "000203", "FITA A & B <1>", "", "RL", "", 3.2},
        product("TINTAS", "000301", "TINTA ACRÍLICA FOSCA BRANCA 18L", 389.9, "7895555000012"),
        product("TINTAS", "000302", "MASSA CORRIDA 25KG", 92.0),
    };
    // Twenty more rows, 5CM to 24CM, bring the list to 28. Their prices run from 12,50 to 31,50
    // and all end in ,50, so "15,90" still belongs to ARAME RECOZIDO 18 alone.
    for (int i = 0; i < 20; ++i)
        rows.push_back(product("TINTAS", "0004", QStringLiteral("ROLO DE LÃ %1CM").arg(5 + i), 12.5 + i));
    const QString page = path("lista.html");
    {
        // The file is closed at the end of this block, so the whole page is on disk before it is
        // read back and opened by Chromium.
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        Rows source(rows);
        ProductPhonePage(heading, QLocale(QLocale::Portuguese, QLocale::Brazil)).write(source, file);
    }
    QFile original(page);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray probed = original.readAll();
    // The probe goes in at the end of the body, where the elements it looks up have already been
    // parsed. Without a "</body>" in the page nothing is inserted, and the search for the probe's
    // result fails below.
    probed.replace("</body>", QByteArray(kProbe) + "</body>");
    QFile copy(path("probe.html"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(probed);
    // copy lives until the test ends, so it has to be closed by hand for Chromium to find the full
    // text.
    copy.close();

    chromium({"--screenshot=" + path("phone.png")}, page);
    EXPECT_TRUE(QFile::exists(path("phone.png"))) << "chromium wrote no screenshot";
    // Keeps the picture after the temporary folder is gone. QFile::copy does not overwrite, so a
    // file already at that path stays as it is.
    if (!qEnvironmentVariableIsEmpty("PHONE_PAGE_SCREENSHOT"))
        QFile::copy(path("phone.png"), qEnvironmentVariable("PHONE_PAGE_SCREENSHOT"));

    // The dump is taken after the scripts have run. The probe reads the rows straight after each
    // input event, so the page has to filter within its event handler; a delayed filter would be
    // seen too late.
    const QByteArray dom = chromium({"--dump-dom", "--virtual-time-budget=5000"}, path("probe.html"));
    // The probe's source is in the dump too, but it builds the element by createElement and never
    // spells this tag out, so the first match is the result itself.
    const qsizetype start = dom.indexOf("<pre id=\"probe\">");
    ASSERT_GE(start, 0) << "the probe did not run:\n" << dom.right(2000).toStdString();
    // sizeof counts the closing null character, hence the 1 taken off: 17 - 1 skips the 16
    // characters of the tag.
    const qsizetype from = start + qsizetype(sizeof("<pre id=\"probe\">") - 1);
    // A result that does not parse becomes an empty object whose numbers read as 0. The width
    // check would then pass, but the font and search box checks fail.
    const QJsonObject seen =
        QJsonDocument::fromJson(QByteArray::fromBase64(dom.mid(from, dom.indexOf("</pre>", from) - from))).object();

    // Headless Chromium lays a page out no narrower than 500 pixels (the
    // screenshot is cut to 390), so the probe makes the page 390 wide itself.
    EXPECT_LT(seen["inner"].toInt(), 760) << "the browser must take the phone's layout";
    // The probe's width is the furthest right edge of any element in the body, so a single cell
    // that sticks out is enough to fail.
    EXPECT_LE(seen["width"].toDouble(), 390) << "nothing may stand out of a 390-pixel screen";
    // Empty or hidden elements are left out of the minimum, except inputs, whose text is not in
    // textContent.
    EXPECT_GE(seen["minFont"].toDouble(), 14.0) << "no text under 14 CSS pixels";
    EXPECT_TRUE(seen["searchShown"].toBool());
    // A product name written as markup instead of text would raise this count to three.
    EXPECT_EQ(seen["scripts"].toInt(), 2) << "the page's search script and the probe, no other";
    EXPECT_EQ(seen["scriptCell"].toInt(), 1) << "the product named <script> is a text in its cell";

    // typed is also the key of the result, so it must match an entry of the probe's list letter
    // for letter.
    struct Case {
        const char* typed;
        QStringList rows;
        QStringList groups;
    };
    // Words may stand in any order: "ferro 27" finds PREGO 17X27 FERRO, while MARTELO UNHA 27MM
    // has the 27 but no "ferro".
    const std::vector<Case> cases = {
        {"acrilica", {"TINTA ACRÍLICA FOSCA BRANCA 18L"}, {"TINTAS"}},
        {"MARTELO", {"MARTELO UNHA 27MM CABO DE MADEIRA ENVERNIZADO"}, {"FERRAMENTAS"}},
        {"ferro 27", {"PREGO 17X27 FERRO (KG)"}, {"FERRAGENS"}},
        {"<script>", {"<script>"}, {"FERRAMENTAS"}},
        // Each word within one column: the unit and the reference side by
        // side are two texts, as are any two neighbouring columns and the
        // group's name with a column.
        {"kg ref10", {"ARAME RECOZIDO 18"}, {"FERRAGENS"}},
        {"18 kg ref10 7890000000024 15,90", {"ARAME RECOZIDO 18"}, {"FERRAGENS"}},
        {"a & b", {"FITA A & B <1>"}, {"FERRAGENS"}},
    };
    const QJsonObject queries = seen["queries"].toObject();
    EXPECT_EQ(queries[""].toObject()["rows"].toArray().size(), static_cast<int>(rows.size()));
    // The 22 are the two TINTAS products and the twenty rolls. No description holds "tintas", so
    // the matches come from the group's name.
    EXPECT_EQ(queries["tintas"].toObject()["rows"].toArray().size(), 22) << "a group's name finds its products";
    for (const Case& c : cases) {
        const QJsonObject result = queries[c.typed].toObject();
        QStringList shown;
        for (const QJsonValue& v : result["rows"].toArray())
            shown << v.toString();
        QStringList groups;
        for (const QJsonValue& v : result["groups"].toArray())
            groups << v.toString();
        // The lists are compared in page order, and a group whose rows are all hidden must hide
        // its heading as well.
        EXPECT_EQ(shown, c.rows) << c.typed;
        EXPECT_EQ(groups, c.groups) << c.typed;
        EXPECT_FALSE(result["none"].toBool()) << c.typed;
    }
    // Apart from "nada assim", these join the end of one text to the start of its neighbour:
    // "187890000000024" is the 18 of ARAME RECOZIDO 18 and its barcode, "ferragenspreg" a group's
    // name and PREGO. They would match if the page searched a row's texts run together.
    for (const char* across : {"nada assim", "kgref", "7890000000024kg", "000202arame", "187890000000024",
                                "ref1015,90", "ferragenspreg"}) {
        // A query missing from the probe's list would also show no rows, but its "none" would read
        // as false and fail the next check.
        const QJsonObject nothing = queries[across].toObject();
        EXPECT_EQ(nothing["rows"].toArray().size(), 0) << across;
        EXPECT_TRUE(nothing["none"].toBool()) << across << ": \"no product found\" shows when nothing matches";
    }
}

// Printed (Chromium's own PDF at A4), no sheet may end on a group's heading:
// the heading goes over with the group's first rows.
TEST_F(PhonePageInBrowserTest, PrintedOnA4NoSheetEndsOnAGroupHeading)
{
    ASSERT_FALSE(browser.isEmpty()) << "chromium is not installed: run scripts/setup.sh (Debian's chromium package)";
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext is needed: run scripts/setup.sh (Debian's poppler-utils package)";
    ProductTableHeading heading;
    heading.title = QStringLiteral("Lista de Preços");
    heading.company = QStringLiteral("Loja");
    heading.columnHeadings = {"Codigo", "Descrição", "Cód. Barras", "Unid.", "Referência", "Preço Venda"};
    heading.language = QStringLiteral("pt");
    // Groups of 1 to 11 rows, so that some heading falls at many places of a sheet.
    std::vector<ProductRow> rows;
    // Since 7 and 11 share no factor, each run of eleven groups takes every size once: groups 0 to
    // 3 have 1, 8, 4 and 11 rows. The 60 groups make 361 rows.
    for (int group = 0; group < 60; ++group) {
        for (int i = 0; i <= (group * 7) % 11; ++i) {
            // The check on the last lines knows a heading by its "GRUPO", so no other text of a
            // row may begin with that word.
            rows.push_back(ProductRow{QStringLiteral("GRUPO %1").arg(group, 2, 10, QLatin1Char('0')),
                                      QString::number(group * 100 + i), QStringLiteral("PRODUTO %1").arg(i), "", "UN",
                                      "", 10.0 + i});
        }
    }
    const QString page = path("lista.html");
    {
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        Rows source(rows);
        ProductPhonePage(heading, QLocale(QLocale::Portuguese, QLocale::Brazil)).write(source, file);
    }
    // Chromium's own footer would otherwise be the last line of every sheet and hide a heading
    // above it.
    chromium({"--no-pdf-header-footer", "--print-to-pdf=" + path("lista.pdf")}, page);
    QProcess text;
    text.start(pdftotext, {"-layout", path("lista.pdf"), "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    // pdftotext ends each page with a form feed, so the last piece of the split is empty and is
    // skipped in the loop.
    const QStringList sheets = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\f'));
    int printed = 0;
    for (int i = 0; i < sheets.size(); ++i) {
        QStringList lines = sheets[i].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Lines of blanks alone survive SkipEmptyParts and would stand in for the sheet's real
        // last line.
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        if (lines.isEmpty())
            continue;
        ++printed;
        EXPECT_FALSE(lines.last().trimmed().startsWith("GRUPO")) << "sheet " << i + 1 << " ends on "
                                                                  << lines.last().trimmed().toStdString();
    }
    EXPECT_GE(printed, 3) << "the list must take several sheets for the test to mean anything";
    QProcess info;
    info.start(QStandardPaths::findExecutable("pdfinfo"), {path("lista.pdf")});
    ASSERT_TRUE(info.waitForFinished(60000));
    // pdfinfo puts the paper's name after the page size when it knows the format.
    EXPECT_TRUE(info.readAllStandardOutput().contains("(A4)"));
}

} // namespace
} // namespace relata
