// The printer settings dialog chooses settings and prints nothing, so it
// confirms with "Ok" in the user's language, not with "Imprimir".

#include "windows/PrinterSettingsDialog.h"
#include "core/LocaleTexts.h"
#include "core/SystemLanguage.h"
#include "tests/support/DialogTestSupport.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace relata {
namespace {

using testing::whenShown;

class PrinterSettingsDialogTest : public ::testing::Test {
protected:
    // Runs even when an assertion ends the test early, so the language chosen last does not stay
    // behind for the next test.
    void TearDown() override { ReleaseLocaleTexts(); }
};

TEST_F(PrinterSettingsDialogTest, ConfirmsWithOkInTheUsersLanguageAndOnlyKeepsTheSettings)
{
    struct Case {
        int language;
        const char* title;
        const char* ok;
        const char* cancel;
    };
    // Captions are compared exactly, capitals included: French has "OK" where Portuguese and
    // English have "Ok".
    const Case cases[] = {
        {kLanguagePortuguese, "Configurar impressora", "Ok", "Cancelar"},
        {kLanguageSpanish, "Configurar impresora", "Aceptar", "Cancelar"},
        {kLanguageFrench, "Configurer l'imprimante", "OK", "Annuler"},
        {kLanguageEnglish, "Configure printer", "Ok", "Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ChooseLocaleTexts(c.language);
        QTemporaryDir folder;
        QPrinter printer;
        // Writing to a PDF file needs no real printer, and any printing would leave a file in the
        // temporary folder, which is what the last check looks for.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(QStringLiteral("nada.pdf")));
        QPrintDialog dialog(&printer);
        DressPrinterSettingsDialog(dialog);

        QString title;
        QStringList buttons;
        // Set up before exec(), which does not return until the dialog closes. The handler runs
        // meanwhile, so the locals it captures by reference are still alive.
        whenShown<QPrintDialog>([&](QPrintDialog& shown) {
            title = shown.windowTitle();
            auto* box = shown.findChild<QDialogButtonBox*>();
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* button : box->buttons())
                buttons << button->text();
            // Two differs from QPrinter's default of one copy, so the count checked below shows
            // that the dialog's value reached the printer.
            if (auto* copies = shown.findChild<QSpinBox*>(QStringLiteral("copies")))
                copies->setValue(2);
            // Found by its standard role, since its caption changes with the language.
            box->button(QDialogButtonBox::Ok)->click();
        });
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_TRUE(buttons.contains(QString::fromUtf8(c.ok))) << buttons.join(", ").toStdString();
        EXPECT_TRUE(buttons.contains(QString::fromUtf8(c.cancel))) << buttons.join(", ").toStdString();
        // "Imprim" covers the Portuguese and Spanish "Imprimir" as well as the French "Imprimer".
        for (const QString& text : buttons)
            EXPECT_FALSE(text.contains(QStringLiteral("Print")) || text.contains(QStringLiteral("Imprim")))
                << text.toStdString();
        // The dialog holds a pointer to this printer and writes its settings there when accepted.
        EXPECT_EQ(printer.copyCount(), 2) << "the settings are taken";
        EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "and nothing is printed";
    }
}

} // namespace
} // namespace relata
