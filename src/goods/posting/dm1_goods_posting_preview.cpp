// Dm1Goods: the posting page's preview (DM1.Mknizi), its unbalanced
// documents and invoices, and the session's posting scope.

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/posting/posting.h"

#include "shell/clients.h"
#include "shell/dm1shell.h"

namespace kovra::goods {

using core::Currency;
using data::FieldType;

namespace {

using data::F;

// One field of an in-memory table. The size is a length for String fields and stays 0 for the
// types that have none.
struct Column {
    const char* name;
    FieldType type;
    int size;
};

// The preview's columns.
const Column PreviewColumns[] = {
    {"nalog", FieldType::String, 12},     {"konto", FieldType::String, 10},      {"firma", FieldType::Integer, 0},
    {"konto_ime", FieldType::String, 120}, {"firma_ime", FieldType::String, 120}, {"data", FieldType::Date, 0},
    {"dval", FieldType::Integer, 0},       {"opis", FieldType::String, 60},       {"dolguva", FieldType::Currency, 0},
    {"pobaruva", FieldType::Currency, 0},  {"kurs", FieldType::Currency, 0},      {"svaluta", FieldType::String, 5},
    {"doleur", FieldType::Currency, 0},    {"pobeur", FieldType::Currency, 0},    {"dokbroj1", FieldType::String, 45},
    {"red", FieldType::Integer, 0},        {"cl", FieldType::Integer, 0},         {"zabeleska", FieldType::String, 60},
    {"vvrska", FieldType::String, 20},     {"arhivskibroj", FieldType::Integer, 0}, {"kod_doks", FieldType::String, 10},
    {"dok", FieldType::String, 5},         {"mag", FieldType::String, 5},         {"faktura", FieldType::String, 25},
    {"firma2", FieldType::Integer, 0},     {"mknizi_id", FieldType::Integer, 0},  {"edin", FieldType::String, 5},
    {"maticna", FieldType::Integer, 0},    {"firma3", FieldType::Integer, 0},     {"firma4", FieldType::Integer, 0},
    {"faktura3", FieldType::String, 25},
};

// Gives both unbalanced lists the same layout. The documents' grid shows data and dokbroj1, the
// invoices' grid shows firma4 and faktura3, and the three amounts serve both.
void unbalancedTable(data::MemTable& t, const char* name)
{
    t.setObjectName(QLatin1String(name));
    for (const Column& c : std::initializer_list<Column>{{"data", FieldType::Date, 0},
                                                         {"dokbroj1", FieldType::String, 45},
                                                         {"firma4", FieldType::Integer, 0},
                                                         {"faktura3", FieldType::String, 25},
                                                         {"dolguva", FieldType::Currency, 0},
                                                         {"pobaruva", FieldType::Currency, 0},
                                                         {"razlika", FieldType::Currency, 0}})
        t.addFieldDef(QLatin1String(c.name), c.type, c.size);
    t.createTable();
}

// Replaces the whole content of one unbalanced list, so it can be called again after each change
// in the preview.
void fillUnbalanced(data::MemTable& t, const std::vector<Unbalanced>& rows)
{
    // The bound grid is detached while rows are added, so it doesn't follow each append; it is
    // attached again once the cursor is back on the first row.
    t.disableControls();
    t.emptyTable();
    for (const Unbalanced& u : rows) {
        t.append();
        F(t, "data")->setAsDate(u.data);
        F(t, "dokbroj1")->setAsString(u.dokbroj1);
        F(t, "firma4")->setAsInteger(u.firma4);
        F(t, "faktura3")->setAsString(u.faktura3);
        F(t, "dolguva")->setAsCurrency(u.dolguva);
        F(t, "pobaruva")->setAsCurrency(u.pobaruva);
        // The difference is worked out by the row itself and stored here as a field, because the
        // grid can show table fields only.
        F(t, "razlika")->setAsCurrency(u.razlika());
        t.post();
    }
    t.first();
    t.enableControls();
}

} // namespace

// Creates the three tables and hangs the events on Mknizi. It has to run before showKnizi() or
// openUnbalanced(), which write to these fields by name.
void Dm1Goods::setUpPostingPreview()
{
    Mknizi.setObjectName(QStringLiteral("Mknizi"));
    for (const Column& c : PreviewColumns)
        Mknizi.addFieldDef(QLatin1String(c.name), c.type, c.size);
    Mknizi.createTable();
    // Rows added by hand: the page's voucher, the next line number.
    Mknizi.onNewRecord = [this](data::Dataset& ds) {
        // showKnizi() appends through this same event with kniziManual off, so loaded lines keep
        // the voucher and number they came with.
        if (!kniziManual)
            return;
        F(ds, "nalog")->setAsString(kniziNalog);
        // With 12 lines in the table, a line added by hand gets 13.
        F(ds, "mknizi_id")->setAsInteger(Mknizi.recordCount() + 1);
    };
    // The total is read from the whole table, not adjusted by one row. That is why it is skipped
    // while kniziManual is off: a load of 500 lines would otherwise walk the table after each of
    // its 500 posts.
    auto total = [this](data::Dataset&) {
        if (kniziManual && kniziTotalChanged)
            kniziTotalChanged(Mknizi_total());
    };
    Mknizi.afterPost = total;
    Mknizi.afterDelete = total;
    unbalancedTable(QMknizi, "QMknizi");
    unbalancedTable(QMknizi33, "QMknizi33");
}

// Replaces the preview table with the given lines. The total is not announced from here, since the
// events are switched off meanwhile; a caller that shows the difference writes it itself.
void Dm1Goods::showKnizi(const ledger::Preview& preview)
{
    // Reads a code and name list into a hash with one query, instead of one query for each line.
    // Keys are text, and for a repeated code the last name read stays.
    auto names = [this](const char* sql, const QString& group) {
        QHash<QString, QString> out;
        auto rs = m_conn.query(data::Sql(sql, {group}));
        while (rs.next())
            out.insert(rs.text(0), rs.text(1));
        return out;
    };
    const ledger::PostingScope scope = postingScope();
    // Both lists are limited to the session's own group, so the same code in another group can't
    // supply the name. A code not found gives an empty name.
    const auto accounts = names("select konto, konto_ime from konta where kn_kgr=?", scope.kn_kgr);
    const auto partners = names("select firma, fir_ime from firmi where kn_fgr=?", scope.kn_fgr);
    // Manual mode is remembered and switched off for the load, so that onNewRecord doesn't
    // overwrite nalog and mknizi_id and no totals are computed. The last line of the method puts
    // it back.
    const bool manual = kniziManual;
    kniziManual = false;
    Mknizi.disableControls();
    Mknizi.emptyTable();
    for (const auto& l : preview) {
        Mknizi.append();
        F(Mknizi, "nalog")->setAsString(l.nalog);
        F(Mknizi, "konto")->setAsString(l.konto);
        F(Mknizi, "konto_ime")->setAsString(accounts.value(l.konto));
        F(Mknizi, "firma")->setAsInteger(l.firma);
        // A line without a partner keeps firma_ime unset. The number is turned into text because
        // the hash is keyed by text.
        if (l.firma > 0)
            F(Mknizi, "firma_ime")->setAsString(partners.value(QString::number(l.firma)));
        F(Mknizi, "data")->setAsDate(l.data);
        F(Mknizi, "dval")->setAsInteger(l.dval);
        F(Mknizi, "opis")->setAsString(l.opis);
        F(Mknizi, "dolguva")->setAsCurrency(l.dolguva);
        F(Mknizi, "pobaruva")->setAsCurrency(l.pobaruva);
        F(Mknizi, "kurs")->setAsCurrency(l.kurs);
        F(Mknizi, "svaluta")->setAsString(l.svaluta);
        F(Mknizi, "doleur")->setAsCurrency(l.doleur);
        F(Mknizi, "pobeur")->setAsCurrency(l.pobeur);
        F(Mknizi, "dokbroj1")->setAsString(l.dokbroj1);
        F(Mknizi, "red")->setAsInteger(l.red);
        F(Mknizi, "cl")->setAsInteger(l.cl);
        F(Mknizi, "zabeleska")->setAsString(l.zabeleska);
        F(Mknizi, "vvrska")->setAsString(l.vvrska);
        F(Mknizi, "arhivskibroj")->setAsInteger(l.arhivskibroj);
        F(Mknizi, "kod_doks")->setAsString(l.kod_doks);
        F(Mknizi, "dok")->setAsString(l.dok);
        F(Mknizi, "mag")->setAsString(l.mag);
        F(Mknizi, "faktura")->setAsString(l.faktura);
        F(Mknizi, "firma2")->setAsInteger(l.firma2);
        F(Mknizi, "mknizi_id")->setAsInteger(l.mknizi_id);
        F(Mknizi, "edin")->setAsString(l.edin);
        F(Mknizi, "maticna")->setAsInteger(l.maticna);
        F(Mknizi, "firma3")->setAsInteger(l.firma3);
        F(Mknizi, "firma4")->setAsInteger(l.firma4);
        F(Mknizi, "faktura3")->setAsString(l.faktura3);
        Mknizi.post();
    }
    Mknizi.first();
    Mknizi.enableControls();
    kniziManual = manual;
}

// The reverse of showKnizi(): reads the table back into lines, with the changes made by hand.
// Checks, merges and writing start from this, so a column added to the table has to be copied in
// both methods.
ledger::Preview Dm1Goods::knizi()
{
    ledger::Preview out;
    if (!Mknizi.isActive())
        return out;
    // A line still being typed is posted first; otherwise it would not be part of the result as a
    // finished row.
    if (Mknizi.state() != data::DatasetState::Browse)
        Mknizi.post();
    // The walk moves the cursor, so the user's row is remembered here and restored after it.
    const int at = Mknizi.recNo();
    Mknizi.disableControls();
    for (Mknizi.first(); !Mknizi.eof(); Mknizi.next()) {
        ledger::PreviewLine l;
        l.nalog = F(Mknizi, "nalog")->asString();
        l.konto = F(Mknizi, "konto")->asString();
        l.firma = F(Mknizi, "firma")->asInteger();
        l.konto_ime = F(Mknizi, "konto_ime")->asString();
        l.firma_ime = F(Mknizi, "firma_ime")->asString();
        l.data = F(Mknizi, "data")->asDate();
        l.dval = F(Mknizi, "dval")->asInteger();
        l.opis = F(Mknizi, "opis")->asString();
        l.dolguva = F(Mknizi, "dolguva")->asCurrency();
        l.pobaruva = F(Mknizi, "pobaruva")->asCurrency();
        l.kurs = F(Mknizi, "kurs")->asCurrency();
        l.svaluta = F(Mknizi, "svaluta")->asString();
        l.doleur = F(Mknizi, "doleur")->asCurrency();
        l.pobeur = F(Mknizi, "pobeur")->asCurrency();
        l.dokbroj1 = F(Mknizi, "dokbroj1")->asString();
        l.red = F(Mknizi, "red")->asInteger();
        l.cl = F(Mknizi, "cl")->asInteger();
        l.zabeleska = F(Mknizi, "zabeleska")->asString();
        l.vvrska = F(Mknizi, "vvrska")->asString();
        l.arhivskibroj = F(Mknizi, "arhivskibroj")->asInteger();
        l.kod_doks = F(Mknizi, "kod_doks")->asString();
        l.dok = F(Mknizi, "dok")->asString();
        l.mag = F(Mknizi, "mag")->asString();
        l.faktura = F(Mknizi, "faktura")->asString();
        l.firma2 = F(Mknizi, "firma2")->asInteger();
        l.mknizi_id = F(Mknizi, "mknizi_id")->asInteger();
        l.edin = F(Mknizi, "edin")->asString();
        l.maticna = F(Mknizi, "maticna")->asInteger();
        l.firma3 = F(Mknizi, "firma3")->asInteger();
        l.firma4 = F(Mknizi, "firma4")->asInteger();
        l.faktura3 = F(Mknizi, "faktura3")->asString();
        out.push_back(l);
    }
    // Only a real row number is restored; an empty table has no row to go back to.
    if (at > 0)
        Mknizi.setRecNo(at);
    Mknizi.enableControls();
    return out;
}

// Debit against credit over all lines as they stand in the table now, so each call costs a full
// walk.
qint64 Dm1Goods::Mknizi_total()
{
    return ledger::wholeDifference(knizi());
}

// Both lists are computed from one reading of the table, so they agree with each other and include
// lines added by hand. They don't follow later changes until this is called again.
void Dm1Goods::openUnbalanced()
{
    const ledger::Preview preview = knizi();
    fillUnbalanced(QMknizi, unbalancedDocuments(preview));
    fillUnbalanced(QMknizi33, unbalancedInvoices(preview));
}

// Built from the current session at each call, so a change of session is seen by the next call. A
// caller that needs one scope through several steps should keep the returned value.
ledger::PostingScope Dm1Goods::postingScope() const
{
    return ledger::PostingScope::fromSession(m_shell.activation.current());
}

// The two flags are read differently: fircarina is handed on as its value, while po_edinici is on
// only for exactly 1, so a value of 2 leaves it off.
ledger::RunOptions Dm1Goods::postingRunOptions() const
{
    ledger::RunOptions o;
    o.fircarina = m_clients.clientFlag(QStringLiteral("fircarina"));
    o.poEdinici = m_clients.clientFlag(QStringLiteral("po_edinici")) == 1;
    return o;
}

} // namespace kovra::goods
