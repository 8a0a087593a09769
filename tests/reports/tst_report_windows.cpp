#include <QTest>
class TestReportWindows : public QObject { Q_OBJECT };
QTEST_MAIN(TestReportWindows)
#include "tst_report_windows.moc"
