/*
 * Drives a real StatusWindow from a ChangingSource whose status the test edits between checks. The
 * window reads the source again by itself, so each change is awaited with
 * QTRY_COMPARE_WITH_TIMEOUT, which keeps processing Qt events until the value matches or 5 s pass.
 * A screenshot of each state is saved under the build folder.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>

#include "StatusWindow.h"
#include "TestApplication.h"
#include "support/BuildPaths.h"

namespace zavro::tqamui {
namespace {

// A source whose answer the test changes between refreshes.
class ChangingSource : public StatusSource {
public:
    ProductStatus status;
    int reads = 0;
    // Counts each read and returns whatever status the test set last.
    ProductStatus Read() override {
        ++reads;
        return status;
    }
};

void SaveScreenshot(QWidget& window, const QString& name) {
    const QString folder = QString::fromStdString(test::BuildDir()) + "/screenshots";
    // mkpath creates any missing folders and also succeeds when the folder already exists, so
    // repeated runs reuse it.
    QDir().mkpath(folder);
    // A failed save is reported but does not stop the test.
    EXPECT_TRUE(window.grab().save(folder + "/tqamui-" + name + ".png"));
}

TEST(StatusWindowTest, ShowsTheStateAndFollowsItsChanges) {
    App();
    ChangingSource source;
    StatusWindow window(source, 1033, 50);
    window.show();
    EXPECT_EQ(window.windowTitle(), "ZAVRO");
    // The source starts with a default ProductStatus, so the first reading shows the service as
    // missing.
    EXPECT_EQ(window.level(), StatusLevel::ServiceMissing);
    EXPECT_EQ(window.headline(), "The ZAVRO service is not running");
    SaveScreenshot(window, "service-missing");

    source.status = {true, true, "101", "2026-12-12", true, "2026-12-12 13:40"};
    QTRY_COMPARE_WITH_TIMEOUT(window.level(), StatusLevel::Protected, 5000);
    EXPECT_EQ(window.headline(), "You are protected");
    EXPECT_EQ(window.protection(), "On");
    EXPECT_EQ(window.definitions(), QString::fromUtf8("Version 101 of 2026-12-12 \u2013 up to date"));
    EXPECT_EQ(window.lastScan(), "2026-12-12 13:40");
    SaveScreenshot(window, "protected");

    // Only protection changes here; the level follows from it and becomes AtRisk.
    source.status.activeProtection = false;
    QTRY_COMPARE_WITH_TIMEOUT(window.protection(), QString("Off"), 5000);
    EXPECT_EQ(window.level(), StatusLevel::AtRisk);
    SaveScreenshot(window, "at-risk");

    source.status.serviceRunning = false;
    // Once the service is gone the protection row reads "Unknown", even though the source still
    // holds protection as off.
    QTRY_COMPARE_WITH_TIMEOUT(window.level(), StatusLevel::ServiceMissing, 5000);
    EXPECT_EQ(window.protection(), "Unknown");
}

// A German user's window: the rows, the state, the product's version and the footer in German.
TEST(StatusWindowTest, GermanWindowSpeaksGerman) {
    App();
    ChangingSource source;
    source.status = {true, true, "101", "2026-12-12", true, "2026-12-12 13:40"};
    source.status.productName = "ZAVRO Halvex 2012";
    source.status.productVersion = "5.1.0";
    StatusWindow window(source, 1031, 50);
    window.show();
    // The row captions follow the window's language, 1031 (German), as the values do.
    EXPECT_EQ(window.rowNames(), QStringList({"Aktiver Schutz", "Bedrohungsdefinitionen", "Letzter Scan"}));
    EXPECT_EQ(window.headline(), QString::fromUtf8("Sie sind geschützt"));
    EXPECT_EQ(window.detail(), QString::fromUtf8("ZAVRO wacht über diesen Computer."));
    EXPECT_EQ(window.protection(), "Ein");
    EXPECT_EQ(window.definitions(), QString::fromUtf8("Version 101 vom 2026-12-12 \u2013 aktuell"));
    EXPECT_EQ(window.product(), "ZAVRO Halvex 2012, Version 5.1.0");
    SaveScreenshot(window, "de-protected");

    source.status.activeProtection = false;
    QTRY_COMPARE_WITH_TIMEOUT(window.protection(), QString("Aus"), 5000);
    EXPECT_EQ(window.headline(), QString::fromUtf8("Ihr Computer ist gefährdet"));
    EXPECT_EQ(window.detail(), "Der aktive Schutz ist ausgeschaltet.");
}

}  // namespace
}  // namespace zavro::tqamui
