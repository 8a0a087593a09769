/*
 * Gathers the main window's controls into one struct of plain pointers, each looked up by object
 * name when the struct is built, as a user's tools find them. A missing control stops the run with
 * qFatal during construction, so every pointer field is non-null once the struct exists. The file
 * forms are looked up anew on each call instead, since they come and go while the window lives.
 * The struct keeps a reference to the window, which must outlive it and its copies.
 */
#pragma once

#include "accounts/AccountsSpread.h"
#include "app/MonthMemo.h"
#include "controls/TwoColumnPicker.h"
#include "files/NewFileForm.h"
#include "files/SelectFileForm.h"
#include "journal/JournalTab.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace tavrel::test {

// The main window's controls, found by their object names as a user's tools find them: the
// window exposes none of them.
struct LedgerControls
{
    // Each find runs here; if any named control is absent, construction never finishes.
    explicit LedgerControls(const QWidget& w)
        : MonthCombo(find<QComboBox>(w, "MonthCombo")),
          fpDateTime1(find<QDateEdit>(w, "fpDateTime1")),
          CalculatorButton(find<QPushButton>(w, "CalculatorButton")),
          MemoButton(find<QPushButton>(w, "MemoButton")),
          SetupButton(find<QPushButton>(w, "SetupButton")),
          ExitButton(find<QPushButton>(w, "ExitButton")), SSTab1(find<QTabWidget>(w, "SSTab1")),
          accountsSpread(find<AccountsSpread>(w, "AccountsSpread")),
          IncomeTab(find<JournalTab>(w, "IncomeTab")),
          ExpenseTab(find<JournalTab>(w, "ExpenseTab")),
          MonthYearLabel(find<QLabel>(w, "MonthYearLabel")),
          MonthYearLabelExp(find<QLabel>(w, "MonthYearLabelExp")),
          IncomeAcctsCombo(find<TwoColumnPicker>(w, "IncomeAcctsCombo")),
          ExpAcctsCombo(find<TwoColumnPicker>(w, "ExpAcctsCombo")),
          MemoFrame(find<MonthMemo>(w, "MemoFrame")), KeyHints(find<QLabel>(w, "KeyHints")),
          m_window(w)
    {
    }

    // The newest of the window's "Create New Ledger File" and "Open" windows, if any.
    NewFileForm* newFileForm() const { return newest<NewFileForm>("NewFileForm"); }
    SelectFileForm* selectFileForm() const { return newest<SelectFileForm>("SelectFileForm"); }

    QComboBox* MonthCombo;
    QDateEdit* fpDateTime1;
    QPushButton* CalculatorButton;
    QPushButton* MemoButton;
    QPushButton* SetupButton;
    QPushButton* ExitButton;
    QTabWidget* SSTab1;
    AccountsSpread* accountsSpread;
    JournalTab* IncomeTab;
    JournalTab* ExpenseTab;
    QLabel* MonthYearLabel;
    QLabel* MonthYearLabelExp;
    TwoColumnPicker* IncomeAcctsCombo;
    TwoColumnPicker* ExpAcctsCombo;
    MonthMemo* MemoFrame;
    QLabel* KeyHints;

private:
    template <typename T> static T* find(const QWidget& w, const char* name)
    {
        // findChild searches all descendants, not only direct children.
        T* found = w.findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("the main window has no control named %s", name);
        return found;
    }
    template <typename T> T* newest(const char* name) const
    {
        // Takes the last of findChildren's matches, so among several forms of one name the one
        // made a child last wins; none gives nullptr.
        const QList<T*> all = m_window.findChildren<T*>(QString::fromLatin1(name));
        return all.isEmpty() ? nullptr : all.last();
    }

    const QWidget& m_window;
};

// Each call builds a fresh struct, so controls replaced since an earlier call are found again.
inline LedgerControls ui(const QWidget& w)
{
    return LedgerControls(w);
}

} // namespace tavrel::test
