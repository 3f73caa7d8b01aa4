// Fixture of the windowing-layer tests: the test templates are registered, the scripted
// platform is installed, and no top-level widget may outlive a test.
#pragma once

#include "winkit/dlgtemplate.h"
#include "winkit/scriptedplatform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

class WinkitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const char* name : {"WKTEST_DLG", "WKTEST_PLAIN"})
            ASSERT_TRUE(wk::registerDialogTemplate(readTemplate(name))) << name;
        ASSERT_TRUE(wk::registerMenuTemplate(readTemplate("WKTEST_MENU")));
    }

    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty())
            << QApplication::topLevelWidgets().size() << " top-level widget(s) left";
    }

    static QByteArray readTemplate(const char* name)
    {
        QFile f(QStringLiteral(WINKIT_TEST_TEMPLATES "/%1.json").arg(QLatin1String(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    wk::ScriptedPlatform scripted;
};
