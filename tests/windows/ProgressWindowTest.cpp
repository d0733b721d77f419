/*
 * Checks a progress window's bar and its cancel button without running a real job. The bar starts
 * with a maximum of 100 and refuses a negative one, and a press of cancel has reached the callback
 * once the waiting messages are handled.
 */
#include "windows/ProgressWindow.h"
#include "platform/ApplicationEvents.h"

#include "core/Exception.h"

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

TEST(ProgressWindow, StepByGoesAsFarAsThatManyStepsStartingAgainPastTheEnd)
{
    struct Case {
        int before;
        int steps;
        int expected;
    };
    // A bar of 0 to 3: four places, from 3 the next step is 0 again.
    const Case cases[] = {{0, 2, 2}, {2, 1, 3}, {3, 1, 0}, {2, 3, 1}, {1, 9, 2}, {1, 0, 1}};
    for (const Case& c : cases) {
        ProgressWindow window("Aguarde", "", "Cancelar");
        window.SetMaximum(3);
        for (int i = 0; i < c.before; ++i)
            window.StepIt();
        // One case traced: from 1, nine steps make 10, and 10 modulo the four places is 2. Zero
        // steps leave the bar where it was.
        window.StepBy(c.steps);
        EXPECT_EQ(window.Position(), c.expected) << c.before << " + " << c.steps;
    }
}

} // namespace
} // namespace relata
