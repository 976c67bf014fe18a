// Line entry in the ledger window: what the lines grid does while the
// operator types (look-ups when a column is left, jumps, colours, the
// supplier-invoice proposal, the running subtotal) and the header repair.

#include "core/formats.h"
#include "core/text.h"
#include "data/fields.h"
#include "ledger/window/finansii.h"
#include "ledger/masters/konta120220.h"
#include "shell/dm1shell.h"

#include <QKeyEvent>

namespace kovra::ledger {

using data::Dataset;
using data::DatasetState;

namespace {

using data::F;
// Handles the operator's moves through the lines grid DBGrid3. Leaving a column can start a
// look-up, which either writes one hit through writeIntoLine or opens a pick list whose choice
// returns through takePick. The journal's pren members carry the values of the last described
// line, taken when a line is clicked or the grid is entered, and feed the supplier-invoice
// proposal. povikuva tells takePick that the choice belongs in the line, and lastGridKey lets
// DBGrid3ColExit jump on after Tab. Leaving the grid repairs the header totals, except while a
// pick list is showing.
qint64 whole(const data::Field* f) { return f->asCurrency().roundToUnits(); }

} // namespace

void Tf_finansii::writeIntoLine(const char* field, const QVariant& value)
{
    data::Query& q = m_dm->Qgkniga;
    // A new line that is still blank waits for its account or amount: a
    // post would drop it with what was just written.
    if (data::put(q, field, value) && !m_dm->newLineBlank())
        q.post();
}

void Tf_finansii::dbg3cellclick()
{
    Dm1Journal& d = *m_dm;
    const Dataset& q = d.Qgkniga;
    if (!q.isActive() || q.isEmpty())
        return;
    postavi_konto(F(q, "konto")->asString());
    postavi_firma(F(q, "firma")->asInteger());
    // Only a line with a description replaces the remembered values. On a line without one just
    // prenopis is cleared, which also stops DBGrid3KeyDown from making a proposal out of
    // remembered values.
    if (!F(q, "opis")->asString().isEmpty()) {
        d.prendata = QDateTime(F(q, "data")->asDate(), QTime(0, 0));
        d.prenopis = F(q, "opis")->asString();
        d.prensvaluta = F(q, "svaluta")->asString();
        d.prenmes = F(q, "mes")->asInteger();
        d.prenkurs = F(q, "kurs")->asCurrency();
        d.prenzabeleska = F(q, "zabeleska")->asString();
    } else {
        d.prenopis.clear();
    }
    // Both displays depend on the current line, so they are refreshed on each click: the subtotal
    // up to this row and the balance for its account.
    vidi_zbir_dotuka();
    zbir_na_izvod();
}

void Tf_finansii::devizi_vidlivost()
{
    const Dataset& h = m_dm->Qgkniga2;
    // Without an open voucher header the foreign-currency columns and texts are hidden, just as
    // when f_devizi is not 1.
    const bool on = h.isActive() && !h.isEmpty() && F(h, "f_devizi")->asInteger() == 1;
    auto option = [this](const char* name) { return m_dm->clientOption(name) == 1; };
    for (int c = 0; c < DBGrid3->columnCountDefined(); ++c) {
        // A column not named in the switch stays visible. The others need the header's currency
        // flag or a client option equal to 1.
        bool visible = true;
        switch (c) {
        case ColKurs: case ColSvaluta: case ColDoleur: case ColPobeur: visible = on; break;
        case ColJgr: case ColJpgr: visible = option("f_javni"); break;
        case ColMes: visible = option("f_mes"); break;
        case ColVvrska: visible = option("f_otvoreni"); break;
        case ColCozp: visible = option("ozp"); break;
        case ColEdin: visible = option("po_edinici"); break;
        default: break;
        }
        DBGrid3->column(c).visible = visible;
    }
    // Called once after the loop, when all the visible flags are set.
    DBGrid3->columnsChanged();
    for (QWidget* w : {static_cast<QWidget*>(DBText17), static_cast<QWidget*>(DBText18),
                       static_cast<QWidget*>(DBText19)})
        w->setVisible(on);
    postavi_zakluceno();
    DBGrid3->viewport()->update();
}

void Tf_finansii::vidi_zbir_dotuka()
{
    if (!CheckBox6->isChecked())
        return;
    const Dataset& q = m_dm->Qgkniga;
    core::Currency d, p, de, pe;
    const int cur = q.currentRow();
    // The field positions are looked up once, before the loop, because currencyAt addresses cells
    // by row and index.
    const int cols[4] = {F(q, "dolguva")->index(), F(q, "pobaruva")->index(), F(q, "doleur")->index(),
                         F(q, "pobeur")->index()};
    // The current row is included. With debits 100, 0, 50 and credits 0, 30, 0 the third line
    // shows 150 - 30 = 120.
    for (int r = 0; r <= cur; ++r) {
        d += q.currencyAt(r, cols[0]);
        p += q.currencyAt(r, cols[1]);
        de += q.currencyAt(r, cols[2]);
        pe += q.currencyAt(r, cols[3]);
    }
    QString text = QStringLiteral("  ") + core::formatFloat(QStringLiteral("#,##0"), d - p);
    const Dataset& h = m_dm->Qgkniga2;
    if (!h.isEmpty() && F(h, "f_devizi")->asInteger() == 1)
        text += QStringLiteral("   ") + core::formatFloat(QStringLiteral("#,##0.00"), de - pe);
    // The subtotal is shown as the caption of the check box that switches it on. The currency
    // part, with two decimals, is added only for a voucher with f_devizi equal to 1.
    CheckBox6->setText(text);
}

void Tf_finansii::zbir_na_izvod()
{
    data::Query& s = m_dm->Qizvsal;
    const Dataset& q = m_dm->Qgkniga;
    const QString konto = q.isEmpty() ? QString() : F(q, "konto")->asString();
    // Only accounts beginning with 100 have a balance to show. For others the query is closed and
    // the text cleared, so the balance of the line before does not stay on screen.
    if (!konto.startsWith(QLatin1String("100"))) {
        s.close();
        DBText20->clear();
        return;
    }
    // The query is closed before its parameters change and opened again afterwards, so the balance
    // is read afresh each time.
    s.close();
    s.setParam(QStringLiteral("kcg"), m_dm->comp("kcg"));
    s.setParam(QStringLiteral("konto"), konto);
    s.open();
    DBText20->setText(core::formatFloat(QStringLiteral("#,##0.00"), F(s, "saldo")->asCurrency()));
}

void Tf_finansii::Sredi_kumulativi()
{
    // Without a header there are no totals to repair.
    if (m_dm->Qgkniga2.isEmpty())
        return;
    m_dm->repairHeaderTotals([](const QString& text) { ui::dialogs().message(text); });
    BitBtn1Click();
}

AutofillAccounts Tf_finansii::Aktiviraj_autofill2(qint64 izn220, int vid, const QString& konto220,
                                                  const QString& prencfirma, const QString& prenopis)
{
    // The ledger:: prefix selects the free function. Without it the name would resolve to this
    // method, whose parameters do not match.
    const AutofillAccounts a = ledger::Aktiviraj_autofill2(*m_dm, izn220, vid, konto220, prencfirma, prenopis);
    statusText(a.statusText());
    return a;
}

// ------------------------------------------------------------ the grid

void Tf_finansii::DBGrid3Enter()
{
    Dm1Journal& d = *m_dm;
    const Dataset& q = d.Qgkniga;
    // An empty description leaves the remembered values alone here, unlike in dbg3cellclick, which
    // clears prenopis.
    if (q.isActive() && !q.isEmpty() && !F(q, "opis")->asString().isEmpty()) {
        d.prendata = QDateTime(F(q, "data")->asDate(), QTime(0, 0));
        d.prenopis = F(q, "opis")->asString();
        d.prensvaluta = F(q, "svaluta")->asString();
        d.prenmes = F(q, "mes")->asInteger();
        d.prenkurs = F(q, "kurs")->asCurrency();
        d.prenzabeleska = F(q, "zabeleska")->asString();
    }
    if (d.Qgkniga2.isActive() && !d.Qgkniga2.isEmpty()) {
        d.Qmaxgkred.close();
        d.Qmaxgkred.setParam(QStringLiteral("kcgpn"), F(d.Qgkniga2, "kcgpn")->asString());
        d.Qmaxgkred.open();
        // Takes the larger of the remembered and the stored row number and adds 10. With 40
        // remembered and 70 stored the result is 80; entering again with 70 still stored gives 90,
        // so gaps in the numbering are normal.
        d.maxred = std::max(d.maxred, F(d.Qmaxgkred, "maxred")->asInteger()) + 10;
    }
}

void Tf_finansii::DBGrid3Exit()
{
    // The pick lists take the focus for a moment: that is not leaving the grid.
    if (!DBGrid6->isHidden() || !DBGrid7->isHidden())
        return;
    Sredi_kumulativi();
}

void Tf_finansii::DBGrid3ColExit()
{
    Dm1Journal& d = *m_dm;
    data::Query& q = d.Qgkniga;
    if (!q.isActive() || q.isEmpty())
        return;
    // Runs before the column is examined, so the loan button is brought up to date whichever
    // column was left.
    dalipozajmica();
    const int col = DBGrid3->selectedColumn();
    const QString konto = F(q, "konto")->asString();
    bool registered = false;
    // The pairs are consulted only on leaving the date column, because the result serves just the
    // Tab jump at the end. An account starting with 1 is looked up among receivables, one starting
    // with 2 among payables.
    if (col == ColData) {
        AccountPairs pairs(d.connection(), d.ledgerSession());
        registered = (konto.startsWith(u'1') && pairs.receivable(konto))
            || (konto.startsWith(u'2') && pairs.payable(konto));
    }
    // Set before a pick list can open, so that takePick writes the chosen value into the line.
    povikuva = 1;
    if (col == ColKonto) {
        const QString key = core::mb_en2(konto);
        if (!key.isEmpty()) {
            const QRect pick(DBGrid3->x(), 30, 460, std::min(629, height() - 40));
            // Fewer than four characters are taken as a search, so 12 goes straight to the list.
            // From four on, as with 1200, the text is first tried as an account, and a search
            // follows only if that fails.
            if (key.size() < 4) {
                barajkonto(key);
                if (d.ledgerPart().Qnajkon.isEmpty())
                    ui::dialogs().message(QStringLiteral("Не постои избор"));
                else
                    showPopup(DBGrid6, pick, true);
            } else {
                d.ledgerPart().openQkonta(F(d.Qgkniga2, "kn_kgr")->asString() + u'#' + key);
                if (d.ledgerPart().currentKonto() != key) {
                    const SearchOutcome out = barajkonto(key);
                    const data::Query& hits = d.ledgerPart().Qnajkon;
                    // A numeric search that found an account, or a list with one hit, is written
                    // without asking. Several hits open the list, and anything else gives the
                    // message.
                    if (out.kind == SearchKind::Number && !d.ledgerPart().currentKonto().isEmpty())
                        writeIntoLine("konto", d.ledgerPart().currentKonto());
                    else if (out.kind == SearchKind::List && hits.recordCount() == 1)
                        writeIntoLine("konto", F(hits, "konto")->asString());
                    else if (out.kind == SearchKind::List && hits.recordCount() > 1)
                        showPopup(DBGrid6, pick, false);
                    else
                        ui::dialogs().message(QStringLiteral("Не постои избор"));
                }
            }
        }
        // Runs after a direct hit has been written, so the balance already belongs to the
        // corrected account.
        zbir_na_izvod();
    } else if (col == ColFirma) {
        // Both the client option and the line's own flag must ask for a partner. The operator is
        // then sent to the search column, where one can be found, but the line is not refused.
        if (d.clientOption("gk_kf") == 1 && F(q, "gk_kf")->asInteger() == 1 && F(q, "firma")->asInteger() == 0) {
            ui::dialogs().message(QStringLiteral("Задолжителна фирма за конто ") + konto);
            DBGrid3->setSelectedColumn(ColBaraj1);
        }
    } else if (col == ColBaraj1) {
        const QString key = core::mb_en2(F(q, "baraj1")->asString());
        if (!key.isEmpty()) {
            // The search text is cleared before the search, as key already holds it. Left in the
            // line, it would start the same search each time the column is left.
            writeIntoLine("baraj1", QString());
            const QVariant activ = d.shellPart().Qgod.lookup(QStringLiteral("godina"), d.godina(), QStringLiteral("activ"));
            // The first callback writes a partner that was found, and the second opens the list,
            // whose choice comes back through DBGrid7Pick.
            pickPartnerHit(
                barajFirma(key, activ.toInt()), d.ledgerPart(), [this](int firma) { writeIntoLine("firma", firma); },
                [this] { showPopup(DBGrid7, QRect(DBGrid3->x() + 100, 30, 520, std::min(629, height() - 40)), true); },
                OneHit::Taken, NumberMiss::SearchMessage);
        }
    }
    // The jumps below are meant for Tab alone; with another last key the selected column is left
    // as it is.
    if (lastGridKey != Qt::Key_Tab)
        return;
    // Account 4000 jumps from the date straight to the description. 1200, 2200 and the accounts
    // registered as receivable or payable keep the normal column order.
    if (col == ColData && !konto.startsWith(QLatin1String("12")) && !konto.startsWith(QLatin1String("22"))
        && !registered)
        DBGrid3->setSelectedColumn(ColOpis);
    else if (col == ColOpis && F(q, "vvrska")->asString().isEmpty() && DBGrid3->column(ColVvrska).visible
             && d.clientOption("f_otvoreni") == 1)
        DBGrid3->setSelectedColumn(ColZabeleska);
}

void Tf_finansii::DBGrid6Pick()
{
    takePick(DBGrid6, m_dm->ledgerPart().Qnajkon, "konto", [this](const QVariant& v) { postavi_konto(v.toString()); });
}

void Tf_finansii::DBGrid7Pick()
{
    takePick(DBGrid7, m_dm->ledgerPart().Qnajfir, "firma", [this](const QVariant& v) { postavi_firma(v.toInt()); });
}

void Tf_finansii::takePick(ui::DBGrid* list, const data::Query& hits, const char* field,
                           const std::function<void(const QVariant&)>& follow)
{
    if (hits.isEmpty())
        return;
    const QVariant value = F(hits, field)->value();
    list->hide();
    // With any other value of povikuva the line stays untouched and only the follow step runs.
    if (povikuva == 1)
        writeIntoLine(field, value);
    follow(value);
    DBGrid3->setFocus();
}

bool Tf_finansii::DBGrid3KeyDown(QKeyEvent* e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Only Shift with Enter in the account column is handled; other keys are reported as not
    // handled. The handled combination returns true even when no proposal can be made.
    if (!enter || !(e->modifiers() & Qt::ShiftModifier) || DBGrid3->selectedColumn() != ColKonto)
        return false;
    ui::guard([this] {
        Dm1Journal& d = *m_dm;
        const Dataset& q = d.Qgkniga;
        if (q.isEmpty())
            return;
        const QString konto = F(q, "konto")->asString();
        const core::Currency dolg = F(q, "dolguva")->asCurrency();
        const core::Currency pob = F(q, "pobaruva")->asCurrency();
        const core::Currency zero;
        // First case: the line itself is the supplier's invoice, with a credit, no debit, a
        // description and a partner. The credit goes on in whole units, so 1180.40 is passed as
        // 1180.
        if (konto.startsWith(QLatin1String("220")) && dolg == zero && pob > zero && !F(q, "opis")->asString().isEmpty()
            && F(q, "firma")->asInteger() > 0) {
            Aktiviraj_autofill2(pob.roundToUnits(), 1, konto, F(q, "cfirma")->asString(), F(q, "opis")->asString());
        } else if (konto.isEmpty() && dolg == zero && pob == zero && d.prenkonto.startsWith(QLatin1String("220"))
                   && d.prenpobaruva > 0 && !d.prenopis.isEmpty() && d.prenfirma > 0) {
            Aktiviraj_autofill2(d.prenpobaruva, 0, d.prenkonto, d.prencfirma, d.prenopis);
        }
    });
    return true;
}

void Tf_finansii::DBGrid3DrawColumnCell(int row, int col, ui::CellStyle& s)
{
    const Dm1Journal& d = *m_dm;
    const Dataset& q = d.Qgkniga;
    // Cells are read by the row being painted, not from the current record, so drawing does not
    // move the dataset.
    auto v = [&](const char* f) { return q.valueAt(row, F(q, f)->index()); };
    auto whole = [&](const char* f) { return q.currencyAt(row, F(q, f)->index()).roundToUnits(); };
    const QString konto = v("konto").toString();
    switch (col) {
    case ColKontoIme:
        // The exceptions are whole account numbers: 1000 is bold and 1009 is not, but 10090 is
        // bold again.
        if ((konto.startsWith(QLatin1String("100")) || konto.startsWith(QLatin1String("103")))
            && konto != QLatin1String("1009") && konto != QLatin1String("1039"))
            s.setBold(true);
        break;
    case ColData: {
        const QDate dk = F(d.Qgkniga2, "data_kn")->asDate();
        const QDate dl = v("data").toDate();
        if (dk.isValid() && dl.isValid() && dl.month() != dk.month())
            s.foreground = QColor(Qt::red);
        break;
    }
    case ColFirma:
        // Marks a partner given on a line whose own flag does not ask for one.
        if (d.clientOption("gk_kf") == 1 && v("gk_kf").toInt() == 0 && v("firma").toInt() > 0)
            s.foreground = QColor(Qt::blue);
        break;
    case ColDolguva:
    case ColPobaruva: {
        const bool debit = col == ColDolguva;
        const qint64 amount = whole(debit ? "dolguva" : "pobaruva");
        // Debit cells follow kzd and credit cells kzp, so one side of a line can be marked alone.
        // Vouchers whose number starts with 90 are left out.
        if (!F(d.Qgkniga2, "nalog")->asString().startsWith(QLatin1String("90")) && amount != 0
            && v(debit ? "kzd" : "kzp").toInt() == 1) {
            s.background = QColor(255, 130, 130);
            s.foreground = QColor(Qt::black);
        }
        // All four amounts must round to zero, so 0.30 still counts as empty. This cannot clash
        // with the red above, which needs an amount other than zero.
        if (F(d.Qgkniga2, "zk")->asInteger() == 1 && !konto.isEmpty() && whole("dolguva") == 0
            && whole("pobaruva") == 0 && whole("doleur") == 0
            && whole("pobeur") == 0)
            s.background = QColor(Qt::yellow);
        break;
    }
    case ColSvaluta:
        // An empty currency is also different from EUR and gets the colour.
        if (v("svaluta").toString() != QLatin1String("EUR"))
            s.background = QColor(255, 128, 0);
        break;
    default:
        break;
    }
}

void Tf_finansii::Button35Click()
{
    const data::Query& q = m_dm->Qgkniga;
    // The code is written only for a 220 account whose debit does not round to zero. The focus
    // returns to the grid in either case, so that typing can go on.
    if (!q.isEmpty() && F(q, "konto")->asString().startsWith(QLatin1String("220"))
        && whole(F(q, "dolguva")) != 0)
        writeIntoLine("cozp", Button35->text());
    DBGrid3->setFocus();
}

} // namespace kovra::ledger
