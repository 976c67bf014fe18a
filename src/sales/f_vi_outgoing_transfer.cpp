/*
 * Reads transfer files from the import folder into documents when one of two labels is clicked,
 * and reports in a memo on the page. Both handlers empty the memo, list their files and pass each
 * path to Dm1Sales, then test the result in a fixed order: skipped, problem, success. A KovraError
 * becomes the problem of that file's result, so both ways of failing are reported alike. Progress
 * travels the other way, through the transferProgress callback that the constructor sets and that
 * writes to the status bar.
 */
#include "sales/f_vi_outgoing_transfer.h"

#include "core/errors.h"
#include "core/paths.h"
#include "goods/f_vi.h"
#include "goods/kindviews.h"
#include "sales/dm1_sales.h"
#include "sales/f_vi_outgoing.h"
#include "sales/transfernotes.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/form.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QStatusBar>

namespace kovra::sales {

OutgoingTransfer::OutgoingTransfer(goods::Tf_vi& vi, OutgoingTab& tab, Dm1Sales& sales)
    : QObject(&tab), m_vi(vi), m_tab(tab), m_sales(sales)
{
    setObjectName(QStringLiteral("OutgoingTransfer"));
    QWidget* page = m_tab.subTabs[size_t(goods::outgoingpage::TakeOver)];
    Label452 = ui::asCommand(m_tab.create<ui::ClickLabel>("Label452", QStringLiteral("Импорт Прен ПП")), {},
                             [this] { Label452Click(); });
    Label453 = ui::asCommand(m_tab.create<ui::ClickLabel>("Label453", QStringLiteral("Импорт EXPORT_P_")), {},
                             [this] { Label453Click(); });
    Memo_prenos = m_tab.create<QPlainTextEdit>("Memo_prenos");
    Memo_prenos->setReadOnly(true);
    Memo_prenos->setMaximumHeight(60);
    Memo_prenos->setVisible(false);
    auto* row = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Label452, Label453, Memo_prenos}) {
        w->setParent(page);
        row->addWidget(w);
    }
    row->addStretch();
    // The row goes in before the layout's last item: with three items the index is 2. The max
    // keeps it at 0 when the layout is empty.
    if (auto* box = qobject_cast<QBoxLayout*>(page->layout()))
        box->insertLayout(std::max(0, box->count() - 1), row);
    m_sales.transferProgress = [this](const QString& where) { m_vi.StatusBar1->showMessage(where); };
}

void OutgoingTransfer::startMemo()
{
    Memo_prenos->clear();
    Memo_prenos->setVisible(true);
}

void OutgoingTransfer::note(const QString& text)
{
    Memo_prenos->appendPlainText(text);
}

void OutgoingTransfer::Label452Click()
{
    startMemo();
    m_tab.CheckBox4->setChecked(true);
    for (const QString& path : transferSummaryFiles(core::paths::importDir())) {
        const QString file = QFileInfo(path).fileName();
        // A fresh result for each file, so a problem or a count from the previous one cannot carry
        // over.
        Dm1Sales::TransferResult r;
        try {
            r = m_sales.importTransferSummary(path);
        } catch (const core::KovraError& e) {
            r.problem = QStringLiteral("%1: %2").arg(file, e.text());
        }
        // A skipped file leaves no line in the memo; the main pages go back to the first one
        // instead.
        if (r.skipped) {
            m_vi.PG1->setCurrentIndex(0);
            continue;
        }
        if (!r.problem.isEmpty()) {
            note(r.problem);
            ui::dialogs().message(r.problem);
            continue;
        }
        note(QStringLiteral("%1: %2 документи, %3 ставки").arg(file).arg(r.documents).arg(r.lines));
    }
}

void OutgoingTransfer::Label453Click()
{
    startMemo();
    m_tab.CheckBox4->setChecked(true);
    for (const QString& path : transferItemFiles(core::paths::importDir())) {
        const QString file = QFileInfo(path).fileName();
        Dm1Sales::TransferResult r;
        try {
            r = m_sales.importTransferItems(path);
        } catch (const core::KovraError& e) {
            r.problem = QStringLiteral("%1: %2").arg(file, e.text());
        }
        if (r.skipped)
            continue;
        if (!r.problem.isEmpty()) {
            note(r.problem);
            ui::dialogs().message(r.problem);
            // These files all go into the current document, so once it is reported as not empty
            // the remaining files are not tried. Other problems concern one file only, and the
            // loop goes on.
            if (r.problem == Dm1Sales::kTransferNotEmpty)
                return;
            continue;
        }
        note(QStringLiteral("%1: %2 ставки").arg(file).arg(r.lines));
        // The receipt sheet of the transfer.
        m_tab.Button5Click();
    }
}

} // namespace kovra::sales
