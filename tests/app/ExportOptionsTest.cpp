// The export tool's command line, read without running anything.

#include "export/ExportOptions.h"
#include "app/ExportTool.h"
#include "filters/CustomSaveFilter.h"
#include "filters/FilterRegistry.h"

#include <QTextStream>

#include <gtest/gtest.h>

#include <ostream>

namespace relata {

// GoogleTest finds this by argument-dependent lookup when an EXPECT_EQ on options fails, which is
// why it stands in the namespace relata and not in the unnamed one. Without it a failure would
// show the object's raw bytes. A field added to ExportOptions should be added here too, or a
// difference in it would print as two equal texts.
void PrintTo(const ExportOptions& o, std::ostream* os)
{
    *os << "{format " << o.format.toStdString() << ", pages " << o.fromPage << " to " << o.toPage << ", zoom "
        << o.zoom << ", xlsNumbers " << o.xlsNumbers << ", htmlPages " << o.htmlPages << ", compress " << o.compress << ", embedFonts " << o.embedFonts
        << ", from " << o.pageFile.toStdString() << ", quiet " << o.quiet << ", print " << o.print << ", printer "
        << o.printer.toStdString() << ", copies " << o.copies << ", output " << o.output.toStdString() << "}";
}

namespace {

// Puts the program's name in front, since the parser and the tool take the arguments as argv has
// them.
QStringList commandLine(const QStringList& arguments)
{
    return QStringList{"listaprecos-export"} + arguments;
}

// The tool runs each refused command line too.
class ExportOptionsTest : public ::testing::Test {
protected:
    // One tool serves all refused lines of a test, so a refusal must not disturb the next run.
    ExportTool tool;
};

// Each case names only the fields its command line changes. The comparison covers the whole
// structure, so it also shows that the others keep their defaults.
TEST_F(ExportOptionsTest, ReadsWhatEachCommandLineAsks)
{
    struct Case {
        QStringList arguments;
        ExportOptions expected;
        // Empty for the cases that leave it out, which then expect no notice.
        QString notice;
    };
    // The pairs show how values are normalised. "-p 4" sets both ends to 4, while " 3 - " sets the
    // start alone and leaves toPage at its default. The extension of lista.PDF gives "pdf" but the
    // output keeps its capitals. An output without an extension gets .rpf when no format is named,
    // and .html under phone, but stays as typed with -f pdf, htm, html, xls or png.
    const Case cases[] = {
        {{"lista.pdf"}, {.format = "pdf", .output = "lista.pdf"}},
        {{"-q", "-p", "2-3", "--compress", "lista.PDF"},
         {.format = "pdf", .fromPage = 2, .toPage = 3, .compress = true, .quiet = true, .output = "lista.PDF"}},
        {{"--compress", "--embed-fonts", "-f", "pdf", "envio"},
         {.format = "pdf", .compress = true, .embedFonts = true, .output = "envio"}},
        {{"-p", " 3 - ", "--html-pages", "web.html"},
         {.format = "htm", .fromPage = 3, .htmlPages = true, .output = "web.html"}},
        {{"--html-pages", "-f", "html", "web"}, {.format = "html", .htmlPages = true, .output = "web"}},
        {{"-p", "4", "-f", ".XLS", "--xls-numbers", "planilha"},
         {.format = "xls", .fromPage = 4, .toPage = 4, .xlsNumbers = true, .output = "planilha"}},
        {{"-p", "0", "x.pdf"}, {.format = "pdf", .fromPage = 0, .toPage = 0, .output = "x.pdf"}}, // refused by the run
        {{"semextensao"}, {.format = "rpf", .output = "semextensao.rpf"}},
        {{"lista.dat"}, {.format = "rpf", .output = "lista.dat"}},
        {{"--from", "lista.rpf", "--zoom", "50%", "pagina.png"},
         {.format = "png", .zoom = 50, .pageFile = "lista.rpf", .output = "pagina.png"}},
        {{"--zoom", "12,5", "-f", "png", "imagens"}, {.format = "png", .zoom = 12.5, .output = "imagens"}},
        {{"-"}, {.format = "rpf", .output = "-"}},
        {{"-f", "pdf", "-"}, {.format = "pdf", .output = "-"}},
        {{"-f", "rpf", "lista.pdf"},
         {.format = "pdf", .output = "lista.pdf"},
         "lista.pdf ends in .pdf, which decides the format; -f rpf is not used."},
        {{"-f", "phone", "celular.html"}, {.format = "phone", .output = "celular.html"}},
        {{"-f", "PHONE", "celular"}, {.format = "phone", .output = "celular.html"}},
        {{"-f", "phone", "lista.pdf"}, {.format = "phone", .output = "lista.pdf"}}, // any name
        {{"-q", "-f", "phone", "-"}, {.format = "phone", .quiet = true, .output = "-"}},
        {{"--print"}, {.print = true}},
        {{"--printer", "laser", "--copies", " 2 ", "-p", "2-"},
         {.fromPage = 2, .print = true, .printer = "laser", .copies = 2}},
    };
    for (const Case& c : cases) {
        const ExportCommandLine line = ParseExportArguments(commandLine(c.arguments));
        const std::string name = c.arguments.join(' ').toStdString();
        // The parser's own error is printed here, since a refused line would otherwise show only
        // two differing action values.
        EXPECT_EQ(line.action, ExportCommandLine::Run) << name << ": " << line.error.toStdString();
        EXPECT_EQ(line.options, c.expected) << name;
        EXPECT_EQ(line.notice, c.notice) << name;
    }
}

// Each refusal is a usage error: the reason and the usage on standard
// error, nothing on standard output, status 2.
TEST_F(ExportOptionsTest, RefusesWrongCommandLinesWithTheReason)
{
    // A command line and the full text of its refusal, without the program name and the usage that
    // the tool adds around it.
    struct Case {
        QStringList arguments;
        QString error;
    };
    // Limits are tried just outside their range: 1000 copies where 999 is the most, and zoom 0 and
    // 1001 around 1 to 1000. An option that does not fit the output is refused with the format's
    // name, or with "printing" when there is no file.
    const Case cases[] = {
        {{}, "Name the OUTPUT file."},
        {{"a.rpf", "b.rpf"}, "Name one OUTPUT file, not 2."},
        {{"--colour", "x.rpf"}, "Unknown option 'colour'."},
        {{"-f", "doc", "semextensao"},
         "The format \"doc\" is not one this tool writes (xls, pdf, htm, rpf, png, xlsx, phone)."},
        {{"-f", "png", "-"},
         "Page images are one file per page and cannot go to standard output; name an OUTPUT file."},
        {{"-f", "html", "-"},
         "A web page may have picture files beside it and cannot go to standard output; name an OUTPUT file."},
        {{"--print", "--printer", "laser"}, "Give --print or --printer NAME, not both."},
        {{"--print", "x.pdf"}, "Printing writes no file; leave out x.pdf."},
        {{"--printer", "laser", "-f", "pdf"}, "-f names a file format; printing needs none."},
        {{"--print", "--copies", "1000"}, "The number of copies \"1000\" is not a whole number from 1 to 999."},
        {{"--copies", "2", "x.pdf"}, "--copies is for printing, with --print or --printer."},
        {{"--html-pages", "x.pdf"}, "--html-pages is for web pages (.htm or -f htm), not for pdf."},
        {{"--html-pages", "--print"}, "--html-pages is for web pages (.htm or -f htm), not for printing."},
        {{"--compress", "-f", "html", "x"}, "--compress is for PDF documents (.pdf or -f pdf), not for html."},
        {{"--compress", "--print"}, "--compress is for PDF documents (.pdf or -f pdf), not for printing."},
        {{"--embed-fonts", "lista.xls"}, "--embed-fonts is for PDF documents (.pdf or -f pdf), not for xls."},
        {{"--embed-fonts", "--print"}, "--embed-fonts is for PDF documents (.pdf or -f pdf), not for printing."},
        {{"-p", "3-1", "x.rpf"}, "The page range \"3-1\" is not FROM-TO, FROM- or a single page, with FROM <= TO."},
        {{"-p", "a-b", "x.rpf"}, "The page range \"a-b\" is not FROM-TO, FROM- or a single page, with FROM <= TO."},
        {{"--zoom", "0", "x.png"}, "The zoom \"0\" is not a percentage from 1 to 1000."},
        {{"--zoom", "1001", "x.png"}, "The zoom \"1001\" is not a percentage from 1 to 1000."},
        {{"-f", "phone", "--from", "lista.rpf", "x.html"},
         "A page file holds pages, not products: the product table (phone) is made from the shop's database. "
         "Leave out --from lista.rpf."},
        {{"-f", "phone", "-p", "1-2", "x.html"},
         "The product table (phone) holds every product; it has no pages to choose. Leave out -p."},
        {{"-f", "phone", "--compress", "x.html"}, "--compress is for PDF documents (.pdf or -f pdf), not for phone."},
        {{"--xls-numbers", "x.pdf"}, "--xls-numbers is for spreadsheets (.xls or -f xls), not for pdf."},
        {{"--xls-numbers", "x.xlsx"}, "--xls-numbers is for spreadsheets (.xls or -f xls), not for xlsx."},
        {{"--xls-numbers", "--print"}, "--xls-numbers is for spreadsheets (.xls or -f xls), not for printing."},
        {{"--zoom", "50", "x.pdf"}, "--zoom is for page images (.png or -f png), not for pdf."},
        {{"--zoom", "50", "-f", "phone", "x"}, "--zoom is for page images (.png or -f png), not for phone."},
    };
    for (const Case& c : cases) {
        // The line is first parsed alone and then run, so the tool is held to the same reason that
        // the parser gives.
        const ExportCommandLine line = ParseExportArguments(commandLine(c.arguments));
        const std::string name = c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.action, ExportCommandLine::Refuse) << name;
        EXPECT_EQ(line.error, c.error) << name;

        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        EXPECT_EQ(tool.run(commandLine(c.arguments), outStream, errStream), ExportTool::UsageError) << name;
        // Compares the whole of standard error: the program's name, the reason, an empty line and
        // the usage. Any further message, such as a warning, would fail here.
        EXPECT_EQ(err, "listaprecos-export: " + c.error + "\n\n" + line.usage) << name;
        EXPECT_TRUE(out.isEmpty()) << name;
    }
}

// The first line has a bad page range and two outputs, and the second has --copies without
// printing. Each would be refused on its own, but the request for help or the version is answered
// instead.
TEST_F(ExportOptionsTest, HelpAndVersionComeBeforeAnythingElse)
{
    const ExportCommandLine help = ParseExportArguments(commandLine({"-p", "x", "--help", "a", "b"}));
    EXPECT_EQ(help.action, ExportCommandLine::ShowHelp);
    // The usage lists the formats in the same order as the refusal of an unknown format.
    EXPECT_TRUE(help.usage.contains("(xls, pdf, htm, rpf, png, xlsx, phone)")) << help.usage.toStdString();
    EXPECT_EQ(ParseExportArguments(commandLine({"--version", "--copies", "2"})).action, ExportCommandLine::ShowVersion);
}

} // namespace
} // namespace relata
