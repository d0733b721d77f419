// The file chooser shows a folder without reading its files: a FIFO (which
// blocks whoever reads it, as /proc/kmsg does) and a file whose contents
// contradict its name.
#include "windows/FileChooser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMimeDatabase>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace relata {
namespace {

// A folder holding a FIFO "kmsg" and a file "data" that holds a PDF header
// but has no extension. While it lives, a watchdog releases anyone blocked
// reading the FIFO and notes that it happened.
class FolderWithFifo {
public:
    FolderWithFifo()
    {
        fifo = folder.filePath("kmsg");
        if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
            return;
        QFile data(folder.filePath("data"));
        if (!data.open(QIODevice::WriteOnly) || data.write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") <= 0)
            return;
        valid = true;
        watchdog = std::thread([this] {
            while (!stop) {
                // Opening the writing end succeeds only while somebody has the
                // reading end open: that reader is blocked on the FIFO.
                const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    readerBlocked = true;
                    (void)::write(fd, "x", 1);
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~FolderWithFifo()
    {
        stop = true;
        if (watchdog.joinable())
            watchdog.join();
    }

    QTemporaryDir folder;
    QString fifo;
    bool valid = false;
    std::atomic<bool> readerBlocked{false};

private:
    std::atomic<bool> stop{false};
    std::thread watchdog;
};

TEST(FileChooser, TypesAndIconsComeFromNamesAlone)
{
    FolderWithFifo shown;
    ASSERT_TRUE(shown.valid);
    const NameOnlyFileIconProvider provider;
    const QString byName = QMimeDatabase().mimeTypeForName("application/octet-stream").comment();
    EXPECT_EQ(provider.type(QFileInfo(shown.folder.filePath("data"))), byName) << "the PDF header was not read";
    EXPECT_FALSE(provider.type(QFileInfo(shown.fifo)).isEmpty());
    (void)provider.icon(QFileInfo(shown.fifo));
    (void)provider.icon(QFileInfo(shown.folder.filePath("data")));
    EXPECT_FALSE(shown.readerBlocked) << "the FIFO was read";
}

TEST(FileChooser, ShowingAFolderWithAFifoReadsNothing)
{
    FolderWithFifo shown;
    ASSERT_TRUE(shown.valid);
    QFileDialog dialog;
    UseNameOnlyFileTypes(dialog);
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    // Special files are listed too, as a typed "/proc" lists them.
    dialog.setFilter(dialog.filter() | QDir::System);
    dialog.setDirectory(shown.folder.path());
    dialog.show();
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(10000));

    // What the dialog's list shows: every column of every row, and the icons
    // its background thread fetches.
    const QModelIndex root = model->index(shown.folder.path());
    QElapsedTimer waited;
    waited.start();
    while (model->rowCount(root) < 2 && waited.elapsed() < 5000)
        QTest::qWait(20);
    ASSERT_EQ(model->rowCount(root), 2);
    QStringList types;
    for (int row = 0; row < model->rowCount(root); ++row) {
        for (int column = 0; column < model->columnCount(root); ++column)
            (void)model->data(model->index(row, column, root));
        (void)model->fileIcon(model->index(row, 0, root));
        types << model->type(model->index(row, 0, root));
    }
    QTest::qWait(500);
    EXPECT_FALSE(shown.readerBlocked) << "the FIFO was read: " << types.join(", ").toStdString();
    EXPECT_FALSE(types.join(' ').contains("PDF")) << types.join(", ").toStdString();
}

} // namespace
} // namespace relata
