// Fonts carried in the file: every TrueType font a subset of the program it
// was measured with, as poppler, qpdf and a renderer without the system's
// fonts see it; and font programs the subsetter refuses (the tool's tests
// show such a font named, with a warning).

#include "PdfTestSupport.h"

#include "filters/pdf/PDFFontSubset.h"
#include "platform/CanvasTypes.h"
#include "platform/FontMetrics.h"

#include <QProcessEnvironment>

#include <map>
#include <sstream>

namespace relata {
namespace {

using testing::PdfInspector;
using testing::PdfTest;
using testing::newPage;
using testing::runTool;
using testing::setFont;
using testing::storageOf;

// A heading in bold, lines in two TrueType faces and one of the fonts every
// reader has, with the accents of a Portuguese price list.
std::shared_ptr<TRLGraphicStorage> priceListPage(bool standardFont = true)
{
    auto page = newPage();
    const auto line = [&](const std::string& font, std::uint8_t style, int size, int top, const std::string& text) {
        setFont(*page, font, size, style);
        page->TextRectEx({40, top, 760, top + 40}, 40, top, text, MetaTextAlignmentLeft, MetaTextLayoutTop,
                         TextFlagsDefault);
    };
    line("Arial", fsBold, 20, 40, "Lista de Pre\xE7os");
    line("Arial", 0, 10, 100, "A\xE7\xFA" "car cristal 5 kg ........ R$ 19,90");
    line("Verdana", 0, 10, 130, "Caf\xE9 torrado e mo\xED" "do 500 g  R$ 12,49");
    line("Verdana", fsItalic, 10, 160, "P\xE3o de queijo \xE0 venda: S\xE3o Jo\xE3o");
    if (standardFont)
        line("Helvetica", 0, 10, 190, "Feij\xE3o preto 1 kg  R$ 8,75");
    return storageOf({page});
}

// Font object number to the lines pdffonts gives for it, split in columns.
std::map<int, std::vector<std::string>> pdffonts(const QString& file)
{
    const testing::ToolRun run = runTool("pdffonts", {file});
    EXPECT_TRUE(run.found && run.exitCode == 0) << run.err;
    std::map<int, std::vector<std::string>> fonts;
    std::istringstream lines(run.out);
    std::string line;
    for (int i = 0; std::getline(lines, line); ++i) {
        if (i < 2)
            continue; // the heading and its rule
        std::istringstream words(line);
        std::vector<std::string> columns;
        for (std::string word; words >> word;)
            columns.push_back(word);
        if (columns.size() >= 7)
            fonts[std::stoi(columns[columns.size() - 2])] = columns;
    }
    return fonts;
}

// The value of the name after the six-letter tag and "+", or "" without one.
std::string untagged(const std::string& name)
{
    static const std::regex tagged("/[A-Z]{6}\\+(.*)");
    std::smatch match;
    return std::regex_match(name, match, tagged) ? "/" + match[1].str() : std::string();
}

std::string valueOf(const std::string& line, const std::string& key)
{
    const std::size_t at = line.find(key);
    return at == std::string::npos ? std::string() : line.substr(at + key.size());
}

// The font program's head.macStyle, from an sfnt's table directory.
int macStyle(const std::string& program)
{
    const auto u16 = [&](std::size_t at) {
        return (static_cast<unsigned char>(program.at(at)) << 8) | static_cast<unsigned char>(program.at(at + 1));
    };
    const auto u32 = [&](std::size_t at) { return (static_cast<std::size_t>(u16(at)) << 16) | u16(at + 2); };
    for (int i = 0; i < u16(4); ++i) {
        const std::size_t entry = 12 + 16 * static_cast<std::size_t>(i);
        if (program.compare(entry, 4, "head") == 0)
            return u16(u32(entry + 8) + 44);
    }
    return -1;
}

TEST_F(PdfTest, EmbeddedFontsAreTaggedSubsetsThatReadersCheckAndRead)
{
    filter.FileName = path("plain.pdf");
    filter.ProcessPages(priceListPage(), 1, -1, false);
    const PdfInspector plain(testing::readFile(path("plain.pdf")));
    const testing::ToolRun plainText = runTool("pdftotext", {path("plain.pdf"), "-"});
    ASSERT_TRUE(plainText.found);
    ASSERT_NE(plainText.out.find("Lista de Pre\xC3\xA7os"), std::string::npos) << plainText.out;

    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        filter.EmbedFonts = true;
        filter.CompressContentStreams = compress;
        const QString name = compress ? "sent.pdf" : "embedded.pdf";
        const PdfInspector pdf(write(priceListPage(), 1, -1, name));
        ASSERT_EQ(pdf.problem(), "");

        const auto fonts = pdffonts(path(name));
        ASSERT_EQ(fonts.size(), 5u);
        for (const auto& [number, columns] : fonts) {
            const std::string& emb = columns[columns.size() - 5];
            const std::string& sub = columns[columns.size() - 4];
            if (columns[1] == "TrueType") {
                EXPECT_EQ(emb + " " + sub, "yes yes") << columns[0];
                // Tagged in the font and its descriptor alike; otherwise the
                // font object, widths and all, is the unembedded document's.
                const std::string baseName = valueOf(pdf.lineStarting(number, "/Type/Font/"), "/BaseFont");
                EXPECT_NE(untagged(baseName), "") << baseName;
                std::vector<std::string> lines = pdf.objectLines(number);
                std::vector<std::string> before = plain.objectLines(number);
                ASSERT_EQ(lines.size(), before.size()) << columns[0];
                lines[1] = valueOf(lines[1], "/BaseFont");
                before[1] = valueOf(before[1], "/BaseFont");
                EXPECT_EQ(untagged(lines[1]), before[1]) << columns[0];
                for (std::size_t i = 2; i < lines.size(); ++i) {
                    if (lines[i].rfind("/FontDescriptor ", 0) != 0) {
                        EXPECT_EQ(lines[i], before[i]) << columns[0];
                    }
                }
                const int descriptor = PdfInspector::references(pdf.lineStarting(number, "/FontDescriptor")).at(0);
                EXPECT_EQ(pdf.lineStarting(descriptor, "/FontName"), "/FontName" + baseName);
                const int file = PdfInspector::references(pdf.lineStarting(descriptor, "/FontFile2")).at(0);
                EXPECT_EQ(pdf.lineStarting(file, "/Filter") != "", compress);
                if (!compress) {
                    EXPECT_EQ(pdf.lineStarting(file, "/Length1 "),
                              "/Length1 " + std::to_string(pdf.stream(file).size()));
                }
            } else {
                EXPECT_EQ(columns[0], "Helvetica");
                EXPECT_EQ(emb + " " + sub, "no no");
            }
        }
        const testing::ToolRun check = runTool("qpdf", {"--check", path(name)});
        ASSERT_TRUE(check.found);
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        EXPECT_EQ(runTool("pdftotext", {path(name), "-"}).out, plainText.out);
    }
}

TEST_F(PdfTest, EmbeddedProgramsAreTheMeasuredFacesAndTheFileIsReproducible)
{
    filter.EmbedFonts = true;
    const std::string bytes = write(priceListPage());
    EXPECT_EQ(write(priceListPage(), 1, -1, "again.pdf"), bytes);
    const PdfInspector pdf(bytes);
    ASSERT_EQ(pdf.problem(), "");
    struct Case {
        const char* name;
        int macStyle; // bit 0 bold, bit 1 italic
    };
    const Case cases[] = {{"Arial,Bold", 1}, {"Arial", 0}, {"Verdana", 0}, {"Verdana,Italic", 2}};
    for (const Case& c : cases) {
        bool found = false;
        for (int number = 1; number <= pdf.objectCount(); ++number) {
            const std::string fontName = pdf.lineStarting(number, "/FontName/");
            if (fontName.empty() || untagged(fontName.substr(9)) != std::string("/") + c.name)
                continue;
            found = true;
            const int file = PdfInspector::references(pdf.lineStarting(number, "/FontFile2")).at(0);
            EXPECT_EQ(macStyle(pdf.stream(file)) & 3, c.macStyle) << c.name;
        }
        EXPECT_TRUE(found) << c.name;
    }
}

// The file alone draws the page: a renderer whose font configuration holds
// no font at all draws the same pixels as one with the system's fonts.
TEST_F(PdfTest, EmbeddedFontsDrawTheSameWithoutTheSystemsFonts)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath("no-fonts"));
    QFile config(path("fonts.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig><dir>%1</dir><cachedir>%2</cachedir>"
                                "</fontconfig>\n")
                     .arg(path("no-fonts"), path("font-cache"))
                     .toUtf8());
    config.close();
    const auto render = [&](const QString& pdf, bool systemFonts) {
        QProcess process;
        if (!systemFonts) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("FONTCONFIG_FILE", path("fonts.conf"));
            process.setProcessEnvironment(environment);
        }
        const QString image = path(pdf + (systemFonts ? "-system" : "-none"));
        process.start(QStandardPaths::findExecutable("pdftoppm"), {"-r", "100", "-f", "1", "-l", "1", "-singlefile",
                                                                   path(pdf), image});
        EXPECT_TRUE(process.waitForFinished(120000) && process.exitCode() == 0) << pdf.toStdString();
        return testing::readFile(image + ".ppm");
    };
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed";

    // Helvetica left out: a reader draws it from fonts of its own.
    write(priceListPage(false), 1, -1, "named.pdf");
    filter.EmbedFonts = true;
    write(priceListPage(false), 1, -1, "embedded.pdf");
    const std::string embedded = render("embedded.pdf", true);
    ASSERT_FALSE(embedded.empty());
    EXPECT_TRUE(embedded == render("embedded.pdf", false)) << "the embedded fonts draw differently without the system's";
    // Without the system's fonts a document that only names them does change:
    // the configuration above really takes them away.
    EXPECT_FALSE(render("named.pdf", true) == render("named.pdf", false));
}

// Arial's program as the measuring finds it, with the tag of its glyph
// table renamed, so that the outlines are there but not as TrueType.
std::string withoutGlyfTable(std::string program)
{
    const int tables = (static_cast<unsigned char>(program[4]) << 8) | static_cast<unsigned char>(program[5]);
    for (int i = 0; i < tables; ++i) {
        const std::size_t entry = 12 + 16 * static_cast<std::size_t>(i);
        if (program.compare(entry, 4, "glyf") == 0)
            program.replace(entry, 4, "xxxx");
    }
    return program;
}

TEST(PdfFontSubset, RefusesWhatIsNoTrueTypeProgram)
{
    const std::string arial = GetFontProgram("Arial", 0);
    struct Case {
        const char* name;
        std::string program;
    };
    const Case cases[] = {
        {"no bytes", ""},
        {"text", "This is not a font program at all, just some text."},
        {"the first 200 bytes of a font", arial.substr(0, 200)},
        {"outlines that are not TrueType", withoutGlyfTable(arial)},
    };
    for (const Case& c : cases)
        EXPECT_THROW(PDFFontSubset(c.program, {U'A', U'\u00E7'}), PDFFontSubsetError) << c.name;
}

TEST(PdfFontSubset, KeepsOnlyTheGlyphsAskedForUnderATagOfTheirOwn)
{
    const std::string arial = GetFontProgram("Arial", 0);
    const PDFFontSubset few(arial, {U'A', U'\u00E7'});
    const PDFFontSubset more(arial, {U'A', U'\u00E7', U'B', U'\u00E3'});
    EXPECT_TRUE(std::regex_match(few.tag(), std::regex("[A-Z]{6}"))) << few.tag();
    EXPECT_EQ(PDFFontSubset(arial, {U'\u00E7', U'A'}).tag(), few.tag());
    EXPECT_NE(more.tag(), few.tag());
    EXPECT_LT(few.program().size(), more.program().size());
    EXPECT_LT(more.program().size() * 10, arial.size());
}

} // namespace
} // namespace relata
