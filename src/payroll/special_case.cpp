/*
 * Splits a pay row's month between regular hours and sick leave and recalculates the row from that
 * split. figures does the arithmetic without touching data; Presmetaj runs it with the month's
 * hours, writes the results to the current row of Qplata2 and, for employees paid by points, to
 * Qplata5 and their allowances. importWorkbook turns the sheet's lines into SpecialInput values,
 * calls Presmetaj for them and then sends the rows. The current rows of the shared payroll
 * datasets are the state it works on, so they must stand on the right employee before a call.
 */
#include "payroll/special_case.h"

#include "data/fields.h"
#include "payroll/fields_p.h"
#include "office/sheet_reader.h"
#include "payroll/allowance_ops.h"
#include "payroll/dm2_later.h"
#include "payroll/dm2_payroll.h"
#include "payroll/exact.h"
#include "ui/dialogs.h"

#include <QScopeGuard>

#include <algorithm>

namespace kovra::payroll {

using data::amount;
using data::Dataset;
using data::F;
using data::hasRows;
using data::startEdit;

Currency SpecialCase::readBox(const QString& text, const QString& label)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return Currency();
    t.replace(u',', u'.');
    bool ok = false;
    const Currency v = Currency::fromString(t, &ok);
    if (!ok)
        throw PayrollError(QStringLiteral("„%1“: \"%2\" не е број").arg(label, text.trimmed()));
    return v;
}

// With 160 hours in the month, a net of 10000 for 80 hours scales to 20000. Then 16 firm hours at
// 70 % give a compensation of 1400, 24 fund hours an osn_drug of 3000 and 120 regular hours a
// predlog of 15000.
SpecialFigures SpecialCase::figures(const SpecialInput& in, Currency casovi,
                                    const std::function<Currency(Currency)>& netOfGross)
{
    if (casovi <= Currency())
        throw PayrollError(QStringLiteral("Месецот нема работни часови."));
    if (in.forHours <= Currency())
        throw PayrollError(QStringLiteral("„За часови“ мора да биде поголемо од 0."));
    const Exact H(casovi);
    const Exact ratio = H / Exact(in.forHours);
    SpecialFigures f;
    f.gross = rounded(ratio * Exact(in.gross));
    f.net = rounded(ratio * Exact(in.net));
    // The compensation comes from the net box, before a gross replaces it.
    f.compensation = rounded(Exact(in.percent) * (Exact(f.net) * Exact(in.firm) / H) / Exact(100));
    // From here on the net is that of the gross, so osn_drug and predlog follow the gross whenever
    // one is given.
    if (f.gross > Currency())
        f.net = netOfGross(f.gross);
    f.osn_drug = rounded(Exact(in.fund) * Exact(f.net) / H);
    f.predlog = rounded(Exact(in.regular) * Exact(f.net) / H);
    return f;
}

DayRange SpecialCase::dayRange(int from, int to, bool fromChanged, int denovi)
{
    DayRange r{from, to, 0};
    // With 30 days, a changed "from" of 20 over a "to" of 10 gives 20 through 30, 11 days. A "to"
    // of 0 is left alone in this case, so a pair still being filled in counts 0 days.
    if (fromChanged) {
        if (r.from <= 0 || r.from > denovi)
            r.from = 1;
        if (r.to > 0 && r.to <= denovi && r.to < r.from)
            r.to = denovi;
    } else if (!(r.to > 0 && r.to <= denovi && r.to >= r.from)) {
        r.to = denovi;
    }
    r.days = r.from != 0 && r.to != 0 ? std::max(0, r.to - r.from + 1) : 0;
    return r;
}

Currency SpecialCase::hoursOf(int d1, int d2)
{
    const QString sif_staz = hasRows(m_dm.Qplata2) ? F(m_dm.Qplata2, "sif_staz")->asString() : QString();
    return m_later.casovi_d012(d1, d2, sif_staz);
}

Currency SpecialCase::rest(const SpecialInput& in)
{
    const auto m = m_dm.month();
    return hoursOf(1, m ? m->denovi : 0) - (in.regular + in.firm + in.fund);
}

SpecialFigures SpecialCase::Presmetaj(const SpecialInput& in)
{
    const MonthParams m = m_dm.requireMonth();
    Dataset& row = m_dm.Qplata2;
    if (!hasRows(row))
        return {};
    const Currency H = m.casovi;
    // figures throws on refused boxes before the first edit, so nothing is half written. The net
    // of the gross is taken for the whole month's hours, with the other arguments zero.
    const SpecialFigures f = figures(in, H, [this, H](Currency gross) {
        return m_dm.grossNet().Brutovoneto(gross, H, Currency(), Currency(), Currency(), Currency());
    });
    // The keys are kept because later steps move or repost the rows; the row is found again by
    // them.
    const QString csifra = F(row, "csifra")->asString();
    const QString brpri = F(row, "brpri")->asString();
    const QString vrska2 = F(row, "vrska2")->asString();
    const Employee e = m_dm.employee(csifra);
    const bool points = m_dm.clientOptions().paysByPoints()
                        && (e.bod > Currency() || Exact(e.dnevnica) * Exact(e.zacasovi) > Exact(0));
    Dataset& p5 = m_dm.Qplata5;
    const auto hoursRow = [&] { return hasRows(p5) && p5.locate(QStringLiteral("vrska2"), vrska2); };
    if (points && hoursRow() && startEdit(p5)) {
        F(p5, "cas0")->setAsCurrency(in.regular);
        F(p5, "cas9")->setAsCurrency(in.firm);
        detail::postOrCancel(p5);
    }
    const auto backToRow = [&] {
        return row.locate(QStringLiteral("csifra;brpri"), QVariantList{csifra, brpri});
    };
    if (!backToRow() || !startEdit(row))
        return f;
    F(row, "cas_r")->setAsCurrency(in.regular);
    F(row, "nad_cas")->setAsCurrency(in.firm);
    F(row, "cas_drug")->setAsCurrency(in.fund);
    F(row, "osn_drug")->setAsCurrency(f.osn_drug);
    F(row, "nad_proc")->setAsCurrency(f.compensation >= Currency::fromUnits(1) ? in.percent : Currency());
    F(row, "nad_iznos")->setAsCurrency(f.compensation);
    F(row, "predlog")->setAsCurrency(f.predlog);
    if (!detail::postOrCancel(row))
        return f;
    // Sick leave only: the gross that pays the compensation.
    if (f.compensation > Currency() && f.predlog == Currency() && startEdit(row)) {
        const Currency gross = m_dm.grossNet().netovobruto(f.compensation, in.regular, in.firm, amount(row, "cas_pr"),
                                                           amount(row, "cas_ne"), Currency());
        F(row, "plata_vkup")->setAsCurrency(gross);
        detail::postOrCancel(row);
    }
    // No regular and no firm hours leave the firm nothing to pay, so the gross is 0.
    if (in.regular == Currency() && in.firm == Currency() && startEdit(row)) {
        F(row, "plata_vkup")->setAsCurrency(Currency());
        detail::postOrCancel(row);
    }
    {
        // One more edit and post without a field change, made only to run the row's post with
        // samozadrski on; the guard switches it off again even when the post throws.
        m_dm.samozadrski = true;
        const auto off = qScopeGuard([this] { m_dm.samozadrski = false; });
        if (startEdit(row))
            detail::postOrCancel(row);
    }
    m_dm.openRowSums(csifra, brpri, F(row, "vrska")->asString());
    if (points && hoursRow() && amount(p5, "cas9") != in.firm && startEdit(p5)) {
        F(p5, "cas9")->setAsCurrency(in.firm);
        detail::postOrCancel(p5);
    }
    if (!points || (!in.topUp && !in.scaleAllowances))
        return f;
    Dataset& kinds = m_dm.Qpl_dodatok1;
    Dataset& amounts = m_dm.Qpl_dodatok2;
    if (!hasRows(kinds))
        return f;
    struct Kind {
        int broj;
        QString opis;
    };
    // Copied first, since the locate calls below move the current row of the dataset being listed.
    QList<Kind> list;
    for (int i = 0; i < kinds.rowCount(); ++i)
        list << Kind{kinds.valueAt(i, F(kinds, "broj")->index()).toInt(),
                     kinds.valueAt(i, F(kinds, "opis")->index()).toString()};
    for (const Kind& k : list) {
        const bool topUpKind = k.opis == u"Разлика" || k.opis.contains(u'*');
        if (!(in.topUp && topUpKind) || !kinds.locate(QStringLiteral("broj"), k.broj)
            || !amounts.locate(QStringLiteral("csifra;brpri"), QVariantList{csifra, brpri}))
            continue;
        m_allowances.topUp(true);
    }
    if (in.scaleAllowances)
        for (const Kind& k : list) {
            if (!kinds.locate(QStringLiteral("broj"), k.broj)
                || !amounts.locate(QStringLiteral("csifra;brpri"), QVariantList{csifra, brpri}) || !startEdit(amounts))
                continue;
            // At 120 of 160 hours an amount of 1000 becomes 750. The factor applies to the amount
            // as it stands after topUp.
            F(amounts, "iznos")->setAsCurrency(rounded(Exact(in.regular) * Exact(amount(amounts, "iznos")) / Exact(H)));
            detail::postOrCancel(amounts);
        }
    backToRow();
    return f;
}

int SpecialCase::importWorkbook(const QString& path, bool wholeDocument,
                                const std::function<void(const QString&)>& status)
{
    if (!wholeDocument) {
        ui::dialogs().message(QStringLiteral("Потребна е дозвола за манипулација со цел документ"));
        return 0;
    }
    const MonthParams m = m_dm.requireMonth();
    struct Line {
        int sifra = 0;
        Currency firm, percent, fund;
    };
    office::SheetReader r = office::SheetReader::open(path);
    if (r.sheetNames().contains(QStringLiteral("Sheet1")))
        r.selectSheet(QStringLiteral("Sheet1"));
    // The whole sheet first: nothing changes for a file with a bad cell.
    QList<Line> lines;
    // Data starts at row 3 and ends at the first empty code or one that does not sort after "0" as
    // text. "12a" passes that test and is then refused as not whole.
    for (int i = 3;; ++i) {
        const QString code = r.text(i, 1).trimmed();
        if (code.isEmpty() || !(code > QStringLiteral("0")))
            break;
        bool whole = false;
        const int sifra = code.toInt(&whole);
        if (!whole || sifra <= 0)
            throw Dm2Payroll::sheetError(i, 1, QStringLiteral("шифрата \"%1\" не е цел број").arg(code));
        Line line{sifra, Dm2Payroll::sheetNumber(r, i, 17), Dm2Payroll::sheetNumber(r, i, 18),
                  Dm2Payroll::sheetNumber(r, i, 19)};
        if (line.firm + line.fund > Currency())
            lines << line;
    }
    Dataset& row = m_dm.Qplata2;
    int done = 0;
    for (const Line& line : lines) {
        if (status)
            status(QString::number(line.sifra));
        if (!hasRows(row) || !row.locate(QStringLiteral("sifra"), line.sifra))
            continue;
        if (hasRows(m_dm.Qplata5))
            m_dm.Qplata5.locate(QStringLiteral("vrska2"), F(row, "vrska2")->asString());
        SpecialInput in;
        in.net = amount(row, "plata_ef");
        in.forHours = amount(row, "cas_r");
        in.firm = line.firm;
        in.percent = line.percent;
        in.fund = line.fund;
        // regular is still 0 here, and firm and fund must already be set: 160 hours less 16 and 24
        // leave 120.
        in.regular = rest(in);
        // A row without regular hours has no hours to scale its net by, so a whole month at the
        // employee's points times cenabod stands in.
        if (in.forHours == Currency()) {
            const Employee e = m_dm.employee(F(row, "csifra")->asString());
            in.forHours = m.casovi;
            in.net = rounded(Exact(e.bod) * Exact(amount(m_dm.Qplata1, "cenabod")));
        }
        // Stops the loop, not the send: rows done before are still sent below.
        if (!startEdit(row))
            break;
        // The old sick-leave figures go first; net and hours were read above, before this post can
        // recalculate them.
        for (const char* name : {"nad_cas", "nad_proc", "nad_iznos"})
            F(row, name)->setAsCurrency(Currency());
        if (!detail::postOrCancel(row))
            break;
        Presmetaj(in);
        ++done;
    }
    m_dm.applyTogether({&m_dm.Qplata2, &m_dm.Qplata5});
    return done;
}

} // namespace kovra::payroll
