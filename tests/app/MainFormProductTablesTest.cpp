// The program hands the save dialog its product tables: made, the main window
// offers the workbook and the phone page, and they read the list's query again from its first row, also
// after the report has read it to the end. Saved from the dialog, they are
// written on a thread of their own, in the foreground or the background, and
// Cancelar in the middle of a real table leaves the old file and nothing of
// the writers' behind, in the folder or the temporary folder.

#include "tests/support/ProgressWindowTestSupport.h"

#include "app/DemoShop.h"
#include "app/MainForm.h"
#include "windows/MessageBoxes.h"
#include "windows/ProductTableOutput.h"
#include "windows/ProductTableRun.h"
#include "windows/SaveDialog.h"
#include "windows/SaveParams.h"
#include "pagemodel/LibraryInit.h"
#include "core/LocaleTexts.h"
#include "core/SystemLanguage.h"
#include "tests/support/DialogTestSupport.h"
#include "tests/support/PreviewTestSupport.h"
#include "tests/support/WorkbookReadBack.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace relata {
namespace {

TEST(MainFormProductTablesTest, BothTablesAreOfferedAndHoldEveryProductAfterTheListWasRead)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    DemoShop().write(folder.filePath("loja.db"), DemoShopFormat::Sqlite, true);
    {
        QFile aliases(folder.filePath("aliases.ini"));
        ASSERT_TRUE(aliases.open(QIODevice::WriteOnly));
        aliases.write("[LOJASYS]\ndriver=sqlite\ndatabase=" + folder.filePath("loja.db").toUtf8() + "\n");
    }
    const QByteArray previous = qgetenv("RELATA_ALIASES");
    qputenv("RELATA_ALIASES", folder.filePath("aliases.ini").toLocal8Bit());
    {
        LibraryScope library;
        TForm1 form;
        Query& products = form.Data().QryConsulta();
        int count = 0;
        for (products.first(); !products.eof(); products.next())
            ++count; // as the report reads it

        const auto& outputs = ProductTableOutputs();
        const auto phone = std::find_if(outputs.begin(), outputs.end(),
                                        [](const ProductTableOutput& output) { return !output.claimsExtensions; });
        ASSERT_NE(phone, outputs.end()) << "the phone page is offered";
        EXPECT_EQ(phone->extensions, (QStringList{".html", ".htm"}));
        const QString file = folder.filePath("celular.html");
        phone->prepare().write(file, {});
        QFile page(file);
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        EXPECT_EQ(page.readAll().count("<tr><td>"), count);

        const auto workbook = std::find_if(outputs.begin(), outputs.end(),
                                           [](const ProductTableOutput& output) { return output.claimsExtensions; });
        ASSERT_NE(workbook, outputs.end()) << "the workbook is offered";
        EXPECT_EQ(workbook->extensions, QStringList{".xlsx"});
        workbook->prepare().write(folder.filePath("tabela.xlsx"), {});
        QFile sheet(folder.filePath("tabela.xlsx"));
        ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
        EXPECT_TRUE(sheet.read(2) == "PK") << "a zip package, as .xlsx files are";
    }
    EXPECT_TRUE(ProductTableOutputs().empty()) << "nothing is offered once the window is gone";
    if (previous.isNull())
        qunsetenv("RELATA_ALIASES");
    else
        qputenv("RELATA_ALIASES", previous);
}

// A demo shop of products behind an aliases file, the main window over it
// with the program's Portuguese texts, and a temporary folder of the test's
// own; the preview shows made-up pages, since the tables read the data.
class ProductTablesFromTheDialog : public ::testing::Test {
protected:
    // An SQLite file, or a folder of Paradox tables (read into a database in
    // memory that every connection of the program shares).
    void open(std::int64_t products, DemoShopFormat format = DemoShopFormat::Sqlite)
    {
        ASSERT_TRUE(folder.isValid() && temporary.isValid());
        DemoShopOptions options;
        options.products = products;
        const bool paradox = format == DemoShopFormat::Paradox;
        const QString shop = folder.filePath(paradox ? "antiga" : "loja.db");
        DemoShop(options).write(shop, format, true);
        QFile aliases(folder.filePath("aliases.ini"));
        ASSERT_TRUE(aliases.open(QIODevice::WriteOnly));
        aliases.write(paradox ? "[LOJASYS]\ndriver=paradox\ndirectory=" + shop.toUtf8() + "\n"
                              : "[LOJASYS]\ndriver=sqlite\ndatabase=" + shop.toUtf8() + "\n");
        aliases.close();
        previousAliases = qgetenv("RELATA_ALIASES");
        previousTemp = qgetenv("TMPDIR");
        qputenv("RELATA_ALIASES", folder.filePath("aliases.ini").toLocal8Bit());
        qputenv("TMPDIR", temporary.path().toLocal8Bit());
        library = std::make_unique<LibraryScope>();
        ChooseLocaleTexts(kLanguagePortuguese);
        form = std::make_unique<TForm1>();
        SharedSaveParams() = TRLSaveParams{};
        SetMessageInterceptor([this](const QString&, const QString& text, MessageKind) { messages << text; });
        SetQuestionInterceptor([](const QString&, const QString&) { return true; });
        preview = testing::shownPreview(testing::madeUpStorage(2));
        products_ = form->Data().QryConsulta().recordCount();
    }
    void TearDown() override
    {
        preview.reset();
        SetQuestionInterceptor({});
        SetMessageInterceptor({});
        SharedSaveParams() = TRLSaveParams{};
        form.reset();
        library.reset();
        restore("RELATA_ALIASES", previousAliases);
        restore("TMPDIR", previousTemp);
    }
    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    void save(const QString& format, const QString& name, bool background)
    {
        testing::whenShown<TRLSaveDialog>([format, name, background](TRLSaveDialog& dialog) {
            auto* formats = testing::child<QComboBox>(dialog, "ComboBoxFilters");
            formats->setCurrentIndex(formats->findText(format));
            testing::child<QLineEdit>(dialog, "EditFileName")->setText(name);
            testing::child<QCheckBox>(dialog, "CheckBoxSaveInBackground")->setChecked(background);
            testing::child<QPushButton>(dialog, "ButtonSave")->click();
        });
        testing::pressButton(*preview, "SpeedButtonSave");
        QElapsedTimer waited;
        waited.start();
        while (ProductTableRunning() && waited.elapsed() < 120000)
            QTest::qWait(5);
        EXPECT_FALSE(ProductTableRunning());
        WaitForProductTableRun(); // and told how it ended
    }

    // Both tables saved from the dialog, in the foreground and the background.
    void expectEveryProductWrittenFromTheDialog();

    static QStringList entries(const QString& path)
    {
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // The files in folder this process holds open, a removed one too
    // ("NAME (deleted)"); SQLite keeps the database's, to reuse it.
    static QStringList openFilesIn(const QString& folder)
    {
        QStringList open;
        for (const QString& descriptor : entries(QStringLiteral("/proc/self/fd"))) {
            const QString target = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + descriptor);
            if (target.startsWith(folder + QLatin1Char('/')) && !open.contains(target))
                open << target;
        }
        return open;
    }

    QTemporaryDir folder;
    QTemporaryDir temporary;
    QByteArray previousAliases;
    QByteArray previousTemp;
    std::unique_ptr<LibraryScope> library;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TRLPreviewForm> preview;
    QStringList messages;
    long long products_ = 0;
};

const QString kWorkbook = QStringLiteral("Tabela de produtos (Excel .xlsx)");
const QString kPhonePage = QStringLiteral("Tabela de produtos (página para celular)");

int workbookProducts(const QString& fileName)
{
    const QJsonObject book = testing::readWorkbookBack(fileName);
    int rows = 0;
    for (const QJsonValue sheet : book.value("sheets").toArray())
        rows += static_cast<int>(sheet.toObject().value("rows").toArray().size()) - 1; // less the header
    return rows;
}

int phonePageProducts(const QString& fileName)
{
    QFile page(fileName);
    return page.open(QIODevice::ReadOnly) ? static_cast<int>(page.readAll().count("<tr><td>")) : -1;
}

// The rows are read on the writing thread through a query of its own: the
// list's QryConsulta belongs to the main thread and is left where it stood.
// The demo shop's few products without a price are named after every save.
void ProductTablesFromTheDialog::expectEveryProductWrittenFromTheDialog()
{
    Query& consulta = form->Data().QryConsulta();
    consulta.first();
    for (int i = 0; i < 3; ++i)
        consulta.next();
    const QString standing = consulta.unicodeText(consulta.fieldIndex(u"codigo"));
    struct Case {
        QString format;
        const char* name;
        bool background;
        int (*productsIn)(const QString&);
    };
    const Case cases[] = {
        {kWorkbook, "frente.xlsx", false, workbookProducts},
        {kWorkbook, "fundo.xlsx", true, workbookProducts},
        {kPhonePage, "frente.html", false, phonePageProducts},
        {kPhonePage, "fundo.html", true, phonePageProducts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = folder.filePath(c.name);
        save(c.format, file, c.background);
        EXPECT_EQ(c.productsIn(file), products_);
        ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
        EXPECT_TRUE(messages[0].startsWith(file + QStringLiteral(": ")));
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8("produtos não têm preço"))) << messages[0].toStdString();
        messages.clear();
        ASSERT_FALSE(consulta.eof()) << "QryConsulta was read to its end";
        EXPECT_EQ(consulta.unicodeText(consulta.fieldIndex(u"codigo")), standing);
    }
}

TEST_F(ProductTablesFromTheDialog, BothTablesHoldEveryProductInTheForegroundAndInTheBackground)
{
    open(600);
    expectEveryProductWrittenFromTheDialog();
}

TEST_F(ProductTablesFromTheDialog, AParadoxFolderIsReadOnTheWritingThreadToo)
{
    open(600, DemoShopFormat::Paradox);
    expectEveryProductWrittenFromTheDialog();
}

TEST_F(ProductTablesFromTheDialog, CancelarInTheMiddleLeavesTheOldFileAndNothingOfTheWritersBehind)
{
    open(100'000);
    struct Case {
        QString format;
        const char* name;
        bool background;
    };
    const Case cases[] = {
        {kWorkbook, "tabela.xlsx", false},
        {kWorkbook, "tabela.xlsx", true},
        {kPhonePage, "celular.html", false},
        {kPhonePage, "celular.html", true},
    };
    const QByteArray old = "a tabela de ontem\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.background ? ", background" : ", foreground"));
        const QString file = folder.filePath(c.name);
        {
            QFile existing(file);
            ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
            existing.write(old);
        }
        const QStringList inFolder = entries(folder.path());

        const QStringList inTemporary = entries(temporary.path());
        const QStringList openInTemporary = openFilesIn(temporary.path());
        int pressedAt = -1;
        testing::CancelPresser presser([&pressedAt] {
            // some products written, most still to come
            const QPushButton* cancel = testing::progressCancelButton();
            const QProgressBar* bar = cancel ? cancel->window()->findChild<QProgressBar*>() : nullptr;
            if (!bar || bar->value() < 256)
                return false;
            pressedAt = bar->value();
            return true;
        });
        save(c.format, file, c.background);
        EXPECT_EQ(presser.presses, 1);
        EXPECT_GT(pressedAt, 0);
        EXPECT_LT(pressedAt, products_) << "pressed in the middle";
        EXPECT_EQ(openFilesIn(temporary.path()).join(' ').toStdString(), openInTemporary.join(' ').toStdString())
            << "no file left open there: one without a name holds its room on the disk until the program ends";
        EXPECT_EQ(openFilesIn(folder.path()), QStringList{folder.filePath("loja.db")});
        QFile kept(file);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), old) << "the old file, byte for byte";
        EXPECT_EQ(entries(folder.path()), inFolder);
        EXPECT_EQ(entries(temporary.path()), inTemporary) << "nothing left in $TMPDIR";
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        messages.clear();
    }
}

} // namespace
} // namespace relata
