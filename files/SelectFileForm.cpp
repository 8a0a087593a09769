#include "files/SelectFileForm.h"

#include "controls/HelpTopic.h"
#include "controls/MessageBoxes.h"
#include "controls/Twips.h"
#include "data/AppContext.h"
#include "files/OpenLedgerFile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrel {

SelectFileForm::SelectFileForm(AppContext& context, MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), m_context(context), m_boxes(boxes), m_ledgerFiles(new QListWidget(this)),
      m_loadFileButton(new QPushButton(QStringLiteral("&Open Ledger"), this)),
      m_cancelButton(new QPushButton(QStringLiteral("&Cancel"), this))
{
    setObjectName(QStringLiteral("SelectFileForm"));
    setWindowTitle(QStringLiteral("Open"));
    setHelpTopic(this, HelpTopic::OpenLedger);
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* caption = new QLabel(QStringLiteral(" Tavrel Files:"), this);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    caption->setBuddy(m_ledgerFiles);

    m_ledgerFiles->setObjectName(QStringLiteral("LedgerFiles"));
    // Dark text on the light ground, also on a dark desktop.
    m_ledgerFiles->setStyleSheet(
        QStringLiteral("QListWidget { background: #ffffe1; color: black; }"));
    m_ledgerFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    m_loadFileButton->setObjectName(QStringLiteral("LoadFileButton"));
    m_cancelButton->setObjectName(QStringLiteral("SSCommand2"));
    // Enter opens the chosen file: on the open button (where choosing a file puts the focus),
    // in the list, and anywhere but on the cancel button, which Enter presses instead.
    m_loadFileButton->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_loadFileButton);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(m_ledgerFiles);
    layout->addLayout(buttons);

    // Choosing a file, by a click or with the arrow keys, hands the focus to the open button.
    connect(m_ledgerFiles, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_ledgerFiles->selectedItems().isEmpty())
            m_loadFileButton->setFocus();
    });
    connect(m_ledgerFiles, &QListWidget::itemClicked, this,
            [this] { m_loadFileButton->setFocus(); });
    connect(m_ledgerFiles, &QListWidget::itemDoubleClicked, this,
            &SelectFileForm::LoadFileButtonClick);
    connect(m_loadFileButton, &QPushButton::clicked, this, &SelectFileForm::LoadFileButtonClick);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    FillFileList();
    // The keyboard starts in the list: arrows choose a file, Enter opens it.
    m_ledgerFiles->setFocus();
    resize(sizeFromTwips(3800, 3600));
    move(fromTwips(100), fromTwips(525));
}

void SelectFileForm::setBeforeSwitch(std::function<void()> beforeSwitch)
{
    m_beforeSwitch = std::move(beforeSwitch);
}

void SelectFileForm::FillFileList()
{
    m_ledgerFiles->clear();
    m_ledgerFiles->addItems(LedgerFileCandidates(m_context.folder));
    // No current row either: the first arrow key then chooses the first file, rather than
    // the second after a current row that the list's focus would put on the first.
    m_ledgerFiles->setCurrentIndex(QModelIndex());
    m_ledgerFiles->clearSelection();
}

QStringList SelectFileForm::listedFiles() const
{
    QStringList names;
    for (int row = 0; row < m_ledgerFiles->count(); ++row)
        names << m_ledgerFiles->item(row)->text();
    return names;
}

bool SelectFileForm::selectFile(const QString& fileName)
{
    const auto found = m_ledgerFiles->findItems(fileName, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    m_ledgerFiles->setCurrentItem(found.first());
    return true;
}

void SelectFileForm::LoadFileButtonClick()
{
    const QListWidgetItem* item = m_ledgerFiles->currentItem();
    const QString fileName = item && item->isSelected() ? item->text() : QString();
    const OpenOutcome outcome = OpenLedgerFile(m_context, fileName, m_boxes, m_beforeSwitch);
    if (outcome == OpenOutcome::Opened)
        accept();
    else
        m_ledgerFiles->setFocus();
}

} // namespace tavrel
