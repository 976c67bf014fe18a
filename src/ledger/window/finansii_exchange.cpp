// The ledger window's exchange-rate difference panel: the three
// computations over the open voucher, the accounts of the differences kept
// in the scheme rows of kind "KR", and the removal of generated lines.

#include "core/formats.h"
#include "ledger/posting/dm1_schemes.h"
#include "ledger/reports/analytic.h"
#include "ledger/window/finansii.h"
#include "ui/dialogs.h"
#include "ui/progress.h"
#include "ui/layout.h"

#include <QGridLayout>
#include <QLabel>

namespace kovra::ledger {

// Drives the exchange-difference panel and starts its computations on the open voucher. Opening
// the panel loads the positive and the negative account from the scheme rows, and leaving an edit
// box stores a changed account back there. Button40 first checks the period end and both accounts,
// then runs inside lineOperation the computation chosen by the radio buttons. The schemes and the
// rate lookup arrive through attachExchange; until then the boxes keep their built-in texts and
// nothing is loaded or stored.
void Tf_finansii::buildExchangeControls(QWidget* strip)
{
    Label32 = create<QPushButton>("Label32", QStringLiteral("курсни разлики"));
    Label32->setFlat(true);
    Label32->setToolTip(QStringLiteral("Креирање на курсни разлики"));
    ui::onClick(Label32, [this] { Label32Click(); });
    static_cast<ui::FlowLayout*>(strip->layout())->addWidget(Label32);

    Panel3 = create<QFrame>("Panel3");
    Panel3->setFrameShape(QFrame::Panel);
    Panel3->setFrameShadow(QFrame::Raised);
    Panel3->setAutoFillBackground(true);
    Panel3->hide();
    auto* caption = new QLabel(QStringLiteral("Курсни разлики"), Panel3);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    auto* note = new QLabel(
        QStringLiteral("(се пресметува во однос на фактурите или плаќањата од постара дата од тековниот документ)"),
        Panel3);
    note->setWordWrap(true);
    RadioButton5 = new QRadioButton(QStringLiteral("За плаќања во тековниот налог"), Panel3);
    RadioButton5->setObjectName(QStringLiteral("RadioButton5"));
    // Checked from the start so that one choice is set; payments is also what Button40Click runs
    // when neither of the other two buttons is checked.
    RadioButton5->setChecked(true);
    RadioButton6 = new QRadioButton(QStringLiteral("За фактури по аванси"), Panel3);
    RadioButton6->setObjectName(QStringLiteral("RadioButton6"));
    RadioButton7 = new QRadioButton(QStringLiteral("Порамнување до дата"), Panel3);
    RadioButton7->setObjectName(QStringLiteral("RadioButton7"));
    Edit8 = new QLineEdit(QStringLiteral("7"), Panel3);
    Edit8->setObjectName(QStringLiteral("Edit8"));
    Edit9 = new QLineEdit(QStringLiteral("4"), Panel3);
    Edit9->setObjectName(QStringLiteral("Edit9"));
    for (QLineEdit* e : {Edit8, Edit9})
        e->setMaximumWidth(80);
    // P marks the positive account and N the negative one. Label32Click reads with the same
    // letters, so a swap here would store each account in the other's row.
    ui::onExit(Edit8, [this] { exchangeAccountExit(Edit8, QStringLiteral("P")); });
    ui::onExit(Edit9, [this] { exchangeAccountExit(Edit9, QStringLiteral("N")); });
    Button40 = new QPushButton(QStringLiteral("Спроведи"), Panel3);
    Button40->setObjectName(QStringLiteral("Button40"));
    ui::onClick(Button40, [this] { Button40Click(); });
    Label36 = new QPushButton(QStringLiteral("бриши курсни разлики"), Panel3);
    Label36->setObjectName(QStringLiteral("Label36"));
    Label36->setFlat(true);
    ui::onClick(Label36, [this] { Label36Click(); });
    Label355 = new QPushButton(QStringLiteral("X"), Panel3);
    Label355->setObjectName(QStringLiteral("Label355"));
    Label355->setFlat(true);
    Label355->setFixedWidth(22);
    ui::onClick(Label355, [this] { Label355Click(); });

    auto* grid = new QGridLayout(Panel3);
    grid->setContentsMargins(6, 2, 6, 4);
    grid->setVerticalSpacing(1);
    grid->addWidget(caption, 0, 0, 1, 3);
    grid->addWidget(Label355, 0, 3, Qt::AlignRight);
    grid->addWidget(RadioButton5, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("позитивна"), Panel3), 1, 2);
    grid->addWidget(Edit8, 1, 3);
    grid->addWidget(RadioButton6, 2, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("негативна"), Panel3), 2, 2);
    grid->addWidget(Edit9, 2, 3);
    grid->addWidget(RadioButton7, 3, 0, 1, 2);
    grid->addWidget(Button40, 3, 2, 1, 2);
    grid->addWidget(note, 4, 0, 1, 2);
    grid->addWidget(Label36, 4, 2, 1, 2);
}

// Only the address of schemes is kept, so that object must outlive its use by this window. An
// empty rate is accepted here; Button40Click tests it before a revaluation.
void Tf_finansii::attachExchange(Dm1Schemes& schemes, RateLookup rate)
{
    m_schemes = &schemes;
    m_rate = std::move(rate);
}

void Tf_finansii::Label32Click()
{
    Panel3->setVisible(Panel3->isHidden());
    Panel3->setGeometry(648, 27, 455, 156);
    Panel3->raise();
    if (!m_schemes)
        return;
    // isHidden already gives the state after the toggle, so this branch is the click that closed
    // the panel. Closing the query also makes exchangeAccountExit return without storing.
    if (Panel3->isHidden()) {
        m_schemes->Qkr_ak2.close();
        return;
    }
    m_schemes->openExchangeAccounts(m_dm->connection());
    Edit9->setText(m_schemes->exchangeAccount(QStringLiteral("N")));
    Edit8->setText(m_schemes->exchangeAccount(QStringLiteral("P")));
}

void Tf_finansii::Label355Click()
{
    Panel3->hide();
    if (m_schemes)
        m_schemes->Qkr_ak2.close();
}

// Gives both accounts or nothing: the first one that fails shows its message and ends the check.
// The key is the account group and the account joined by #, so group 1 with account 7 is checked
// as 1#7.
std::optional<DifferenceAccounts> Tf_finansii::exchangeAccounts()
{
    DifferenceAccounts acc{Edit8->text().trimmed(), Edit9->text().trimmed()};
    const QString kn_kgr = m_dm->ledgerSession().kn_kgr();
    for (const QString& konto : {acc.positive, acc.negative}) {
        try {
            // An empty box throws here so that it takes the same path to the message as an account
            // refused by checkAccounts.
            if (konto.isEmpty())
                throw JournalRefused(JournalRefused::Reason::NoAccount,
                                     QStringLiteral("Немате конто за курсните разлики"));
            m_dm->lineRules().checkAccounts({kn_kgr + u'#' + konto});
        } catch (const JournalRefused& e) {
            ui::dialogs().message(e.text());
            return std::nullopt;
        }
    }
    return acc;
}

void Tf_finansii::exchangeAccountExit(QLineEdit* edit, const QString& mag2)
{
    if (!m_schemes || !m_schemes->Qkr_ak2.isActive())
        return;
    const QString konto = edit->text().trimmed();
    // An unchanged account is neither checked nor written again.
    if (konto == m_schemes->exchangeAccount(mag2))
        return;
    try {
        m_dm->lineRules().checkAccounts({m_dm->ledgerSession().kn_kgr() + u'#' + konto});
    } catch (const JournalRefused& e) {
        ui::dialogs().message(e.text());
        // The refused text stays in the box while the scheme row keeps its old account.
        // Button40Click reads the box, so exchangeAccounts checks that text once more before a
        // run.
        return;
    }
    m_schemes->setExchangeAccount(mag2, konto);
}

void Tf_finansii::Button40Click()
{
    const QDate until = core::parseDate(ME2->text());
    if (!until.isValid()) {
        ui::dialogs().message(QStringLiteral("Крајот на периодот не е датум: ") + ME2->text());
        return;
    }
    const std::optional<DifferenceAccounts> acc = exchangeAccounts();
    if (!acc)
        return;
    // The window's period end is moved to this date for all three choices, although only
    // revaluation is handed the date as an argument.
    i_dodata = until;
    ExchangeDifferences run(*m_dm, *acc, !Button11->isHidden());
    ui::Progress progress(this, QStringLiteral("Курсни разлики"), QStringLiteral("%1 од %2"));
    // The callback holds progress by reference, and both objects die at the end of this method, so
    // the run has to finish inside lineOperation.
    run.progress = [&progress](int done, int total) { return progress.step(done, total); };
    lineOperation([&] {
        if (RadioButton6->isChecked())
            return run.advances();
        // Without the analytic reports or a rate lookup this gives false, and no revaluation is
        // started.
        if (RadioButton7->isChecked())
            return m_analytic && m_rate && run.revaluation(*m_analytic, until, m_rate);
        return run.payments();
    });
}

void Tf_finansii::Label36Click()
{
    // Removal gets empty accounts and skips exchangeAccounts, so it works even when the boxes hold
    // no valid account.
    ExchangeDifferences run(*m_dm, DifferenceAccounts{}, !Button11->isHidden());
    lineOperation([&] { return run.removeAll(); });
}

} // namespace kovra::ledger
