/*
 * Turns the lines of an EpddList into ledger postings. EpddLine::calculate derives the dependent
 * amounts, variablesFor puts a line's amounts under the scheme letters, and the scheme rows of its
 * podprih_kod are evaluated against them to give preview lines. accrueAll starts the preview
 * afresh, bankStatement adds the bank side, mergeDuplicates joins lines with the same key, and
 * transfer posts the result voucher by voucher. The preview is passed in by the caller each time;
 * the object itself holds just the scope, the letters and the scheme source.
 */
#include "ledger/posting/epdd.h"

#include "core/errors.h"
#include "core/text.h"
#include "data/transaction.h"

#include <QMap>

namespace kovra::ledger {

using core::Currency;

// Has to run again after neto, bruto, ddv or isddv changes. With neto 1000, ddv 180 and isddv 18,
// zaisplata becomes 1180, ddv18 180 and ddv5 zero; a rate other than 18 or 5 leaves both zero.
void EpddLine::calculate()
{
    const Currency neto = amounts.value(QStringLiteral("neto"));
    const Currency bruto = amounts.value(QStringLiteral("bruto"));
    const Currency ddv = amounts.value(QStringLiteral("ddv"));
    const qint64 isddv = amounts.value(QStringLiteral("isddv")).raw() / Currency::Scale;   // the whole rate
    setAmount(QStringLiteral("zaisplata"), neto + ddv);
    setAmount(QStringLiteral("bruto2"), bruto + ddv);
    setAmount(QStringLiteral("ddv18"), isddv == 18 ? ddv : Currency());
    setAmount(QStringLiteral("ddv5"), isddv == 5 ? ddv : Currency());
}

EpddPosting::EpddPosting(PostingScope scope, VariableTable letters,
                         std::function<std::vector<SchemeRow>(int)> schemeOf)
    : m_scope(std::move(scope)), m_letters(std::move(letters)), m_schemeOf(std::move(schemeOf))
{
}

QString EpddPosting::accrualKey(int broj) const
{
    return m_scope.kcg() + u'#' + QString::number(broj) + QStringLiteral("epdd");
}

// Extends the accrual key, so list 7 ends in "#7epdd" for the accrual and "#7epdd#izvod" for the
// bank. The two sets of lines can thus be told apart by dokbroj1.
QString EpddPosting::bankKey(int broj) const
{
    return accrualKey(broj) + QStringLiteral("#izvod");
}

VariableTable EpddPosting::variablesFor(const EpddLine& line) const
{
    VariableTable t = m_letters;
    // The lookup uses the lower-cased pole, so the keys in amounts must be lower case.
    for (auto& v : t.rows())
        v.iznos = line.amounts.value(v.pole.toLower());
    return t;
}

PreviewLine EpddPosting::newRow(const Preview& preview) const
{
    PreviewLine p;
    p.mknizi_id = int(preview.size());
    return p;
}

void EpddPosting::accrueLine(Preview& preview, const EpddList& list, const EpddLine& line) const
{
    const VariableTable vars = variablesFor(line);
    Preview rows;
    for (const SchemeRow& r : m_schemeOf(line.podprih_kod)) {
        const Currency debit = formulaAmount(r.dolguva, vars);
        const Currency credit = formulaAmount(r.pobaruva, vars);
        if (debit == Currency() && credit == Currency())
            continue;
        PreviewLine p = newRow(preview);
        // rows is not yet part of preview, so its size is added: with 4 lines in preview, the
        // second new row gets 5.
        p.mknizi_id += int(rows.size());
        p.nalog = list.nalog;
        p.data = list.data;
        p.konto = r.konto;
        p.firma = r.firma == QLatin1String("F") ? line.firma : 0;
        p.opis = (line.opis + QStringLiteral(" е-пдд ") + QString::number(list.broj)).trimmed();
        p.zabeleska = list.zabeleska;
        p.dolguva = debit;
        p.pobaruva = credit;
        p.red = r.red;
        if (r.konto.startsWith(QLatin1String("12")) || r.konto.startsWith(QLatin1String("22")))
            p.vvrska = core::mb_en2(line.opis);
        p.dokbroj1 = accrualKey(list.broj);
        rows.push_back(p);
    }
    preview.insert(preview.end(), rows.begin(), rows.end());
}

// Replaces the whole preview, bank lines included, so bankStatement has to come after it. Building
// aside leaves the old preview intact if a line throws.
void EpddPosting::accrueAll(Preview& preview, const EpddList& list) const
{
    Preview built;
    for (const EpddLine& line : list.lines)
        accrueLine(built, list, line);
    preview = std::move(built);
}

void EpddPosting::bankStatement(Preview& preview, const EpddList& list, const QString& bankNalog, const QDate& date,
                                const QString& opis) const
{
    if (!date.isValid())
        throw core::KovraError(QStringLiteral("Невалиден датум на изводот"));
    const QString key = bankKey(list.broj);
    Preview out = preview;
    // Lines of an earlier statement for this list go first, so a repeated call replaces them
    // instead of doubling them.
    std::erase_if(out, [&key](const PreviewLine& l) { return l.dokbroj1 == key; });

    PreviewLine bank = newRow(out);
    bank.nalog = bankNalog;
    bank.data = date;
    bank.konto = QStringLiteral("1000");
    bank.opis = opis;
    bank.dokbroj1 = key;
    // The bank line is placed ahead of its counter lines, and its totals are filled in after the
    // loop. It is kept by index because push_back may move the elements.
    out.push_back(bank);
    const size_t bankIndex = out.size() - 1;

    Currency debitTotal;
    Currency creditTotal;
    for (const EpddLine& line : list.lines) {
        const VariableTable vars = variablesFor(line);
        for (const SchemeRow& r : m_schemeOf(line.podprih_kod)) {
            // Only rows with an id above a single blank take part; an empty id is skipped, "1"
            // passes.
            if (QString::compare(r.id, QStringLiteral(" ")) <= 0)
                continue;
            const Currency debit = formulaAmount(r.dolguva, vars);
            const Currency credit = formulaAmount(r.pobaruva, vars);
            if (debit == Currency() && credit == Currency())
                continue;
            PreviewLine p = newRow(out);
            p.nalog = bankNalog;
            p.data = date;
            p.konto = r.konto;
            p.firma = r.firma == QLatin1String("F") ? line.firma : 0;
            p.opis = opis;
            // The sides are swapped to close the accrual: 100 on pobaruva there becomes 100 on
            // dolguva here, and the bank line takes 100 on pobaruva, so the statement balances.
            p.dolguva = credit;
            p.pobaruva = debit;
            p.red = r.red;
            if (r.konto.startsWith(QLatin1String("12")) || r.konto.startsWith(QLatin1String("22")))
                p.vvrska = core::mb_en2(line.opis);
            p.dokbroj1 = key;
            out.push_back(p);
            creditTotal += credit;
            debitTotal += debit;
        }
    }
    out[bankIndex].dolguva = debitTotal;
    out[bankIndex].pobaruva = creditTotal;
    preview = std::move(out);
}

// Returns false when rounding shifted the balance, and preview is already merged by then. Two
// debits of 10.40 count as 10 + 10 = 20 before, but their sum 20.80 becomes 21.
bool EpddPosting::mergeDuplicates(Preview& preview)
{
    auto whole = [](const Preview& p) {
        qint64 t = 0;
        for (const auto& l : p)
            t += l.dolguva.roundToUnits() - l.pobaruva.roundToUnits();
        return t;
    };
    const qint64 before = whole(preview);
    using Key = std::tuple<QString, QString, QString, int, QString>;
    QMap<Key, std::vector<size_t>> groups;
    for (size_t i = 0; i < preview.size(); ++i) {
        const auto& l = preview[i];
        groups[{l.nalog, l.dokbroj1, l.konto, l.firma, l.opis}].push_back(i);
    }
    std::vector<bool> drop(preview.size(), false);
    for (auto& members : groups) {
        if (members.size() < 2)
            continue;
        // The line with the lowest mknizi_id survives and supplies the fields outside the key,
        // such as data and red.
        std::sort(members.begin(), members.end(),
                  [&](size_t a, size_t b) { return preview[a].mknizi_id < preview[b].mknizi_id; });
        Currency d, p;
        for (size_t i : members) {
            d += preview[i].dolguva;
            p += preview[i].pobaruva;
        }
        preview[members.front()].dolguva = Currency::fromUnits(d.roundToUnits());
        preview[members.front()].pobaruva = Currency::fromUnits(p.roundToUnits());
        for (size_t k = 1; k < members.size(); ++k)
            drop[members[k]] = true;
    }
    Preview kept;
    for (size_t i = 0; i < preview.size(); ++i)
        if (!drop[i])
            kept.push_back(preview[i]);
    preview = std::move(kept);
    return whole(preview) == before;
}

// order keeps the vouchers as they first appear, since QMap would sort them by nalog. Each voucher
// takes its date from its first line.
std::vector<PostingResult> EpddPosting::transfer(PostingService& service, const Preview& preview) const
{
    QMap<QString, Preview> byVoucher;
    QStringList order;
    for (const auto& l : preview) {
        if (!byVoucher.contains(l.nalog))
            order << l.nalog;
        byVoucher[l.nalog].push_back(l);
    }
    // Every voucher's posting joins the one transaction: all of them, or none.
    return data::runTransaction(service.connection(), [&](data::Connection&) {
        std::vector<PostingResult> results;
        for (const QString& nalog : order) {
            PostingService::Options o;
            o.voucherDate = byVoucher[nalog].front().data;
            results.push_back(service.postIntoVoucher(nalog, byVoucher[nalog], o));
        }
        return results;
    });
}

// The two rows with id "1" are the ones bankStatement later reverses; the other three have an
// empty id and belong to the accrual alone.
std::vector<SchemeRow> EpddPosting::defaultScheme()
{
    auto row = [](const char* konto, const char* firma, const char* d, const char* p, const char* id) {
        SchemeRow r;
        r.konto = QString::fromLatin1(konto);
        r.firma = QString::fromLatin1(firma);
        r.dolguva = QString::fromLatin1(d);
        r.pobaruva = QString::fromLatin1(p);
        r.id = QString::fromLatin1(id);
        return r;
    };
    return {row("41xx", "", "B", "", ""), row("1300", "", "D", "", ""), row("1301", "", "d", "", ""),
            row("2205", "F", "", "Z", "1"), row("2351", "F", "", "P", "1")};
}

// Returns false and adds nothing when the code already has rows, so a user's scheme is not mixed
// with the default. Check and inserts share one transaction.
bool EpddPosting::addDefaultScheme(SchemeStore& store, int podprih_kod)
{
    const QString vidkn = QString::number(podprih_kod);
    return data::runTransaction(store.connection(), [&](data::Connection&) {
        if (!store.rows(vidkn).empty())
            return false;
        for (const SchemeRow& r : defaultScheme())
            store.addRow(vidkn, r);
        return true;
    });
}

} // namespace kovra::ledger
