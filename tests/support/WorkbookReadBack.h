#pragma once
// An .xlsx workbook read back by openpyxl (tests/tables/xlsx_dump.py), a
// reader apart from the writer, as the JSON the script prints. Needs
// /usr/bin/python3 with python3-openpyxl (scripts/setup.sh installs both).

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace relata::testing {

// The workbook as openpyxl sees it; an empty object after a failed read,
// which is reported as a test failure.
inline QJsonObject readWorkbookBack(const QString& path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(XLSX_DUMP_SCRIPT), path});
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl could not read " << path.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(python.readAllStandardOutput(), &error);
    if (!document.isObject())
        ADD_FAILURE() << "xlsx_dump.py printed no JSON: " << error.errorString().toStdString();
    return document.object();
}

} // namespace relata::testing
