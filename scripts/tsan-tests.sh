#!/usr/bin/env bash
# The tests that run pages across threads (a writer in the background, a
# writer while the pages are built, printing, the page storage and its
# hand-off),
# under ThreadSanitizer: builds them in build-tsan/ and runs them; any race
# reported in the project's code fails the run. The suppressions cover Qt and
# the system's libraries only, which are not built for ThreadSanitizer and
# synchronise in ways it cannot see.
#   scripts/tsan-tests.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/build.sh" tsan test_pagemodel test_filters test_windows test_app test_cups listaprecos \
  listaprecos-export listaprecos-export-pages listaprecos-demoshop

# ctest names: Suite.Test
selection='^(GraphicStorageTest|BoundedQueue|PageCacheFileTest|PageFileTest|PageList|RunProperties|FilterCycle|CancelledSaveTest'
selection+='|OutputRunsTest|ProductTableRunTest|UnreadablePageTest|FilterWhileBuildingTest|SpoolFilterTest|SpoolPrintTest|PreviewPrintTest|ExportPrintTest)\.'
selection+='|^(PdfTest|XlsTest|HtmlTest)\.ABackgroundRun|^ExportToolTest\.ThePriceListWrittenWhileBuiltIsTheSavedOne'

export QT_QPA_PLATFORM=offscreen
# die_after_fork=0: Qt starts its child processes (the print tests' lpstat
# and pdftotext) with vfork, which shares the parent's memory until exec, so
# ThreadSanitizer takes the parent itself for a forked child and would end it
# at its next new thread. The child only runs exec; nothing is hidden in ours.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$root/scripts/tsan.supp"
cd "$root/build-tsan"
ctest --output-on-failure --parallel "$(nproc)" --timeout 900 -R "$selection"
