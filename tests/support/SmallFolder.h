#pragma once
// A folder of limited room for one run of a program, as a disk that fills
// up: a tmpfs of the given size mounted over the folder in a private mount
// namespace of the child alone (`unshare -m`, which needs root), so that
// nothing outside the run sees it and it goes when the run ends. What the
// run left in the folder is listed, one name a line, into a file beside it,
// since the folder's contents go with the mount.
//
//   test::SmallFolder small(folder.filePath("tmp"), "2m");
//   if (!small.usable()) GTEST_SKIP() << small.whyNot();
//   process.start(small.program(), small.arguments(tool, {"-q", out}));
//   ... small.leftovers()
//
// Where the mount cannot be made (not root, no unshare), usable() is false
// and whyNot() says why; under CI (RELATA_CI set, as .ci/run does) that is a
// test failure instead, so that the tests never quietly stop running there.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <unistd.h>

namespace relata::test {

class SmallFolder {
public:
    // size as mount takes it: "512k", "12m".
    SmallFolder(const QString& folder, const char* size)
        : folder_(folder), size_(QString::fromLatin1(size)),
          leftovers_(folder + QStringLiteral(".left"))
    {
        QDir().mkpath(folder_);
        unshare_ = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (::geteuid() != 0)
            whyNot_ = "a folder of limited size needs a tmpfs mount, which needs root";
        else if (unshare_.isEmpty())
            whyNot_ = "a folder of limited size needs unshare (util-linux) for a private mount";
        else
            tryMount();
        if (!whyNot_.empty() && !qEnvironmentVariableIsEmpty("RELATA_CI"))
            ADD_FAILURE() << "under CI every test runs: " << whyNot_;
    }

    bool usable() const { return whyNot_.empty(); }
    const std::string& whyNot() const { return whyNot_; }

    // The program and arguments that run program with arguments while the
    // folder is mounted small; the run's exit status is the program's.
    const QString& program() const { return unshare_; }
    QStringList arguments(const QString& program, const QStringList& arguments) const
    {
        return QStringList{"-m", "--propagation", "private", "sh", "-c", kScript, "sh", folder_, size_, leftovers_,
                           program}
            + arguments;
    }

    // The names the last run left in the folder.
    QStringList leftovers() const
    {
        QFile file(leftovers_);
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("(no list of what was left: the run did not get to the end)")};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    // $1 the folder, $2 its size, $3 the list of leftovers, then the program and its arguments.
    static constexpr const char* kScript =
        "set -e; folder=$1; size=$2; left=$3; shift 3; mount -t tmpfs -o size=$size,mode=0700 tmpfs \"$folder\"; "
        "set +e; \"$@\"; status=$?; ls -A \"$folder\" > \"$left\"; exit $status";

    void tryMount()
    {
        QProcess probe;
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(unshare_, arguments(QStringLiteral("true"), {}));
        if (!probe.waitForFinished(30000)) {
            probe.kill();
            probe.waitForFinished();
            whyNot_ = "unshare -m did not end within 30 s";
            return;
        }
        if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            whyNot_ = "no tmpfs could be mounted in a private mount namespace: "
                + QString::fromUtf8(probe.readAll()).trimmed().toStdString();
    }

    QString folder_;
    QString size_;
    QString leftovers_;
    QString unshare_;
    std::string whyNot_;
};

} // namespace relata::test
