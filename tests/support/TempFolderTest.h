#pragma once
// A test fixture with a private temporary folder for the test's length.

#include "core/TempFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace relata::testing {

// Points TMPDIR at a private folder for the test's length, so cache files can
// be counted and never leak into the build tree.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        previous = qgetenv("TMPDIR");
        qputenv("TMPDIR", folder.path().toLocal8Bit());
        InitializeTempFiles();
    }
    void TearDown() override
    {
        FinalizeTempFiles();
        qputenv("TMPDIR", previous);
    }
    QString path(const QString& name) const { return folder.filePath(name); }

    QTemporaryDir folder;
    QByteArray previous;
};

} // namespace relata::testing
