/*
 * Recomputes the notes to the annual accounts and edits their formulas and texts. A refresh merges
 * the stored rows of beleski1 with the row list of beleski00 in memory, evaluates the formulas
 * through the AOP engine, and then writes beleski0, beleski1 and beleski2 in one transaction
 * before the datasets are reopened. The remaining edits go through the datasets of Dm3Statutory,
 * which also supplies the session, the write rules and the locks, so they act on whatever row or
 * set is open there.
 */
#include "statutory/notes.h"

#include "data/connection.h"
#include "data/fields.h"
#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "money/dm3_money.h"
#include "statutory/annual.h"
#include "statutory/dm3_statutory.h"

#include <QHash>
#include <QScopeGuard>

#include <map>

namespace kovra::statutory {

using data::F;
using data::Sql;

// The year marks are replaced before the kind decides the prefix. With grp 7 and godina 2024,
// "Состојба [T]/[P]" becomes "7. Состојба 2024/2023" for kind "A", and the same text with three
// blanks in front for "B".
QString noteCaption(const QString& opis, const QString& vid, int grp, int godina)
{
    QString text = opis;
    text.replace(QLatin1String("[T]"), QString::number(godina));
    text.replace(QLatin1String("[P]"), QString::number(godina - 1));
    if (vid == u"A")
        return QString::number(grp) + QLatin1String(". ") + text;
    if (vid == u"B")
        return QLatin1String("   ") + text;
    return QLatin1String("      ") + text;
}

// Splits the formula at + - * / ( ) and marks each operand on its own: "010+011*1.5" becomes
// "#010+#011*1.5". A bare whole number counts as an account, so "010*2" gives "#010*#2"; a factor
// has to be written "2.0" to stay a number.
QString previousYearFormula(const QString& formula)
{
    QString out;
    QString operand;
    const auto flush = [&] {
        if (operand.startsWith(u'#') || operand.contains(u'.') || operand.contains(u',')) {
            out += operand;
        } else {
            // A mark goes only where a run of digits begins, that is, at a digit with no digit
            // just before it; "010" gets one mark, not three.
            for (qsizetype i = 0; i < operand.size(); ++i) {
                if (operand[i].isDigit() && (i == 0 || !operand[i - 1].isDigit()))
                    out += u'#';
                out += operand[i];
            }
        }
        operand.clear();
    };
    for (const QChar ch : formula) {
        if (QStringView(u"+-*/()").contains(ch)) {
            flush();
            out += ch;
        } else {
            operand += ch;
        }
    }
    // The last operand has no operator after it to flush it; without this call "010+011" would
    // lose "011".
    flush();
    return out;
}

// Notes 7, 8 and 9 give exactly NoteColumns entries, which refresh indexes without a size check.
// Another number gives an empty list, so a caller must check grp before indexing.
QStringList noteColumnCaptions(int grp)
{
    switch (grp) {
    case 7:
        return {QStringLiteral("Патенти и лиценци"), QStringLiteral("Гудвил"), QStringLiteral("Софтвер"),
                QStringLiteral("Останати средства"), QStringLiteral("Средства во подготовка")};
    case 8:
        // Note 8 has four kinds of asset; the empty fifth entry keeps the list at full length.
        return {QStringLiteral("Земјиште"), QStringLiteral("Градежни објекти"), QStringLiteral("Опрема"),
                QStringLiteral("Инвестиции во тек"), QString()};
    case 9:
        return {QStringLiteral("Недовршени земјоделски производи"), QStringLiteral("Основно стадо"),
                QStringLiteral("Обртно стадо"), QStringLiteral("Повеќегодишни насади"),
                QStringLiteral("Средства во подготовка")};
    default:
        return {};
    }
}

// The names double as field names: takeFromClient looks each one up in both Qbeleski0 and
// Qbeleski01, so a name added here must exist in both datasets.
const QStringList& AnnualNotes::textFields()
{
    static const QStringList fields{
        QStringLiteral("forma"),   QStringLiteral("regvloska"), QStringLiteral("promeni"),   QStringLiteral("povrzani"),
        QStringLiteral("osnovno"), QStringLiteral("sredno"),    QStringLiteral("visoko"),    QStringLiteral("struktura"),
        QStringLiteral("drugipodatoci"), QStringLiteral("izjava2"), QStringLiteral("info2"), QStringLiteral("valuta"),
        QStringLiteral("opis3"),   QStringLiteral("procenki4"), QStringLiteral("promena5"),  QStringLiteral("rizik6")};
    return fields;
}

// Each name here also stands in textFields(); a field renamed there has to be renamed here too.
const QStringList& AnnualNotes::memoFields()
{
    static const QStringList fields{
        QStringLiteral("promeni"), QStringLiteral("povrzani"), QStringLiteral("struktura"), QStringLiteral("drugipodatoci"),
        QStringLiteral("izjava2"), QStringLiteral("info2"),    QStringLiteral("opis3"),     QStringLiteral("procenki4"),
        QStringLiteral("promena5"), QStringLiteral("rizik6")};
    return fields;
}

// Works in three steps: read the rows, evaluate everything in memory, write. No write of the notes
// happens before the last formula has given its amount.
void AnnualNotes::refresh(const std::function<void(const QString&)>& status)
{
    m_accounts.ensureFirstCalculation(status);
    money::Dm3Money* locks = m_dm.notesLocks();
    if (locks)
        locks->setNotesLocks(false);
    // The guard restores the locks on every way out, including an exception from a formula or from
    // the transaction. Without a lock owner both steps are skipped.
    const auto relock = qScopeGuard([locks] {
        if (locks)
            locks->setNotesLocks(true);
    });

    const data::Session s = m_dm.session();
    struct Row {
        QString vid;
        QString formula[NoteColumns];
        qint64 iznos[NoteColumns] = {};
        bool stored = false;
        bool headingChanged = false;
    };
    // The key is (grp, red), so the two queries below meet in one entry per note row, and the
    // status texts and writes follow note order.
    std::map<std::pair<int, int>, Row> rows;
    {
        // The left join keeps a stored row that has no counterpart in beleski00; its kind is then
        // empty, and it is neither computed nor rewritten.
        data::ResultSet rs = m_conn.query(Sql("select a.grp, a.red, coalesce(b.vid, ''), a.formula1, a.formula2,"
                                              " a.formula3, a.formula4, a.formula5 from beleski1 a"
                                              " left join beleski00 b on (b.grp=a.grp) and (b.red=a.red)"
                                              " where a.knig=? and a.grp between 7 and 20",
                                              {s.knig}));
        while (rs.next()) {
            Row& r = rows[{rs.value(0).toInt(), rs.value(1).toInt()}];
            r.vid = rs.text(2);
            for (int k = 0; k < NoteColumns; ++k)
                r.formula[k] = rs.text(3 + k);
            r.stored = true;
        }
    }
    {
        // A row known only to beleski00 is created here by the map with stored false and empty
        // formulas, which later makes it an insert instead of an update.
        data::ResultSet rs = m_conn.query(Sql("select grp, red, vid from beleski00"
                                              " where grp between 7 and 20 and vid in ('A', 'B', 'V')"));
        while (rs.next()) {
            Row& r = rows[{rs.value(0).toInt(), rs.value(1).toInt()}];
            r.vid = rs.text(2);
        }
    }

    const AopEngine engine = m_dm.engine();
    for (auto& [key, r] : rows) {
        const auto [grp, red] = key;
        if (status)
            status(QStringLiteral("Белешка %1, ред %2").arg(grp).arg(red));
        // In the heading row of notes 7-9 the formula fields hold column captions, not formulas,
        // so the row must leave the loop before evaluation. The flag is raised only on a real
        // difference, which spares unchanged headings an update.
        if (grp <= 9 && r.vid == u"A") {
            const QStringList captions = noteColumnCaptions(grp);
            for (int k = 0; k < NoteColumns; ++k)
                if (!captions[k].isEmpty() && r.formula[k] != captions[k]) {
                    r.formula[k] = captions[k];
                    r.headingChanged = true;
                }
            continue;
        }
        if (r.vid != u"V")
            continue;
        // The engine's error does not say which note it came from, so it is rethrown with the
        // note, row and formula. This happens before the transaction starts.
        const auto evaluate = [&](const QString& formula) {
            try {
                return engine.parsiraj3(formula);
            } catch (const AopError& e) {
                throw AnnualError(QStringLiteral("Белешка %1, ред %2, формула %3: %4").arg(grp).arg(red).arg(formula, e.text()));
            }
        };
        // Notes 7-9 evaluate one formula per column. Notes 10-20 evaluate formula1 twice: "220"
        // fills iznos1, and its marked form "#220" fills iznos2; iznos3 to iznos5 stay 0.
        if (grp <= 9) {
            for (int k = 0; k < NoteColumns; ++k)
                r.iznos[k] = evaluate(r.formula[k]);
        } else {
            r.iznos[0] = evaluate(r.formula[0]);
            r.iznos[1] = evaluate(previousYearFormula(r.formula[0]));
        }
    }

    // These name keys of the three tables inserted into below, where two workstations making the
    // same missing rows can collide. The transaction body only reads the computed rows, so running
    // it again writes the same values.
    data::RetryRule rule;
    rule.raceKeys = {"beleski0_client", QStringLiteral("beleski1_row"), QStringLiteral("beleski2_row")};
    data::runTransaction(
        m_conn,
        [&](data::Connection& c) {
            // Each table is written under its own rule: the client's for beleski0, the tenant's
            // for beleski1, and writeRule() for beleski2. A new write belongs after the rule that
            // covers its table.
            data::guardWrite(c, m_dm.clientWriteRule());
            // Inserts nothing when the client already has a row, so existing texts are kept.
            c.exec(Sql("insert into beleski0 (knig, client) select ?, ? from dual"
                       " where not exists (select 1 from beleski0 where knig=? and client=?)",
                       {s.knig, s.client, s.knig, s.client}));
            data::guardWrite(c, m_dm.tenantWriteRule());
            // beleski1 is keyed by knig without a client or year, so these formulas are shared by
            // the tenant's clients. Stored rows whose captions did not change are left alone.
            for (const auto& [key, r] : rows) {
                if (!r.stored)
                    c.exec(Sql("insert into beleski1 (knig, grp, red, formula1, formula2, formula3, formula4, formula5)"
                               " values (?, ?, ?, ?, ?, ?, ?, ?)",
                               {s.knig, key.first, key.second, r.formula[0], r.formula[1], r.formula[2], r.formula[3],
                                r.formula[4]}));
                else if (r.headingChanged)
                    c.exec(Sql("update beleski1 set formula1=?, formula2=?, formula3=?, formula4=?, formula5=?"
                               " where knig=? and grp=? and red=?",
                               {r.formula[0], r.formula[1], r.formula[2], r.formula[3], r.formula[4], s.knig, key.first,
                                key.second}));
            }
            data::guardWrite(c, m_dm.writeRule());
            for (const auto& [key, r] : rows) {
                if (r.vid != u"V")
                    continue;
                // Amounts belong to one client-year through kcg. A repeated refresh overwrites all
                // five, so no amount of an earlier run remains in a computed row.
                c.exec(Sql("insert into beleski2 (kcg, grp, red, iznos1, iznos2, iznos3, iznos4, iznos5)"
                           " values (?, ?, ?, ?, ?, ?, ?, ?) on duplicate key update iznos1=values(iznos1),"
                           " iznos2=values(iznos2), iznos3=values(iznos3), iznos4=values(iznos4), iznos5=values(iznos5)",
                           {s.kcg(), key.first, key.second, r.iznos[0], r.iznos[1], r.iznos[2], r.iznos[3], r.iznos[4]}));
            }
        },
        rule);
    m_dm.openNotes();
}

// Copies formula01 to formula1 and so on, up to column 5 for notes 7-9 but only column 1 for notes
// 10-20. An empty recommendation leaves the user's own formula in place.
void AnnualNotes::takeRecommended(bool notes7to9)
{
    data::Query& q = notes7to9 ? m_dm.Qbeleski7 : m_dm.Qbeleski10;
    const int columns = notes7to9 ? NoteColumns : 1;
    data::eachRow(q, [&](data::Dataset& ds) {
        if (F(ds, "vid")->asString() != u"V")
            return;
        bool changed = false;
        for (int k = 1; k <= columns; ++k) {
            const QString recommended = ds.fieldByName(QStringLiteral("formula0%1").arg(k))->asString();
            // The |= still calls put for each later column once one has changed; a
            // short-circuiting || would skip them.
            if (!recommended.isEmpty())
                changed |= data::put(ds, QStringLiteral("formula%1").arg(k).toLatin1().constData(), recommended);
        }
        if (changed)
            ds.post();
    });
}

// The field names are built from k: 3 copies formula03 into formula3. An empty dataset is left at
// once, since there is no current row to read.
void AnnualNotes::copyRecommended(bool notes7to9, int k)
{
    data::Query& q = notes7to9 ? m_dm.Qbeleski7 : m_dm.Qbeleski10;
    if (!data::hasRows(q))
        return;
    const QString recommended = q.fieldByName(QStringLiteral("formula0%1").arg(k))->asString();
    if (recommended.isEmpty())
        return;
    if (data::put(q, QStringLiteral("formula%1").arg(k).toLatin1().constData(), recommended))
        q.post();
}

// Leaves Qbeleski0 open on the session client's row, the row that takeFromClient goes on to edit.
void AnnualNotes::ensureTextRow()
{
    const data::Session s = m_dm.session();
    data::reopen(m_dm.Qbeleski0, {{"knig", s.knig}, {"client", s.client}});
    if (m_dm.Qbeleski0.isEmpty()) {
        m_dm.Qbeleski0.append();
        m_dm.Qbeleski0.post();
    }
}

// Blanks around the number are accepted, so " 12 " reads as 12, while "12a", "0" and "-3" return
// false before any dataset is touched. When the other client has no notes, the session client's
// row has already been made.
bool AnnualNotes::takeFromClient(const QString& other)
{
    bool ok = false;
    const int client = other.trimmed().toInt(&ok);
    if (!ok || client <= 0)
        return false;
    ensureTextRow();
    data::reopen(m_dm.Qbeleski01, {{"knig", m_dm.session().knig}, {"client", client}});
    if (m_dm.Qbeleski01.isEmpty())
        return false;
    data::Query& row = m_dm.Qbeleski0;
    row.edit();
    // Empty source fields are copied as well, so a text the session client had is replaced even
    // where the other client has none.
    for (const QString& name : textFields())
        row.fieldByName(name)->setValue(m_dm.Qbeleski01.fieldByName(name)->value());
    row.post();
    return true;
}

} // namespace kovra::statutory
