// The table of outputs is the one answer to "which output is this": for
// every entry, the command line's format word and extensions, the save
// dialog's list (with the program's own writers and product tables) and the
// rule that a file name's extension picks its output all give that entry.

#include "app/DemoShop.h"
#include "export/ExportOptions.h"
#include "app/MainForm.h"
#include "app/PageWriters.h"
#include "filters/CustomSaveFilter.h"
#include "filters/FilterRegistry.h"
#include "filters/WriterOptions.h"
#include "pagemodel/LibraryInit.h"
#include "core/LocaleTexts.h"
#include "core/OutputTable.h"
#include "core/Cp1252.h"
#include "windows/ProductTableOutput.h"
#include "windows/SaveDialog.h"
#include "windows/SaveParams.h"
#include "windows/SavePath.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace relata {
namespace {

QStringList commandLine(const QStringList& arguments)
{
    return QStringList{"listaprecos-export"} + arguments;
}

std::string named(const OutputEntry& output, const QString& detail = {})
{
    return (output.name + (detail.isEmpty() ? QString() : QStringLiteral(", ") + detail)).toStdString();
}

// What the save dialog shows for an output: its writer's caption, the
// product table's, or "Padrão" for the page file; empty when not offered.
QString captionInSaveList(const OutputEntry& output)
{
    if (!output.inSaveList)
        return {};
    if (&output == &PageFileOutput())
        return fromCp1252(LocaleDefault());
    if (output.caption)
        return QString::fromStdString(MessageText(*output.caption));
    for (const TRLCustomSaveFilter* filter : FilterRegistry::Instance().SaveFilters()) {
        if (filter->TableEntry() == &output)
            return fromCp1252(filter->ListCaption());
    }
    return {};
}

// The output a save settles on for fileName with nothing chosen.
const OutputEntry* savedAs(const QString& fileName)
{
    const SaveTarget target = SettleSaveFormat(fileName, nullptr, -1);
    if (target.filter)
        return target.filter->TableEntry();
    if (target.productTable >= 0) {
        const ProductTableOutput& table = ProductTableOutputs()[target.productTable];
        for (const OutputEntry& output : OutputTable()) {
            if (output.caption && QString::fromStdString(MessageText(*output.caption)) == table.caption)
                return &output;
        }
        return nullptr;
    }
    return &PageFileOutput();
}

class OutputTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        DemoShop().write(folder.filePath("loja.db"), DemoShopFormat::Sqlite, true);
        QFile aliases(folder.filePath("aliases.ini"));
        ASSERT_TRUE(aliases.open(QIODevice::WriteOnly));
        aliases.write("[LOJASYS]\ndriver=sqlite\ndatabase=" + folder.filePath("loja.db").toUtf8() + "\n");
        aliases.close();
        previousAliases = qgetenv("RELATA_ALIASES");
        qputenv("RELATA_ALIASES", folder.filePath("aliases.ini").toLocal8Bit());
        library = std::make_unique<LibraryScope>();
        form = std::make_unique<TForm1>(); // the program's writers and product tables
    }
    void TearDown() override
    {
        form.reset();
        library.reset();
        qputenv("RELATA_ALIASES", previousAliases);
    }

    QTemporaryDir folder;
    QByteArray previousAliases;
    std::unique_ptr<LibraryScope> library;
    std::unique_ptr<TForm1> form;
};

TEST_F(OutputTableTest, TheCommandLineTheSaveListAndTheExtensionRuleReadTheSameEntries)
{
    SharedSaveParams() = TRLSaveParams{};
    TRLSaveParams params;
    params.Reset(1);
    TRLSaveDialog dialog(params);
    const QComboBox* list = dialog.findChild<QComboBox*>(QStringLiteral("ComboBoxFilters"));
    ASSERT_NE(list, nullptr);
    QStringList offered;
    for (int i = 0; i < list->count(); ++i)
        offered << list->itemText(i);

    QStringList expectedList;
    for (const OutputEntry& output : OutputTable()) {
        // The command line: the format word names the entry, and so does a
        // name ending in an extension that decides.
        if (!output.formatWord.isEmpty()) {
            const ExportCommandLine line = ParseExportArguments(commandLine({"-f", output.formatWord, "lista"}));
            EXPECT_EQ(line.action, ExportCommandLine::Run) << named(output) << ": " << line.error.toStdString();
            EXPECT_EQ(line.options.outputEntry(), &output) << named(output, "-f");
        }
        for (const QString& extension : output.extensions) {
            const QString fileName = folder.filePath(QStringLiteral("lista") + extension.toUpper());
            const ExportCommandLine line = ParseExportArguments(commandLine({fileName}));
            if (output.extensionDecides && !output.formatWord.isEmpty()) {
                EXPECT_EQ(line.options.outputEntry(), &output) << named(output, extension);
            } else {
                EXPECT_NE(line.options.outputEntry(), &output) << named(output, extension) << ": chosen only";
            }
            // The extension rule: the table's, for the command line and the save path alike.
            EXPECT_EQ(OutputDecidedBy(fileName) == &output, output.extensionDecides) << named(output, extension);
            if (output.extensionDecides && output.inSaveList) {
                EXPECT_EQ(savedAs(fileName), &output) << named(output, extension);
            }
            if (!output.extensionDecides) {
                EXPECT_NE(savedAs(fileName), &output) << named(output, extension) << ": chosen only";
            }
            if (const TRLCustomSaveFilter* writer = SaveFilterByExtension(fileName)) {
                EXPECT_TRUE(writer->TableEntry() && writer->TableEntry()->extensionDecides)
                    << named(output, extension);
            }
        }
        if (const QString caption = captionInSaveList(output); !caption.isEmpty()) {
            if (&output == &PageFileOutput())
                expectedList.prepend(caption);
            else
                expectedList << caption;
        } else {
            EXPECT_FALSE(output.inSaveList) << named(output) << ": offered, but with no writer or caption";
        }
    }
    // The dialog lists the page file first, then the writers and the product
    // tables in the table's order.
    EXPECT_EQ(offered.join(QStringLiteral(" | ")).toStdString(), expectedList.join(QStringLiteral(" | ")).toStdString());
}

// The writers take their extensions from their entries, and those the
// command line makes for a run are its own: listed nowhere.
TEST_F(OutputTableTest, EveryWriterClaimsTheExtensionsOfItsEntry)
{
    const auto registered = FilterRegistry::Instance().SaveFilters();
    for (const OutputEntry& output : OutputTable()) {
        std::vector<const TRLCustomSaveFilter*> writers;
        for (const TRLCustomSaveFilter* filter : registered) {
            if (filter->TableEntry() == &output)
                writers.push_back(filter);
        }
        const std::unique_ptr<TRLCustomSaveFilter> ownWriter = MakePageWriter(output, WriterOptions{});
        if (ownWriter) {
            writers.push_back(ownWriter.get());
            EXPECT_EQ(FilterRegistry::Instance().SaveFilters(), registered) << named(output) << ": listed";
        }
        for (const TRLCustomSaveFilter* writer : writers) {
            QStringList claimed{QString::fromStdString(writer->DefaultExtension)};
            for (const std::string& other : writer->OtherExtensions)
                claimed << QString::fromStdString(other);
            EXPECT_EQ(claimed, output.extensions) << named(output, QString::fromStdString(writer->Name()));
        }
        if (output.source == OutputSource::Pages && !output.formatWord.isEmpty() && output.name != "rpf"
            && output.name != "png") {
            EXPECT_TRUE(ownWriter) << named(output) << ": the command line names it but has no writer for it";
        }
    }
}

} // namespace
} // namespace relata
