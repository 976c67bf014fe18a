/*
 * Window that turns one calculation into voucher rows, shows them as a preview and transfers them
 * to the journal. setList() has to come first: it supplies the list and the sub-code whose scheme
 * is shown, and empties the preview. The buttons then work on the shared m_preview: two add
 * postings, one merges duplicates and the last transfers the rows. Until that transfer the rows
 * exist only in memory, whereas the default scheme is stored as soon as its button is pressed.
 */
#include "statutory/f_epdd_kn.h"

#include "core/formats.h"
#include "data/fields.h"
#include "ledger/journal/posting.h"
#include "ledger/posting/schemerun.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

namespace kovra::statutory {

Tf_epdd_kn* f_epdd_kn = nullptr;

Tf_epdd_kn::Tf_epdd_kn(data::Connection& conn, ledger::Dm1Schemes& schemes, QWidget* parent)
    : ui::Form(parent), m_conn(conn), m_schemes(schemes)
{
    setWindowTitle(QStringLiteral("Книжења на Е-ПДД"));
    ME1 = create<QLineEdit>("ME1");
    // The mask fixes the layout but not the value: an incomplete or impossible date can still be
    // typed and is refused in boxDate().
    ME1->setInputMask(QStringLiteral("99-99-9999;_"));
    EditNalog = create<QLineEdit>("EditNalog");
    EditOpis = create<QLineEdit>("EditOpis");
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    // The grid shows the scheme module's data set, not m_preview itself, so changes become visible
    // only through showPreview().
    DBGrid1->setDataSource(&schemes.DMknizi);
    DBGrid1->setReadOnly(true);
    DBGrid1->addColumns({{"nalog", "Налог", 70},
                         {"data", "Дата", 70},
                         {"konto", "Конто", 60},
                         {"firma", "Фирма", 50},
                         {"opis", "Опис", 200},
                         {"dolguva", "Долгува", 90, false, "#,##0.00"},
                         {"pobaruva", "Побарува", 90, false, "#,##0.00"}});
    // Only prepared here; its two parameters are known when setList() opens it.
    Qak2.setConnection(&conn);
    Qak2.setObjectName(QStringLiteral("Qak2"));
    Qak2.setSql(QStringList{QStringLiteral("select * from ak2"), QStringLiteral("where (knig=:knig) and (vidkn=:vidkn)"),
                            QStringLiteral("order by vidkn, red")});
    Qak2.setReadOnly(true);
    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&DQak2);
    DBGrid2->setReadOnly(true);
    DBGrid2->addColumns({{"red", "Ред", 35}, {"konto", "Конто", 60}, {"dolguva", "Долгува", 110}, {"pobaruva", "Побарува", 110}});
    Button1 = create<QPushButton>("Button1", QStringLiteral("Контирај аконтации"));
    Button2 = create<QPushButton>("Button2", QStringLiteral("Контирај извод"));
    Button3 = create<QPushButton>("Button3", QStringLiteral("++"));
    Button4 = create<QPushButton>("Button4", QStringLiteral(">>>"));
    Button5 = create<QPushButton>("Button5", QStringLiteral("Пренеси во налог"));
    Label1 = create<QLabel>("Label1");
    ui::onClick(Button1, [this] { Button1Click(); });
    ui::onClick(Button2, [this] { Button2Click(); });
    ui::onClick(Button3, [this] { Button3Click(); });
    ui::onClick(Button4, [this] { Button4Click(); });
    ui::onClick(Button5, [this] { Button5Click(); });

    ui::Box form = ui::Box::vertical(this);
    form.row().labelled(QStringLiteral("Дата"), ME1).add(Button1).add(Button3).add(Button5).add(Label1).stretch();
    form.row().labelled(QStringLiteral("Извод налог"), EditNalog).labelled(QStringLiteral("Опис"), EditOpis, 1).add(Button2);
    ui::Box body = form.row(1);
    body.add(DBGrid1, 3);
    ui::Box side = body.column(1);
    side.add(Button4);
    side.add(DBGrid2, 1);
    resize(1000, 560);
}

// Starts the window over for another calculation, which it keeps as its own copy.
void Tf_epdd_kn::setList(const ledger::EpddList& list, int podprih_kod)
{
    m_list = list;
    m_podprih_kod = podprih_kod;
    // Same layout as the input mask and as boxDate() expects. A null date leaves the box without a
    // date, so the user has to enter one before posting.
    ME1->setText(list.data.toString(QStringLiteral("dd-MM-yyyy")));
    EditNalog->clear();
    EditOpis->clear();
    data::reopen(Qak2, {{"knig", m_schemes.scope.knig}, {"vidkn", QString::number(podprih_kod)}});
    // Rows of the previous calculation must not stay, or they would be transferred together with
    // the new ones.
    m_preview.clear();
    showPreview();
}

// Built anew for each command, so variables and scheme rows changed since the last one, for
// instance by Button4Click(), take effect. The scheme rows are fetched through the callback by
// sub-code. It holds the connection by reference and the session by value.
ledger::EpddPosting Tf_epdd_kn::posting() const
{
    data::Connection& conn = m_conn;
    const data::Session session = m_schemes.writeSession();
    return ledger::EpddPosting(m_schemes.scope, ledger::loadVariables(conn, {5}), [&conn, session](int kod) {
        return ledger::SchemeStore(conn, session).rows(QString::number(kod));
    });
}

QDate Tf_epdd_kn::boxDate() const
{
    const QDate d = core::parseDate(ME1->text());
    // The callers ask for the date before they touch m_preview, so a wrong date leaves the preview
    // as it was.
    if (!d.isValid())
        throw core::KovraError(QStringLiteral("Неправилен датум: %1").arg(ME1->text()));
    return d;
}

// To be called after every change of m_preview: it refreshes both the grid and the difference in
// the label.
void Tf_epdd_kn::showPreview()
{
    m_schemes.showPreview(m_preview);
    const ledger::PreviewTotals t = ledger::EpddPosting::totals(m_preview);
    Label1->setText(t.razlika().toString());
}

// The rows are dated as the box says.
void Tf_epdd_kn::Button1Click()
{
    // The box's date goes onto a copy, so m_list keeps the calculation's own date for the next
    // command.
    ledger::EpddList list = m_list;
    list.data = boxDate();
    posting().accrueAll(m_preview, list);
    showPreview();
}

void Tf_epdd_kn::Button2Click()
{
    // Here the list stays as it is, and the date is passed separately with the statement's voucher
    // number and description.
    posting().bankStatement(m_preview, m_list, EditNalog->text().trimmed(), boxDate(), EditOpis->text());
    showPreview();
}

void Tf_epdd_kn::Button3Click()
{
    if (ledger::EpddPosting::mergeDuplicates(m_preview))
        Label1->setText(QStringLiteral("Ok"));
    showPreview();
}

void Tf_epdd_kn::Button4Click()
{
    ledger::SchemeStore store(m_conn, m_schemes.writeSession());
    // A scheme that already has rows is left alone and the user is told so. The grid is read again
    // in either case.
    if (!ledger::EpddPosting::addDefaultScheme(store, m_podprih_kod))
        ui::dialogs().message(QStringLiteral("Шемата има ставки"));
    Qak2.refresh();
}

bool Tf_epdd_kn::Button5Click()
{
    ledger::PostingService service(m_conn, m_schemes.scope);
    try {
        // The rows go over as they stand in the preview, including any merging. On a refusal the
        // reason is shown and the preview is kept, so the user can correct the cause and press
        // again.
        posting().transfer(service, m_preview);
    } catch (const core::KovraError& e) {
        ui::dialogs().message(e.text());
        return false;
    }
    ui::dialogs().message(QStringLiteral("Пренесено во налог"));
    return true;
}

} // namespace kovra::statutory
