// The two progress adapters of a build: the program's window and the
// command line's lines.

#include "windows/BuildProgressWindow.h"
#include "app/ConsoleBuildProgress.h"
#include "app/PriceListReport.h"
#include "tests/support/PriceListTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextStream>

#include <limits>

namespace relata {
namespace {

using namespace testing;

class BuildProgressTest : public PriceListFixture {};

// The progress window on the screen, found as the user finds it: the dialog
// with a bar.
QDialog* shownProgressWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->findChild<QProgressBar*>())
            return dialog;
    }
    return nullptr;
}

void pressCancel()
{
    QDialog* window = shownProgressWindow();
    ASSERT_NE(window, nullptr);
    window->findChild<QPushButton*>()->click();
}

TEST_F(BuildProgressTest, WindowShowsTheRecordsAndCancels)
{
    BuildProgressWindow progress;
    EXPECT_EQ(shownProgressWindow(), nullptr);
    progress.start(250);
    ASSERT_NE(shownProgressWindow(), nullptr);
    const QProgressBar* bar = shownProgressWindow()->findChild<QProgressBar*>();
    EXPECT_EQ(bar->maximum(), 250);
    progress.step(1);
    progress.step(1);
    EXPECT_EQ(bar->value(), 2);
    EXPECT_FALSE(progress.cancelled());
    pressCancel();
    EXPECT_TRUE(progress.cancelled());
    progress.finish();
    EXPECT_EQ(shownProgressWindow(), nullptr);

    progress.start(std::int64_t{5'000'000'000});
    ASSERT_NE(shownProgressWindow(), nullptr);
    EXPECT_EQ(shownProgressWindow()->findChild<QProgressBar*>()->maximum(), std::numeric_limits<int>::max());
    EXPECT_FALSE(progress.cancelled()) << "a new build starts uncancelled";
    progress.finish();
}

TEST_F(BuildProgressTest, WindowShowsTheRecordsAtEachNewPageAndEach256thOfThem)
{
    BuildProgressWindow progress;
    progress.start(2560); // a 256th: 10 records
    const QProgressBar* bar = shownProgressWindow()->findChild<QProgressBar*>();
    const QLabel* line = shownProgressWindow()->findChild<QLabel*>();
    struct Step {
        int page;
        int records;
        int shown;
    };
    const Step steps[] = {
        {1, 1, 1},   // the first record shows its page
        {1, 9, 1},   // nine records, less than a 256th: not shown yet
        {1, 1, 11},  // a 256th since the last shown
        {2, 1, 12},  // a new page shows the records before it
        {2, 25, 32}, // two 256ths, and five records not shown
    };
    for (const Step& step : steps) {
        for (int i = 0; i < step.records; ++i)
            progress.step(step.page);
        EXPECT_EQ(bar->value(), step.shown) << "page " << step.page << ", " << step.records << " records";
        EXPECT_TRUE(line->text().endsWith(QString::number(step.page))) << line->text().toStdString();
    }
    progress.finish();
}

// Presses the window's cancel button after a number of records, as a user would.
class CancellingWindow : public BuildProgressWindow {
public:
    explicit CancellingWindow(int afterSteps) : afterSteps_(afterSteps) {}
    void step(int pageNumber) override
    {
        BuildProgressWindow::step(pageNumber);
        if (++steps_ == afterSteps_)
            pressCancel();
    }
    int steps() const { return steps_; }

private:
    int afterSteps_;
    int steps_ = 0;
};

TEST_F(BuildProgressTest, CancelButtonStopsTheBuildAfterTheCurrentRecord)
{
    const DatabaseAlias alias = shop({kProductTable, kGroupTable, kParameterTable, insertProducts(30, 1)});
    PriceListData data(brazil);
    data.open(alias);
    CancellingWindow progress(4);
    EXPECT_EQ(BuildPriceList(data, progress), nullptr);
    EXPECT_EQ(progress.steps(), 4);
    EXPECT_EQ(shownProgressWindow(), nullptr) << "the window closes when the build ends";
}

TEST_F(BuildProgressTest, ConsoleWritesATenthAtATimeOrNothing)
{
    QString text;
    QTextStream out(&text);
    ConsoleBuildProgress progress(&out);
    progress.start(20);
    for (int record = 1; record <= 20; ++record)
        progress.step(record <= 15 ? 1 : 2);
    progress.finish();
    EXPECT_EQ(text.split('\n').size(), 1 + 10 + 1) << text.toStdString();
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("Preparando o relatório... 20\n10% Página 1\n")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QString::fromUtf8("100% Página 2\n"))) << text.toStdString();

    ConsoleBuildProgress silent;
    silent.start(3);
    silent.step(1);
    EXPECT_FALSE(silent.cancelled());
    silent.requestCancel();
    EXPECT_TRUE(silent.cancelled());
}

} // namespace
} // namespace relata
