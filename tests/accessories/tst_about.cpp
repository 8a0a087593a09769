/*
 * Tests the About box: its layout and version text, closing with Esc and Enter, how
 * SystemInfoTool::GetKeyValue decodes registry data, the order in which System Info tries its
 * sources, and the real DesktopProgramLauncher. FakeRegistry answers only the LocalMachine values
 * it was given and logs every lookup. FakeLauncher reports files and search-path programs from
 * sets, logs each start attempt and fails the paths listed as broken. Together they let each
 * StartSysInfoOutcomes row state exactly which reads and launches happen.
 */
#include "accessories/DesktopProgramLauncher.h"
#include "accessories/NoSystemRegistry.h"
#include "accessories/SystemInfoTool.h"
#include "accessories/frmAbout.h"

#include "tests/support/ScriptedMessageBoxes.h"

#include <QDir>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QSet>
#include <QTest>

using namespace tavrel;

namespace {

// The two registry locations System Info consults, and the text shown when nothing could be
// started.
const QString InfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
const QString LocationKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
const QString Unavailable = "System Information Is Unavailable At This Time";

class FakeRegistry final : public SystemRegistry
{
public:
    void set(const QString& key, const QString& value, std::uint32_t type, const QByteArray& data)
    {
        // The key and the value name are joined with '|' so that one map holds both levels.
        m_values.insert(key + '|' + value, RegistryData{type, data});
    }
    std::optional<RegistryData> queryValue(RegistryRoot root, const QString& keyName,
                                           const QString& valueName) override
    {
        // Every lookup is logged, found or not, so a test can see how far the search went before
        // it stopped.
        reads << keyName + '|' + valueName;
        if (root != RegistryRoot::LocalMachine || !m_values.contains(keyName + '|' + valueName))
            return std::nullopt;
        return m_values.value(keyName + '|' + valueName);
    }

    QStringList reads;

private:
    QMap<QString, RegistryData> m_values;
};

class FakeLauncher final : public ProgramLauncher
{
public:
    bool fileExists(const QString& path) const override { return files.contains(path); }
    QString findProgram(const QString& name) const override { return onPath.value(name); }
    // Each attempt is logged. Paths in `broken` report failure, which lets a test check that the
    // next candidate is tried.
    bool startProgram(const QString& path) override
    {
        attempts << path;
        return !broken.contains(path);
    }

    QSet<QString> files;
    QMap<QString, QString> onPath;
    QSet<QString> broken;
    QStringList attempts;
};

// The +1 keeps the terminating NUL in the data, so decoding must cope with a string that carries
// its own terminator.
QByteArray sz(const char* text)
{
    return QByteArray(text, qsizetype(qstrlen(text) + 1));
}

} // namespace

class TestAbout : public QObject
{
    Q_OBJECT

private slots:
    void layoutTitleAndVersion()
    {
        test::ScriptedMessageBoxes boxes;
        NoSystemRegistry registry;
        FakeLauncher launcher;
        SystemInfoTool tool(registry, launcher);
        frmAbout about(boxes, tool);
        QCOMPARE(about.windowTitle(), "About Tavrel");
        QCOMPARE(about.findChild<QLabel*>("lblTitle")->text(), "Tavrel");
        QCOMPARE(about.findChild<QLabel*>("lblDescription")->text(), "Single entry accounting.");
        QCOMPARE(about.findChild<QLabel*>("lblVersion")->text(), "Version 3.0.2");
        QCOMPARE(about.findChild<QLabel*>("lblVersion")->alignment(), Qt::AlignCenter);
        QVERIFY(!about.findChild<QLabel*>("picIcon")->pixmap().isNull());
        // The window has a fixed size of 431 by 284.
        QCOMPARE(about.size(), QSize(431, 284));
        auto* ok = about.findChild<QPushButton*>("cmdOK");
        QCOMPARE(ok->text(), "OK");
        QVERIFY(ok->isDefault());
        auto* sysInfo = about.findChild<QPushButton*>("cmdSysInfo");
        QCOMPARE(sysInfo->text(), "&System Info...");
        QVERIFY(!(about.windowFlags() & Qt::WindowMinMaxButtonsHint));
    }

    // An empty application version falls back to TAVREL_VERSION. A fourth part is dropped, and a
    // missing third part is shown as 0.
    void versionFromTheApplication_data()
    {
        QTest::addColumn<QString>("applicationVersion");
        QTest::addColumn<QString>("shown");
        QTest::newRow("build version") << ""
                                       << "Version " TAVREL_VERSION;
        QTest::newRow("three numbers") << "4.12.7"
                                       << "Version 4.12.7";
        QTest::newRow("build number dropped") << "3.0.2.15"
                                              << "Version 3.0.2";
        QTest::newRow("missing revision") << "5.1"
                                          << "Version 5.1.0";
    }
    void versionFromTheApplication()
    {
        QFETCH(QString, applicationVersion);
        QFETCH(QString, shown);
        QCoreApplication::setApplicationVersion(applicationVersion);
        const QString text = frmAbout::versionText();
        // The application version is process-wide, so it is reset before the comparison; a failing
        // QCOMPARE cannot then leave it set for later tests.
        QCoreApplication::setApplicationVersion(QString());
        QCOMPARE(text, shown);
    }

    void escapeAndEnterClose()
    {
        test::ScriptedMessageBoxes boxes;
        NoSystemRegistry registry;
        FakeLauncher launcher;
        SystemInfoTool tool(registry, launcher);
        frmAbout about(boxes, tool);

        about.present();
        QVERIFY(about.isVisible());
        QTest::keyClick(&about, Qt::Key_Escape);
        QVERIFY(!about.isVisible());

        about.present();
        // The test waits for activation so that the key click reaches the focused default OK
        // button.
        QVERIFY(QTest::qWaitForWindowActive(&about));
        QTest::keyClick(about.focusWidget(), Qt::Key_Return);
        QVERIFY(!about.isVisible());

        about.present();
        QVERIFY(QTest::qWaitForWindowActive(&about));
        auto* sysInfo = about.findChild<QPushButton*>("cmdSysInfo");
        sysInfo->setFocus();
        // With the focus on System Info, Return presses that button instead of closing the box.
        // With no registry values and no tools, the unavailable message is shown and the box stays
        // open.
        QTest::keyClick(sysInfo, Qt::Key_Return);
        QVERIFY(about.isVisible());
        QCOMPARE(boxes.texts(), QStringList{Unavailable});
    }

    void GetKeyValueDecodes_data()
    {
        QTest::addColumn<std::uint32_t>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("text");
        QTest::newRow("string with its NUL")
            << 1u << sz("C:\\Tools\\msinfo32.exe") << true << "C:\\Tools\\msinfo32.exe";
        QTest::newRow("string without NUL") << 1u << QByteArray("abc") << true << "abc";
        QTest::newRow("empty string") << 1u << QByteArray(1, '\0') << true << "";
        // Type 4 data is read as a little-endian 32-bit number: bytes 2a 00 00 00 are 0x0000002a,
        // which is 42.
        QTest::newRow("number") << 4u << QByteArray::fromHex("2a000000") << true << "42";
        // 03 02 01 00 read little-endian is 0x00010203, which is 65536 + 512 + 3 = 66051. Inner
        // zero bytes must not end the number.
        QTest::newRow("number with inner zero bytes")
            << 4u << QByteArray::fromHex("03020100") << true << "66051";
        // 00 00 00 01 is 0x01000000, which is 16777216, so leading zero bytes must not make the
        // number read as 0.
        QTest::newRow("number with low zero bytes")
            << 4u << QByteArray::fromHex("00000001") << true << "16777216";
        // The number is unsigned: all four bytes set gives 4294967295, not -1.
        QTest::newRow("largest number")
            << 4u << QByteArray::fromHex("ffffffff") << true << "4294967295";
        // A value of any other type is still found, but it reads as empty text.
        QTest::newRow("other type") << 3u << QByteArray::fromHex("0102") << true << "";
        QTest::newRow("fills the buffer")
            << 1u << QByteArray(1024, 'a') << true << QString(1024, 'a');
        // 1024 bytes still decode; one more byte makes the value not found at all, rather than cut
        // short.
        QTest::newRow("larger than the buffer") << 1u << QByteArray(1025, 'a') << false << "";
    }
    void GetKeyValueDecodes()
    {
        QFETCH(std::uint32_t, type);
        QFETCH(QByteArray, data);
        QFETCH(bool, found);
        QFETCH(QString, text);
        FakeRegistry registry;
        registry.set("SOFTWARE\\Acme", "Value", type, data);
        const auto value = SystemInfoTool::GetKeyValue(registry, RegistryRoot::LocalMachine,
                                                       "SOFTWARE\\Acme", "Value");
        QCOMPARE(value.has_value(), found);
        QCOMPARE(value.value_or(QString()), text);
        // A value name that is absent from the registry gives nullopt.
        QVERIFY(!SystemInfoTool::GetKeyValue(registry, RegistryRoot::LocalMachine, "SOFTWARE\\Acme",
                                             "Missing"));
    }

    void StartSysInfoOutcomes_data()
    {
        QTest::addColumn<QString>("registryPath");   // "PATH" value, "" for none
        QTest::addColumn<QString>("registryFolder"); // "MSINFO" value, "" for none
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("installed"); // desktop tools on the search path
        QTest::addColumn<QStringList>("broken");    // programs that fail to start
        QTest::addColumn<QStringList>("attempts");
        QTest::addColumn<int>("registryReads");
        QTest::addColumn<bool>("message");

        const QString folder = "C:\\Program Files\\Common Files\\Microsoft Shared\\MSInfo";
        const QString exe = folder + "\\MSINFO32.EXE";
        // When the PATH value starts, nothing else is tried: the MSINFO folder is never read and
        // the installed desktop tool is never started.
        QTest::newRow("registry path starts, second key unread")
            << "C:\\msinfo32.exe" << folder << QStringList{exe} << QStringList{"hardinfo"}
            << QStringList{} << QStringList{"C:\\msinfo32.exe"} << 1 << false;
        // When the PATH program fails, the message is shown at once. The second key is not read
        // and no desktop tool is tried.
        QTest::newRow("registry path does not start")
            << "C:\\msinfo32.exe"
            << "" << QStringList{} << QStringList{"hardinfo"} << QStringList{"C:\\msinfo32.exe"}
            << QStringList{"C:\\msinfo32.exe"} << 1 << true;
        QTest::newRow("registry folder with the program")
            << "" << folder << QStringList{exe} << QStringList{} << QStringList{}
            << QStringList{exe} << 2 << false;
        // When the folder value exists but MSINFO32.EXE is not in it, the message is shown and the
        // installed desktop tool is never started.
        QTest::newRow("registry folder without the program")
            << "" << folder << QStringList{} << QStringList{"hardinfo"} << QStringList{}
            << QStringList{} << 2 << true;
        QTest::newRow("no registry: desktop tool")
            << ""
            << "" << QStringList{} << QStringList{"gnome-system-monitor"} << QStringList{}
            << QStringList{"/usr/bin/gnome-system-monitor"} << 2 << false;
        // hardinfo2 is chosen ahead of kinfocenter even though kinfocenter is listed first in the
        // data.
        QTest::newRow("no registry: preferred tool")
            << ""
            << "" << QStringList{} << QStringList{"kinfocenter", "hardinfo2"} << QStringList{}
            << QStringList{"/usr/bin/hardinfo2"} << 2 << false;
        // A tool that fails to start is followed by the next one found; hardinfo ranks above
        // kinfocenter.
        QTest::newRow("no registry: next tool when one fails")
            << ""
            << "" << QStringList{} << QStringList{"hardinfo", "kinfocenter"}
            << QStringList{"/usr/bin/hardinfo"}
            << QStringList{"/usr/bin/hardinfo", "/usr/bin/kinfocenter"} << 2 << false;
        QTest::newRow("no registry, no tool")
            << ""
            << "" << QStringList{} << QStringList{} << QStringList{} << QStringList{} << 2 << true;
    }
    void StartSysInfoOutcomes()
    {
        QFETCH(QString, registryPath);
        QFETCH(QString, registryFolder);
        QFETCH(QStringList, files);
        QFETCH(QStringList, installed);
        QFETCH(QStringList, broken);
        QFETCH(QStringList, attempts);
        QFETCH(int, registryReads);
        QFETCH(bool, message);

        FakeRegistry registry;
        // An empty column means the value is left out of the fake registry, not stored as empty
        // text.
        if (!registryPath.isEmpty())
            registry.set(InfoKey, "PATH", 1, sz(registryPath.toLocal8Bit().constData()));
        if (!registryFolder.isEmpty())
            registry.set(LocationKey, "MSINFO", 1, sz(registryFolder.toLocal8Bit().constData()));
        FakeLauncher launcher;
        launcher.files = QSet<QString>(files.begin(), files.end());
        for (const QString& name : installed)
            launcher.onPath.insert(name, "/usr/bin/" + name);
        launcher.broken = QSet<QString>(broken.begin(), broken.end());
        SystemInfoTool tool(registry, launcher);
        test::ScriptedMessageBoxes boxes;
        frmAbout about(boxes, tool);

        about.findChild<QPushButton*>("cmdSysInfo")->click();

        QCOMPARE(launcher.attempts, attempts);
        QCOMPARE(registry.reads.size(), registryReads);
        // In every row the PATH value is read first; the MSINFO folder is only read second, when
        // PATH led nowhere.
        QCOMPARE(registry.reads.first(), InfoKey + "|PATH");
        if (registryReads > 1)
            QCOMPARE(registry.reads.at(1), LocationKey + "|MSINFO");
        if (message) {
            QCOMPARE(boxes.shown().size(), 1);
            QCOMPARE(boxes.shown()[0].text, Unavailable);
            // The message box has only OK, no icon, and the title "Tavrel".
            QCOMPARE(boxes.shown()[0].buttons, MsgButtons::Ok);
            QCOMPARE(boxes.shown()[0].icon, MsgIcon::None);
            QCOMPARE(boxes.shown()[0].title, "Tavrel");
        } else {
            QVERIFY(boxes.shown().isEmpty());
        }
    }

    // Runs the real launcher, so it needs `sh` on the search path.
    void desktopLauncherNeverUsesAShell()
    {
        DesktopProgramLauncher launcher;
        QVERIFY(launcher.findProgram("tavrel-no-such-program").isEmpty());
        QVERIFY(!launcher.findProgram("sh").isEmpty());
        QVERIFY(launcher.fileExists(launcher.findProgram("sh")));
        // A directory does not count as an existing program file.
        QVERIFY(!launcher.fileExists(QDir::tempPath()));
        QVERIFY(!launcher.startProgram(QString()));
        // A command line is a program name to it, never something a shell would run.
        QVERIFY(!launcher.startProgram("true; false"));
        // A path to a program that does not exist reports failure instead of throwing.
        QVERIFY(!launcher.startProgram("/tavrel/no/such/program"));
    }
};

// QTEST_MAIN supplies main, with the application object that the widgets under test need.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
