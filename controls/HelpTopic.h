#pragma once

#include <QVariant>
#include <QWidget>

namespace tavrel {

// The chapters of the help file "Ledger.HLP": each number is an anchor there (<a name="150">).
// A window or field names its chapter with setHelpTopic; F1 shows the chapter of the focused
// field, or of the nearest window around it that names one.
namespace HelpTopic {
inline constexpr int Contents = 10;
inline constexpr int MainWindow = 20;
inline constexpr int Accounts = 30;
inline constexpr int Income = 40;
inline constexpr int Expenses = 50;
inline constexpr int Memo = 60;
inline constexpr int NewLedger = 70;
inline constexpr int OpenLedger = 75;
inline constexpr int Keys = 80;
inline constexpr int UndoRedo = 90;
inline constexpr int Find = 100;
inline constexpr int Amounts = 110;
inline constexpr int Reports = 120;
inline constexpr int ReportPreview = 130;
inline constexpr int Charts = 140;
inline constexpr int Setup = 150;
inline constexpr int Password = 160;
inline constexpr int Backup = 170;
inline constexpr int Import = 180;
inline constexpr int ImportRules = 190;
inline constexpr int NextYear = 200;
inline constexpr int Calculator = 210;
inline constexpr int About = 220;
inline constexpr int DataFolder = 230;
inline constexpr int Server = 240;
inline constexpr int Repair = 250;
inline constexpr int Messages = 260;
} // namespace HelpTopic

inline constexpr char HelpTopicProperty[] = "helpContext";

inline void setHelpTopic(QWidget* widget, int topic)
{
    widget->setProperty(HelpTopicProperty, topic);
}

// The chapter for `widget`: its own, or that of the nearest widget around it (across windows, to
// the window that opened it); the contents when none names one.
inline int helpTopicOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant topic = w->property(HelpTopicProperty);
        if (topic.isValid())
            return topic.toInt();
    }
    return HelpTopic::Contents;
}

} // namespace tavrel
