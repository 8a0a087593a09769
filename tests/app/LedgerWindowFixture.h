#pragma once

#include "app/Ledger.h"
#include "data/AppContext.h"
#include "data/StoredFileName.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestFolder.h"

#include <QTest>

#include <memory>

namespace tavrel::test {

// A main window on the "Acme" 2004 ledger of a fresh folder, with scripted message boxes; the
// start-up settings can be set before the window is opened and read after.
struct LedgerWindowFixture
{
    LedgerFolder folder;
    QString ledger = folder.ledger;
    AppContext ctx = folder.context();
    ScriptedMessageBoxes boxes;
    std::unique_ptr<Ledger> window;

    QString startup() const { return folder.file(StoredFileName::Startup()); }
    QVariant setting(const char* field) const
    {
        return queryValue(
            startup(),
            QStringLiteral("SELECT \"%1\" FROM \"Startup\"").arg(QLatin1StringView(field)));
    }
    void setSetting(const char* field, const QVariant& value)
    {
        execSql(startup(),
                QStringLiteral("UPDATE \"Startup\" SET \"%1\" = ?1").arg(QLatin1StringView(field)),
                {value});
    }
    // Loads the window as start-up does; shown, it is the active window, as after a start.
    Ledger& open(bool show = true)
    {
        window = std::make_unique<Ledger>(ctx, boxes);
        window->Load();
        if (show) {
            window->show();
            window->activateWindow();
            if (!QTest::qWaitForWindowActive(window.get()))
                qFatal("main window not active");
        }
        window->Activate();
        return *window;
    }
};

} // namespace tavrel::test
