// The deferred standard icons: the same pictures as the style's own, read when drawn.
#include "winkit/deferredicons.h"

#include <QApplication>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Sets a deferred style built over Fusion beside a second, plain Fusion style and compares the
// icons they give, then installs the deferred style on the application and checks that the former
// style stays beneath it. Both styles get the same menu bar as their widget, so a difference can
// only come from the deferral.
TEST(DeferredIconStyle, drawsTheBaseStylesOwnPictures)
{
    wk::DeferredIconStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
    QMenuBar bar;
    for (const auto which : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_MessageBoxWarning,
                             QStyle::SP_MessageBoxQuestion, QStyle::SP_DialogOkButton}) {
        SCOPED_TRACE(static_cast<int>(which));
        const QIcon deferred = style.standardIcon(which, nullptr, &bar);
        const QIcon own = plain->standardIcon(which, nullptr, &bar);
        // Two null icons would agree in sizes and pictures, so equality alone would prove nothing.
        ASSERT_FALSE(deferred.isNull());
        EXPECT_EQ(deferred.availableSizes(), own.availableSizes());
        for (int side : {16, 32})
            EXPECT_EQ(deferred.pixmap(side).toImage(), own.pixmap(side).toImage());
    }
}

TEST(DeferredIconStyle, keepsTheApplicationsStyleAndItsName)
{
    // Read before installing, because both checks below compare with it.
    const QString before = wk::applicationStyleName();
    wk::installDeferredIconStyle();
    wk::installDeferredIconStyle();   // once is enough
    EXPECT_NE(qobject_cast<wk::DeferredIconStyle*>(QApplication::style()), nullptr);
    EXPECT_EQ(wk::applicationStyleName(), before);
    EXPECT_EQ(qobject_cast<QProxyStyle*>(QApplication::style())->baseStyle()->name(), before);
}

}  // namespace
