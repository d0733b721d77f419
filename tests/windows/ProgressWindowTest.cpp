#include "windows/ProgressWindow.h"
#include "platform/ApplicationEvents.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace relata {
namespace {

TEST(ProgressWindow, BarStepsAndCancelReachesTheRun)
{
    ProgressWindow window("Salvando o relat\xF3rio...", "Aguarde...", "Cancelar");
    bool canceled = false;
    window.OnCancel([&] { canceled = true; });
    EXPECT_EQ(window.Maximum(), 100);
    window.SetMaximum(3);
    window.StepIt();
    window.StepIt();
    EXPECT_EQ(window.Position(), 2);
    window.ClickCancel();
    ProcessMessages();
    EXPECT_TRUE(canceled);
    EXPECT_THROW(window.SetMaximum(-1), Exception);
}

} // namespace
} // namespace relata
