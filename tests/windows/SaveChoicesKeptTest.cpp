// What the save dialog, opened again, proposes after a save: the name and
// the format just saved, whichever the format was (the page file, a page
// writer, a product table), driving the dialog twice as the user does.

#include "windows/MessageBoxes.h"
#include "windows/PreviewForm.h"
#include "windows/ProductTableOutput.h"
#include "windows/SaveDialog.h"
#include "windows/SaveParams.h"
#include "filters/html/HTMLFilter.h"
#include "filters/pdf/PDFFilter.h"
#include "pagemodel/GraphicStorage.h"
#include "tests/support/DialogTestSupport.h"
#include "tests/support/PreviewTestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace relata {
namespace {

using testing::child;
using testing::whenShown;

const QString kDefault = QStringLiteral("Padrão");
const QString kPdf = QStringLiteral("Documento PDF");
const QString kWebPage = QStringLiteral("Página da Web");
const QString kWorkbook = QStringLiteral("Tabela de produtos (Excel .xlsx)");

// The fixture builds the formats the save dialog can list beside its default: two page writers as
// members and a product table handed over in SetUp. Messages are collected rather than shown, so a
// test can require that none came.
class SaveChoicesKeptTest : public testing::PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        SetMessageInterceptor([this](const QString&, const QString& text, MessageKind) { messages << text; });
        // The save parameters are shared by the whole process and remember the last choice, so
        // they are cleared here and again in TearDown; otherwise one test's name and format would
        // open the next test's dialog.
        SharedSaveParams() = TRLSaveParams{};
        // The display names must equal kPdf and kWebPage, since the test picks a format by its
        // text. They are given as Windows-1252 bytes, where \xE1 is the á of Página.
        pdf.SetDisplayName("Documento PDF");
        web.SetDisplayName("P\xE1gina da Web");
        ProductTableOutput workbook{kWorkbook, {QStringLiteral(".xlsx")}, true, [] {
                                        ProductTableWrite write;
                                        write.write = [](const QString& fileName, const ProductTableRunControl&) {
                                            QFile file(fileName);
                                            file.open(QIODevice::WriteOnly);
                                            file.write("workbook");
                                            return QString();
                                        };
                                        return write;
                                    }};
        SetProductTableOutputs({workbook});
    }
    void TearDown() override
    {
        SetProductTableOutputs({});
        SharedSaveParams() = TRLSaveParams{};
        // The interceptor holds this fixture's address, so it is taken out before the fixture is
        // destroyed.
        SetMessageInterceptor({});
        PreviewTest::TearDown();
    }

    TRLPDFFilter pdf{"pdf"};
    TRLHTMLFilter web{"web"};
    QStringList messages;
};

TEST_F(SaveChoicesKeptTest, TheDialogOpenedAgainProposesTheNameAndFormatJustSaved)
{
    auto form = testing::shownPreview(testing::madeUpStorage(2));
    struct Case {
        const char* what;
        QString format;
        QString typed;
        QString saved; // the name written, proposed again
    };
    // The order matters: one preview serves all the cases and the parameters are not reset between
    // them, so each case after the first starts from the choice the one before left. A name typed
    // without an extension gets that of the format: lista gives lista.rpf under the default and
    // lista.pdf under the PDF writer. The six saved names differ, so no file of an earlier case
    // can pass for a later one.
    const std::vector<Case> cases = {
        {"the page file", kDefault, "lista", "lista.rpf"},
        {"the page file after a page writer", kDefault, "outra.rpf", "outra.rpf"},
        {"a page writer", kPdf, "lista", "lista.pdf"},
        {"the page file after a product table", kDefault, "de-novo", "de-novo.rpf"},
        {"a product table", kWorkbook, "tabela", "tabela.xlsx"},
        {"a page writer after a product table", kWebPage, "pagina", "pagina.htm"},
    };
    for (const Case& c : cases) {
        // Set up before the button is pressed, because the dialog opens and closes within that
        // press.
        whenShown<TRLSaveDialog>([&](TRLSaveDialog& dialog) {
            auto* formats = child<QComboBox>(dialog, "ComboBoxFilters");
            formats->setCurrentIndex(formats->findText(c.format));
            child<QLineEdit>(dialog, "EditFileName")->setText(folder.filePath(c.typed));
            child<QPushButton>(dialog, "ButtonSave")->click();
        });
        testing::pressButton(*form, "SpeedButtonSave");
        // Without the file the second dialog has no save to remember, so the test stops here.
        ASSERT_TRUE(QFile::exists(folder.filePath(c.saved))) << c.what;

        QString name, format;
        whenShown<TRLSaveDialog>([&](TRLSaveDialog& dialog) {
            name = child<QLineEdit>(dialog, "EditFileName")->text();
            format = child<QComboBox>(dialog, "ComboBoxFilters")->currentText();
            dialog.reject();
        });
        testing::pressButton(*form, "SpeedButtonSave");
        // The whole path is compared, extension included: lista typed for the PDF must come back
        // as folder/lista.pdf.
        EXPECT_EQ(name.toStdString(), folder.filePath(c.saved).toStdString()) << c.what;
        EXPECT_EQ(format.toStdString(), c.format.toStdString()) << c.what;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

} // namespace
} // namespace relata
