// The text of a PDF file as pdftotext (poppler-utils) reads it, for the GUI tests that
// print; header-only, since only tests that link Qt use it.
#pragma once

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <string>

// Fails the test when the tool cannot run.
inline std::string pdfText(const std::string& path)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QString::fromStdString(path), "-"});
    EXPECT_TRUE(tool.waitForFinished(30000)) << "pdftotext (poppler-utils) could not run";
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return tool.readAllStandardOutput().toStdString();
}
