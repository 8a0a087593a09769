/*
 * Checks that the shared PrinterSetup keeps a page layout across runs. keepInSettings points it at
 * a settings file, and keepFrom takes the layout from a printer. After reset, naming the same file
 * again must bring back the paper, orientation and margins. Each row writes to a file of its own
 * in a temporary folder. cleanup detaches the shared instance and resets it, so every row starts
 * with nothing chosen.
 */
#include "controls/PrinterSetup.h"

#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;

class TestPrinterSetup : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        // An empty path detaches the shared instance from the previous row's settings file.
        PrinterSetup::shared().keepInSettings(QString());
        PrinterSetup::shared().reset();
    }

    // The page chosen in Page Setup is found again at the next start (the settings file read
    // afresh), paper, orientation and margins alike.
    void pageChosenIsKeptForTheNextStart_data()
    {
        QTest::addColumn<QPageLayout>("chosen");
        QTest::newRow("legal, landscape, margins in points")
            << QPageLayout(QPageSize(QPageSize::Legal), QPageLayout::Landscape,
                           QMarginsF(10, 20, 30, 40), QPageLayout::Point);
        QTest::newRow("A5, portrait, margins in millimetres")
            << QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait,
                           QMarginsF(12.5, 10, 12.5, 15), QPageLayout::Millimeter);
        QTest::newRow("a paper of its own")
            << QPageLayout(QPageSize(QSizeF(100, 150), QPageSize::Millimeter),
                           QPageLayout::Portrait, QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    }
    void pageChosenIsKeptForTheNextStart()
    {
        QFETCH(QPageLayout, chosen);
        QTemporaryDir home;
        // The config/Tavrel folders under the temporary directory do not exist yet; the file must
        // still be found there after the reset.
        const QString file = home.filePath("config/Tavrel/page setup.conf");
        PrinterSetup& setup = PrinterSetup::shared();
        setup.keepInSettings(file);
        QVERIFY(!setup.isChosen());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        QVERIFY(printer.setPageLayout(chosen));
        setup.keepFrom(printer);

        setup.reset(); // as a new run starts
        QVERIFY(!setup.isChosen());
        setup.keepInSettings(file);
        QVERIFY(setup.isChosen());
        // On a mismatch, the message shows the name of the page size that was read back.
        QVERIFY2(setup.pageLayout().isEquivalentTo(chosen),
                 qPrintable(setup.pageLayout().pageSize().name()));
        QCOMPARE(setup.pageLayout().orientation(), chosen.orientation());
        QCOMPARE(setup.pageLayout().margins(QPageLayout::Point),
                 chosen.margins(QPageLayout::Point));
    }
};

QTEST_MAIN(TestPrinterSetup)
#include "tst_printer_setup.moc"
